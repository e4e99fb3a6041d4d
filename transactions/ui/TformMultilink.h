#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class Connection;
class MultiLink;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct EntryWindowEnv;

// One multilink code: its code, description, the eight procedure codes it charges, and Inactive.
class TformMultilink : public QDialog
{
    Q_OBJECT
public:
    TformMultilink(MultiLink& logic, Connection& c, QWidget* parent = nullptr);

    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* descriptionEdit() const { return m_description; }
    QComboBox* linkCode(int i) const { return m_links[i]; }
    // "Save": the fields go into the row, then the logic saves it; the dialog closes when it did.
    bool save();

private:
    void fill();
    void collect();

    MultiLink& m_logic;
    QLineEdit* m_code = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_description = nullptr;
    QComboBox* m_links[8] = {};
    QCheckBox* m_inactive = nullptr;
};

// "MultiLink Codes": the list of multilink codes with New, Edit and Delete.
class TformMultiLinkList : public QWidget
{
    Q_OBJECT
public:
    inline static const QString DeleteQuestion = QStringLiteral("Delete multilink code %1?");

    explicit TformMultiLinkList(const EntryWindowEnv& env, QWidget* parent = nullptr);
    ~TformMultiLinkList() override;

    QTableWidget* list() const { return m_list; }
    void reload();
    // The commands; the edit window is run through `runEditor` (modal by default, tests replace it).
    void newCode();
    void editCode();
    void deleteCode();
    std::function<bool(TformMultilink&)> runEditor;

private:
    void edit(const QString& code);

    struct Env;
    std::unique_ptr<Env> m_env;
    QTableWidget* m_list = nullptr;
};
