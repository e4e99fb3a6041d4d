/*
 * Builds the work list's dialogs: the tickler editor, the status change, the List Only filter and
 * Add Items, plus the DateField line edit they share for MM/DD/YYYY dates. Each dialog copies a
 * model value into its widgets when built and reads the widgets back on demand. TformTickler saves
 * its tickler on Save. TformWorkStatus, TformListOnly and TformWLItems11 return a StatusChange, a
 * WorkListFilter, or WorkListAddItems criteria (or nothing, after an error box). Radio choices are
 * QButtonGroups whose ids are caption positions, and the code maps ids to enums, so caption order
 * matters.
 */
#include "WorkListDialogs.h"

#include "DataError.h"
#include "Dates.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "WorkListItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each button's id is its caption's index, starting at 0. No button starts checked, so checkedId()
// is -1 until one is set, which is why readers clamp with std::max(0, ...). The group belongs to
// owner, and the layout is installed on the box.
QButtonGroup* radios(QWidget* owner, QGroupBox* box, const QStringList& captions, bool horizontal = false)
{
    auto* group = new QButtonGroup(owner);
    // The cast gives both arms of the conditional one type, since QHBoxLayout* and QVBoxLayout*
    // have no common type on their own.
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    layout->addStretch();
    return group;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// Puts two fields side by side with "to " between them. Margins are zeroed so the pair lines up
// with the form's single-field rows.
QWidget* pair(QWidget* parent, QWidget* a, QWidget* b)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a);
    l->addWidget(new QLabel(QStringLiteral("to "), w));
    l->addWidget(b);
    return w;
}

// The first date field that holds no date, named for the message; nullptr when all are fine.
bool datesValid(MessageBoxes& boxes, std::initializer_list<DateField*> fields)
{
    // Stops at the first field whose text does not parse, shows that text in the error and focuses
    // the field for correction. Later fields go unchecked. Returns true only when every field
    // holds a date.
    for (DateField* f : fields)
        if (!f->date()) {
            boxes.error(QStringLiteral("'%1' is not a valid date.").arg(f->text()));
            f->setFocus();
            return false;
        }
    return true;
}

} // namespace

DateField::DateField(const QDate& date, QWidget* parent) : QLineEdit(parent)
{
    // Ten characters is exactly the length of MM/DD/YYYY.
    setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    setMaxLength(10);
    setDate(date);
}

// Not cached: every call parses the current text, so it reflects any edit.
std::optional<QDate> DateField::date() const { return parseMdy(text()); }

// An invalid QDate, such as a default-constructed one, clears the field, so "no date" round-trips
// as an empty field.
void DateField::setDate(const QDate& date) { setText(date.isValid() ? formatMdy(date) : QString()); }

// ------------------------------------------------------------------------------------ tickler

TformTickler::TformTickler(Session& session, std::int64_t itemNumber, QWidget* parent)
    : QDialog(parent), m_session(session), m_tickler(session)
{
    setObjectName(QStringLiteral("TformTickler"));
    // Item 0 leaves the tickler unloaded, so it is a new one. The caption is read after loading so
    // it can reflect the item.
    if (itemNumber != 0)
        m_tickler.load(itemNumber);
    setWindowTitle(m_tickler.caption());

    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* general = new QWidget(tabs);
    auto* form = new QFormLayout(general);
    m_chart = lineEdit(general, QStringLiteral("edChart"), 8);
    m_guarantor = lineEdit(general, QStringLiteral("edGuarantor"), 8);
    m_party = lineEdit(general, QStringLiteral("edResponsibleParty"), 8);
    m_assign = lineEdit(general, QStringLiteral("edAssignTo"), 10);
    form->addRow(QStringLiteral("&Chart Number:"), m_chart);
    form->addRow(QStringLiteral("&Guarantor:"), m_guarantor);
    auto* typeBox = new QGroupBox(QStringLiteral(" Responsible Party Type "), general);
    // Type ids: 0 is Patient, 1 is Insurance. load and store map in both directions with these
    // ids.
    m_type = radios(this, typeBox, {QStringLiteral("Patient"), QStringLiteral("Insurance")}, true);
    form->addRow(typeBox);
    form->addRow(QStringLiteral("&Responsible Party:"), m_party);
    auto* statusBox = new QGroupBox(QStringLiteral(" Status "), general);
    // The status id is cast to and from CollectionItemStatus in load and store, so these captions
    // follow that enum's order.
    m_status = radios(this, statusBox, {QStringLiteral("Open"), QStringLiteral("Resolved"), QStringLiteral("Deleted")}, true);
    form->addRow(statusBox);
    form->addRow(QStringLiteral("Assign To:"), m_assign);
    m_action = new QPlainTextEdit(general);
    m_action->setObjectName(QStringLiteral("edAction"));
    // Lets Tab move out of the multi-line field instead of typing a tab.
    m_action->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Action Required:"), m_action);
    m_followUp = new DateField({}, general);
    m_followUp->setObjectName(QStringLiteral("edFollowUp"));
    m_resolved = new DateField({}, general);
    m_resolved->setObjectName(QStringLiteral("edDateResolved"));
    form->addRow(QStringLiteral("Follow Up Date:"), m_followUp);
    form->addRow(QStringLiteral("Date Resolved:"), m_resolved);
    tabs->addTab(general, QStringLiteral("&General"));
    m_notes = new QPlainTextEdit(tabs);
    m_notes->setObjectName(QStringLiteral("edOfficeNotes"));
    tabs->addTab(m_notes, QStringLiteral("Office No&tes"));
    outer->addWidget(tabs);

    auto* buttons = new QDialogButtonBox(this);
    auto* saveButton = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("btnSave"));
    buttons->addButton(QDialogButtonBox::Cancel);
    // The dialog closes only when save() succeeds; otherwise it stays open with the user's
    // entries.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    // A chart typed in fills the guarantor the way the case says.
    connect(m_chart, &QLineEdit::editingFinished, this, [this] {
        // Fills only an empty guarantor, so one the user typed is never overwritten.
        if (m_guarantor->text().trimmed().isEmpty() && !m_chart->text().trimmed().isEmpty())
            m_guarantor->setText(m_tickler.guarantorOf(m_chart->text()));
    });
    // Runs after every widget exists and after m_tickler has been loaded.
    load();
    resize(460, 520);
}

void TformTickler::load()
{
    m_chart->setText(m_tickler.patient);
    m_guarantor->setText(m_tickler.guarantor);
    m_party->setText(m_tickler.responsibleParty);
    // Any type other than Insurance is shown as Patient.
    m_type->button(m_tickler.type == ResponsibleType::Insurance ? 1 : 0)->setChecked(true);
    m_status->button(int(m_tickler.status))->setChecked(true);
    m_assign->setText(m_tickler.assignTo);
    m_action->setPlainText(m_tickler.action);
    m_followUp->setDate(m_tickler.followUp);
    m_resolved->setDate(m_tickler.dateResolved);
    m_notes->setPlainText(m_tickler.officeNotes);
}

bool TformTickler::store()
{
    // Dates are checked before anything is copied, so a bad date leaves the model untouched.
    if (!datesValid(m_session.boxes(), {m_followUp, m_resolved}))
        return false;
    m_tickler.patient = m_chart->text().trimmed().toUpper();
    m_tickler.guarantor = m_guarantor->text().trimmed().toUpper();
    m_tickler.responsibleParty = m_party->text().trimmed().toUpper();
    // With no button checked (-1), the type is stored as Patient and the status clamps to id 0.
    m_tickler.type = m_type->checkedId() == 1 ? ResponsibleType::Insurance : ResponsibleType::Patient;
    m_tickler.status = CollectionItemStatus(std::max(0, m_status->checkedId()));
    m_tickler.assignTo = m_assign->text().trimmed().toUpper();
    m_tickler.action = m_action->toPlainText();
    // datesValid has just confirmed both fields parse, so both optionals hold values.
    m_tickler.followUp = *m_followUp->date();
    m_tickler.dateResolved = *m_resolved->date();
    m_tickler.officeNotes = m_notes->toPlainText();
    return true;
}

bool TformTickler::save()
{
    if (!store())
        return false;
    try {
        if (!m_tickler.save()) {
            // When the model declines to save, the guarantor field is reloaded from the model and
            // the dialog stays open.
            m_guarantor->setText(m_tickler.guarantor);
            return false;
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------ status change

TformWorkStatus::TformWorkStatus(bool someSelected, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformWorkStatus"));
    setWindowTitle(QStringLiteral("Change Status/Follow Up Dates"));
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* fromBox = new QGroupBox(QStringLiteral(" Status From "), this);
    m_from = radios(this, fromBox, {QStringLiteral("Open"), QStringLiteral("Resolved"), QStringLiteral("Deleted"),
                                    QStringLiteral("Any status type")});
    auto* toBox = new QGroupBox(QStringLiteral(" Status To "), this);
    m_to = radios(this, toBox, {QStringLiteral("Open"), QStringLiteral("Resolved"), QStringLiteral("Deleted")});
    row->addWidget(fromBox);
    row->addWidget(toBox);
    outer->addLayout(row);
    auto* scopeBox = new QGroupBox(QStringLiteral("Change Status/Follow Up Date For"), this);
    m_scope = radios(this, scopeBox, {QStringLiteral("All Ticklers"), QStringLiteral("Selected Tickler(s)")}, true);
    // Selected is the default when the list has a selection, otherwise All.
    m_scope->button(someSelected ? 1 : 0)->setChecked(true);
    outer->addWidget(scopeBox);
    auto* dateBox = new QGroupBox(QStringLiteral(" Change Follow Up Date To:  "), this);
    auto* dateForm = new QFormLayout(dateBox);
    m_followUp = new DateField({}, dateBox);
    m_followUp->setObjectName(QStringLiteral("edNewFollowUp"));
    dateForm->addRow(QStringLiteral("New Follow Up Date:"), m_followUp);
    outer->addWidget(dateBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

WorkListItems::StatusChange TformWorkStatus::change() const
{
    WorkListItems::StatusChange c;
    c.scope = m_scope->checkedId() == 0 ? WorkListItems::StatusChange::Scope::All : WorkListItems::StatusChange::Scope::Selected;
    // From id 3 ("Any status type") sets anyFrom; ids 0–2 cast to a status. With nothing checked,
    // from and to keep their defaults, and the caller's check() decides.
    if (m_from->checkedId() == 3)
        c.anyFrom = true;
    else if (m_from->checkedId() >= 0)
        c.from = CollectionItemStatus(m_from->checkedId());
    if (m_to->checkedId() >= 0)
        c.to = CollectionItemStatus(m_to->checkedId());
    // An empty or unparsable date becomes an invalid QDate.
    c.followUp = m_followUp->date().value_or(QDate());
    return c;
}

// ------------------------------------------------------------------------------- list only

TformListOnly::TformListOnly(const WorkListFilter& f, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformListOnly"));
    setWindowTitle(QStringLiteral("List Only Ticklers That Match"));
    auto* outer = new QVBoxLayout(this);
    auto* usersBox = new QGroupBox(QStringLiteral(" View Ticklers for ... "), this);
    m_users = radios(this, usersBox, {QStringLiteral("All Users"), QStringLiteral("Selected Users")}, true);
    m_userCodes = lineEdit(usersBox, QStringLiteral("edUsers"), 200);
    m_userCodes->setPlaceholderText(QStringLiteral("user codes, separated by commas"));
    // The edit is made wide enough for its placeholder text plus 24 pixels.
    m_userCodes->setMinimumWidth(m_userCodes->fontMetrics().horizontalAdvance(m_userCodes->placeholderText()) + 24);
    // Reuses the horizontal layout radios() installed, so the edit follows the stretch after the
    // two buttons.
    usersBox->layout()->addWidget(m_userCodes);
    outer->addWidget(usersBox);
    auto* form = new QFormLayout;
    m_patientFrom = lineEdit(this, QStringLiteral("edPatientFrom"), 8);
    m_patientTo = lineEdit(this, QStringLiteral("edPatientTo"), 8);
    form->addRow(QStringLiteral("Patient:"), pair(this, m_patientFrom, m_patientTo));
    m_resolvedFrom = new DateField(f.resolvedFrom, this);
    m_resolvedTo = new DateField(f.resolvedTo, this);
    form->addRow(QStringLiteral("Date Resolved:"), pair(this, m_resolvedFrom, m_resolvedTo));
    m_createdFrom = new DateField(f.createdFrom, this);
    m_createdTo = new DateField(f.createdTo, this);
    form->addRow(QStringLiteral("Date Created:"), pair(this, m_createdFrom, m_createdTo));
    m_party = lineEdit(this, QStringLiteral("edResponsibleParty"), 8);
    form->addRow(QStringLiteral("Responsible Party:"), m_party);
    outer->addLayout(form);
    auto* row = new QHBoxLayout;
    auto* typeBox = new QGroupBox(QStringLiteral(" Responsible Type"), this);
    m_type = radios(this, typeBox, {QStringLiteral("All"), QStringLiteral("Patient"), QStringLiteral("Insurance")});
    auto* statusBox = new QGroupBox(QStringLiteral(" Status "), this);
    m_status = radios(this, statusBox, {QStringLiteral("All"), QStringLiteral("Open"), QStringLiteral("Resolved")});
    row->addWidget(typeBox);
    row->addWidget(statusBox);
    outer->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // Maps the filter back to ids. No type gives 0 (All), Patient gives 1, anything else 2. No
    // status gives 0, Open gives 1, anything else 2 (Resolved).
    m_users->button(f.selectedUsers ? 1 : 0)->setChecked(true);
    m_userCodes->setText(f.users.join(QStringLiteral(", ")));
    m_patientFrom->setText(f.patientFrom);
    m_patientTo->setText(f.patientTo);
    m_party->setText(f.responsibleParty);
    m_type->button(!f.type ? 0 : *f.type == ResponsibleType::Patient ? 1 : 2)->setChecked(true);
    m_status->button(!f.status ? 0 : *f.status == CollectionItemStatus::Open ? 1 : 2)->setChecked(true);
}

WorkListFilter TformListOnly::filter(WorkListFilter f) const
{
    f.selectedUsers = m_users->checkedId() == 1;
    f.users.clear();
    // For " ab, ,cd," the split keeps " ab", " " and "cd". The blank part is dropped after
    // trimming, leaving AB and CD.
    for (const QString& u : m_userCodes->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!u.trimmed().isEmpty())
            f.users << u.trimmed().toUpper();
    // Patient and responsible-party bounds are trimmed but, unlike user codes, not uppercased.
    f.patientFrom = m_patientFrom->text().trimmed();
    f.patientTo = m_patientTo->text().trimmed();
    // Dates that do not parse become invalid QDates without an error box, unlike the other
    // dialogs.
    f.resolvedFrom = m_resolvedFrom->date().value_or(QDate());
    f.resolvedTo = m_resolvedTo->date().value_or(QDate());
    f.createdFrom = m_createdFrom->date().value_or(QDate());
    f.createdTo = m_createdTo->date().value_or(QDate());
    f.responsibleParty = m_party->text().trimmed();
    // Cleared first so that All (id 0) leaves the type unset rather than keeping an old choice;
    // the same holds for status below.
    f.type.reset();
    if (m_type->checkedId() == 1)
        f.type = ResponsibleType::Patient;
    else if (m_type->checkedId() == 2)
        f.type = ResponsibleType::Insurance;
    f.status.reset();
    if (m_status->checkedId() == 1)
        f.status = CollectionItemStatus::Open;
    else if (m_status->checkedId() == 2)
        f.status = CollectionItemStatus::Resolved;
    return f;
}

// -------------------------------------------------------------------------------- add items

TformWLItems11::TformWLItems11(Session& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformWLItems11"));
    setWindowTitle(QStringLiteral("Add Collection List Items"));
    auto* outer = new QVBoxLayout(this);
    auto* sourceBox = new QGroupBox(QStringLiteral("Add items based on ... "), this);
    m_source = radios(this, sourceBox, {QStringLiteral("Statements"), QStringLiteral("Claims")}, true);
    m_source->button(0)->setChecked(true);
    outer->addWidget(sourceBox);
    auto* row = new QHBoxLayout;
    m_statusBox = new QGroupBox(QStringLiteral(" Status "), this);
    m_statementStatus = radios(this, m_statusBox, {QStringLiteral("All"), QStringLiteral("Failed"), QStringLiteral("Challenge")});
    m_statementStatus->button(0)->setChecked(true);
    m_carrierBox = new QGroupBox(QStringLiteral(" Carriers "), this);
    m_carrier = radios(this, m_carrierBox, {QStringLiteral("All"), QStringLiteral("Primary"), QStringLiteral("Secondary"),
                                            QStringLiteral("Tertiary")});
    m_carrier->button(0)->setChecked(true);
    row->addWidget(m_statusBox);
    row->addWidget(m_carrierBox);
    outer->addLayout(row);
    auto* form = new QFormLayout;
    m_insFrom = lineEdit(this, QStringLiteral("edInsFrom"), 5);
    m_insTo = lineEdit(this, QStringLiteral("edInsTo"), 5);
    form->addRow(QStringLiteral("Insurances:"), pair(this, m_insFrom, m_insTo));
    m_initialFrom = new DateField({}, this);
    m_initialTo = new DateField({}, this);
    form->addRow(QStringLiteral("Initial Billing Date:"), pair(this, m_initialFrom, m_initialTo));
    m_billingFrom = new DateField({}, this);
    m_billingTo = new DateField({}, this);
    form->addRow(QStringLiteral("Billing Date:"), pair(this, m_billingFrom, m_billingTo));
    // The two thresholds are captioned boxes, each around its field.
    m_balance = lineEdit(this, QStringLiteral("edBalance"), 12);
    m_balance->setAlignment(Qt::AlignRight);
    m_submissions = lineEdit(this, QStringLiteral("edSubmissions"), 4);
    auto* thresholds = new QHBoxLayout;
    // Each pair deduces const char* and QLineEdit*, so one loop builds both captioned boxes.
    for (auto [caption, field] : {std::pair{" Add item if patient remainder balance is greater than: ", m_balance},
                                  std::pair{" Add item if submission count is greater than: ", m_submissions}}) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), this);
        auto* inside = new QHBoxLayout(box);
        inside->addWidget(field);
        inside->addStretch();
        thresholds->addWidget(box);
    }
    form->addRow(thresholds);
    m_delinquentBox = new QGroupBox(QStringLiteral(" Add Delinquent Payments: "), this);
    auto* delinquentRow = new QHBoxLayout(m_delinquentBox);
    m_delinquent = new QCheckBox(QStringLiteral("Only guarantors behind on their payment plan"), m_delinquentBox);
    m_delinquent->setObjectName(QStringLiteral("ckDelinquent"));
    delinquentRow->addWidget(m_delinquent);
    form->addRow(m_delinquentBox);
    m_assign = lineEdit(this, QStringLiteral("edAssignTo"), 10);
    // Assign To defaults to the signed-in user's code.
    m_assign->setText(session.userCode());
    form->addRow(QStringLiteral("Assign To:"), m_assign);
    outer->addLayout(form);
    m_comment = new QCheckBox(QStringLiteral("Add Billing Comment to Office Notes"), this);
    outer->addWidget(m_comment);
    m_doneNote = new QLabel(this);
    m_doneNote->setObjectName(QStringLiteral("lblDone"));
    outer->addWidget(m_doneNote);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // An unknown assignee keeps the dialog open for a correction; the run checks it again.
        const auto a = criteria();
        if (a && WorkListItems::checkedAssignee(m_session, a->assignTo, WorkListItems::NotAdded))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    // idClicked fires only on user clicks, so sourceChanged also runs once here to set the initial
    // enabled state.
    connect(m_source, &QButtonGroup::idClicked, this, &TformWLItems11::sourceChanged);
    sourceChanged();
}

void TformWLItems11::sourceChanged()
{
    // Claims enables the carrier and insurance range. Statements enables the status and delinquent
    // choices. The note below swaps to match.
    const bool claims = m_source->checkedId() == 1;
    m_carrierBox->setEnabled(claims);
    m_insFrom->setEnabled(claims);
    m_insTo->setEnabled(claims);
    m_statusBox->setEnabled(!claims);
    m_delinquentBox->setEnabled(!claims);
    m_doneNote->setText(claims ? WorkListAddItems::ClaimsDoneNote : WorkListAddItems::StatementsDoneNote);
}

std::optional<WorkListAddItems> TformWLItems11::criteria()
{
    MessageBoxes& boxes = m_session.boxes();
    // All four dates must parse before any criteria are built.
    if (!datesValid(boxes, {m_initialFrom, m_initialTo, m_billingFrom, m_billingTo}))
        return std::nullopt;
    WorkListAddItems a;
    a.source = m_source->checkedId() == 1 ? WorkListAddItems::Source::Claims : WorkListAddItems::Source::Statements;
    // An unchecked group (-1) is clamped to 0, the All choice.
    a.carrier = std::max(0, m_carrier->checkedId());
    a.statementStatus = WorkListAddItems::StatementStatusChoice(std::max(0, m_statementStatus->checkedId()));
    a.insuranceFrom = m_insFrom->text().trimmed();
    a.insuranceTo = m_insTo->text().trimmed();
    a.initialFrom = *m_initialFrom->date();
    a.initialTo = *m_initialTo->date();
    a.billingFrom = *m_billingFrom->date();
    a.billingTo = *m_billingTo->date();
    // A blank balance leaves balanceAbove unset. Text that Currency cannot parse is refused with
    // an error.
    if (!m_balance->text().trimmed().isEmpty()) {
        a.balanceAbove = Currency::parse(m_balance->text().trimmed());
        if (!a.balanceAbove) {
            boxes.error(QStringLiteral("'%1' is not a valid amount.").arg(m_balance->text()));
            return std::nullopt;
        }
    }
    // A blank count leaves submissionsAbove unset. "3" gives 3, while "-1" or "abc" is refused.
    if (!m_submissions->text().trimmed().isEmpty()) {
        bool ok = false;
        const int n = m_submissions->text().trimmed().toInt(&ok);
        if (!ok || n < 0) {
            boxes.error(QStringLiteral("'%1' is not a valid submission count.").arg(m_submissions->text()));
            return std::nullopt;
        }
        a.submissionsAbove = n;
    }
    a.assignTo = m_assign->text().trimmed().toUpper();
    a.billingComment = m_comment->isChecked();
    // A disabled check box keeps its state, so the delinquent choice counts only when Statements
    // is the source.
    a.delinquentOnly = a.source == WorkListAddItems::Source::Statements && m_delinquent->isChecked();
    return a;
}
