#pragma once

#include <QDialog>
#include <functional>

class NewPractice;
class OpenPractice;
class QLabel;
class QListWidget;
class Settings;

// "Open Practice": the practice list with OK, Cancel, New, Delete, Help and Add Tutorial.
class TformOpenDatabase : public QDialog
{
    Q_OBJECT
public:
    // `runNewPractice` shows the New Practice dialog for the "&New" button; true when it created one.
    TformOpenDatabase(OpenPractice& logic, Settings& settings, std::function<bool(NewPractice&)> runNewPractice,
                      QWidget* parent = nullptr);

private:
    void fill();
    void okClicked();

    OpenPractice& m_logic;
    std::function<bool(NewPractice&)> m_runNew;
    QListWidget* m_list = nullptr;
    QLabel* m_hint = nullptr;
};
