#pragma once

#include <QDialog>

class MessageBoxes;
class MultiLinkSelect;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// "MultiLink": choosing a multilink code and the date of the charges it creates.
class TformMultiLinkSelect : public QDialog
{
    Q_OBJECT
public:
    TformMultiLinkSelect(MultiLinkSelect& logic, QWidget* parent = nullptr);

    QTableWidget* codes() const { return m_codes; }
    QPushButton* createButton() const { return m_create; }
    QDateEdit* dateEdit() const { return m_date; }
    // Picks a code as a click in the list does; false when it is not listed.
    bool pick(const QString& code);

private:
    void chosen();

    MultiLinkSelect& m_logic;
    QTableWidget* m_codes = nullptr;
    QLabel* m_description = nullptr;
    QDateEdit* m_date = nullptr;
    QPushButton* m_create = nullptr;
};
