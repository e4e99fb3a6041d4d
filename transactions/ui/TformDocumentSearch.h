#pragma once

#include <QDialog>

class Connection;
class QTableWidget;

// F6 on the document field of the entry window: the document numbers of the open chart, newest
// first, with the first date and the charges of each, to pick one instead of typing it.
class TformDocumentSearch : public QDialog
{
    Q_OBJECT
public:
    TformDocumentSearch(Connection& c, const QString& chart, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    // The highlighted document number; empty when none.
    QString document() const;
    // Highlights `document` when listed; false otherwise.
    bool select(const QString& document);

private:
    QTableWidget* m_list = nullptr;
};
