#pragma once

#include "CaseEditor.h"
#include "PermissionItems.h"
#include "Session.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QTabWidget;
class RecordFields;
class Session;

// The case window: a notebook of the pages of one KVCAS row, bound to CaseEditor. Opened for a new
// case of a chart or for an existing case; modal when another window opens it.
class TformCase : public QDialog
{
    Q_OBJECT
public:
    explicit TformCase(Session& session, QWidget* parent = nullptr);
    ~TformCase() override;

    bool openNew(const QString& chart);
    bool openCase(qint64 caseNumber);

    // Saves; on a refusal the page and field of the refusal are in front. True when saved.
    bool save();
    // "Copy Case": the window goes on with a new, unsaved case holding this one's data.
    bool copyCase();
    // The case number saved by this window, 0 when nothing was saved.
    qint64 savedCase() const { return m_savedCase; }

    CaseEditor& editor() { return m_editor; }
    RecordFields& fields() { return *m_fields; }
    QTabWidget* pages() const { return m_pages; }
    CasePage currentPage() const;
    void showPage(CasePage page);
    // Another case of the same patient (the unsaved-change question first).
    bool moveToCase(qint64 caseNumber);
    QComboBox* caseList() const { return m_caseList; }
    // The relationship list of policy 1 to 3.
    QComboBox* relationship(int policy) const { return m_relationship.value(policy - 1); }

protected:
    void done(int result) override;

private:
    void build();
    QWidget* page(CasePage page, const QString& title);
    void loadRecord();
    void loadRelationships();
    void applyFocus(const CaseFocus& focus);
    void handOver(const QString& column, const Value& value);
    void afterEdit(const QString& column);

    Session& m_session;
    CaseEditor m_editor;
    RecordFields* m_fields = nullptr;
    QTabWidget* m_pages = nullptr;
    QLabel* m_header = nullptr;
    QComboBox* m_caseList = nullptr;
    void loadCaseList();
    QList<QComboBox*> m_relationship;
    QList<QLabel*> m_relationshipCode;
    QList<CasePage> m_pageOf;   // tab index -> page
    int m_lastTab = 0;
    bool m_loading = false;
    qint64 m_savedCase = 0;
};
