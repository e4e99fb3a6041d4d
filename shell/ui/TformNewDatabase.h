#pragma once

#include <QDialog>

class NewPractice;
class QLabel;
class QLineEdit;
class Settings;

// "Create a new set of data": the practice's name and data path, with Create, Cancel and Help.
class TformNewDatabase : public QDialog
{
    Q_OBJECT
public:
    TformNewDatabase(NewPractice& logic, Settings& settings, QWidget* parent = nullptr);

private:
    void createClicked();

    NewPractice& m_logic;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_status = nullptr;
    bool m_busy = false;
};
