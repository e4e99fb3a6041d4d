#pragma once

#include "Tickler.h"
#include "WorkList.h"
#include "WorkListAddItems.h"
#include "WorkListItems.h"

#include <QDialog>
#include <QLineEdit>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTabWidget;
class Session;

// A date typed as m/d/yyyy; empty is no date.
class DateField final : public QLineEdit
{
public:
    explicit DateField(const QDate& date = {}, QWidget* parent = nullptr);
    // nullopt when the text is not a date.
    std::optional<QDate> date() const;
    void setDate(const QDate& date);
};

// "Tickler Item": one item, new or on file. Save runs the checks of the tickler logic and closes
// only when it stored the item.
class TformTickler final : public QDialog
{
    Q_OBJECT
public:
    TformTickler(Session& session, std::int64_t itemNumber, QWidget* parent = nullptr);

    Tickler& tickler() { return m_tickler; }
    QLineEdit* chart() const { return m_chart; }
    // Copies the fields into the logic and saves; true when stored (the dialog then accepts).
    bool save();

private:
    void load();
    bool store();

    Session& m_session;
    Tickler m_tickler;
    QLineEdit *m_chart, *m_guarantor, *m_party, *m_assign;
    QButtonGroup *m_type, *m_status;
    DateField *m_followUp, *m_resolved;
    QPlainTextEdit *m_action, *m_notes;
};

// "Change Status/Follow Up Dates".
class TformWorkStatus final : public QDialog
{
    Q_OBJECT
public:
    TformWorkStatus(bool someSelected, QWidget* parent = nullptr);
    // The change as chosen; the refusals are the logic's.
    WorkListItems::StatusChange change() const;
    QButtonGroup* from() const { return m_from; }
    QButtonGroup* to() const { return m_to; }
    QButtonGroup* scope() const { return m_scope; }
    DateField* followUp() const { return m_followUp; }

private:
    QButtonGroup *m_from, *m_to, *m_scope;
    DateField* m_followUp;
};

// "List Only Ticklers That Match".
class TformListOnly final : public QDialog
{
    Q_OBJECT
public:
    TformListOnly(const WorkListFilter& filter, QWidget* parent = nullptr);
    // The list filter with this dialog's choices put in (the window's own parts kept).
    WorkListFilter filter(WorkListFilter base) const;

private:
    QButtonGroup *m_users, *m_type, *m_status;
    QLineEdit *m_userCodes, *m_patientFrom, *m_patientTo, *m_party;
    DateField *m_resolvedFrom, *m_resolvedTo, *m_createdFrom, *m_createdTo;
};

// "Add Collection List Items".
class TformWLItems11 final : public QDialog
{
    Q_OBJECT
public:
    TformWLItems11(Session& session, QWidget* parent = nullptr);
    // The run's criteria; nullopt (with a message) when a field holds no valid value.
    std::optional<WorkListAddItems> criteria();
    QButtonGroup* source() const { return m_source; }

private:
    void sourceChanged();

    Session& m_session;
    QButtonGroup *m_source, *m_carrier, *m_statementStatus;
    QLineEdit *m_insFrom, *m_insTo, *m_balance, *m_submissions, *m_assign;
    DateField *m_initialFrom, *m_initialTo, *m_billingFrom, *m_billingTo;
    QCheckBox* m_comment;
    QCheckBox* m_delinquent;
    class QGroupBox* m_delinquentBox;
    class QLabel* m_doneNote;
    class QGroupBox *m_carrierBox, *m_statusBox;
};
