#pragma once

#include "PatientEditor.h"
#include "PermissionItems.h"
#include "Session.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class RecordFields;
// "Use ENTER for next Field" of the practice's options (on when the practice never set it).
bool enterMovesToNextField(Session& session);

// The patient / guarantor window: one KVPAT row on the pages the patient logic names, bound to
// PatientEditor. Opened for a new record or an existing chart; modal when another window opens it.
class TformPatient : public QDialog
{
    Q_OBJECT
public:
    explicit TformPatient(Session& session, QWidget* parent = nullptr);
    ~TformPatient() override;

    // A new record with its defaults (the practice's saved field defaults on top); false when refused.
    bool openNew();
    // An existing chart; false when refused or not found (the message has been shown).
    bool openChart(const QString& chart);

    // Saves; on a refusal the page and field of the refusal are in front. True when saved.
    bool save();
    // "Save as Default": the window's fields become the defaults of new patients.
    void saveAsDefault();
    // Copies the address of another patient or guarantor (asks before replacing the current one).
    bool copyAddressFrom(const QString& chart);
    // The chart number saved by this window, empty when nothing was saved.
    const QString& savedChart() const { return m_savedChart; }

    PatientEditor& editor() { return m_editor; }
    RecordFields& fields() { return *m_fields; }
    QTabWidget* pages() const { return m_pages; }
    PatientPage currentPage() const;
    void showPage(PatientPage page);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QWidget* page(const QString& title);
    void loadRecord();
    void updateCaption();
    void applyFocus(const PatientFocus& focus);

    Session& m_session;
    PatientEditor m_editor;
    RecordFields* m_fields = nullptr;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_save = nullptr;
    QString m_savedChart;
};
