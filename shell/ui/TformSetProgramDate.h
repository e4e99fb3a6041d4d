#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;

// "Set Program Date": the default date of new entries.
class TformSetProgramDate : public QDialog
{
    Q_OBJECT
public:
    TformSetProgramDate(const QDate& programDate, const QDate& today, QWidget* parent = nullptr);
    QDate date() const;

private:
    QDateEdit* m_date = nullptr;
};
