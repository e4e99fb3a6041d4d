/*
 * A tabbed dialog that edits one record of the patient table. build() lays out three pages of
 * widgets through RecordFields, whose sink passes every edited value straight into the
 * PatientEditor, so the editor's record follows the widgets. openNew() or openChart() has the
 * editor create or fetch the record, and loadRecord() then pushes it into the widgets and sets the
 * caption, first page and focus. save() moves the widget values out with store() before asking the
 * editor, and a refusal brings its page and field to the front. Both openNew() and saveAsDefault()
 * use a scratch TcpTable row that is appended, read and cancelled, never posted.
 */
#include "PracticeOptions.h"
#include "TformPatient.h"

#include "CodeTables.h"
#include "EnterAsTab.h"
#include "MessageBoxes.h"
#include "ProgramOptions.h"
#include "RecordFields.h"
#include "FieldDefaults.h"
#include "TcpTable.h"
#include "DataError.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Name of the patient table, used both for its field definitions in build() and for the scratch
// rows of openNew() and saveAsDefault().
const QString Patients = QStringLiteral("KVPAT");

// Tab order of the pages; the custom data of a practice is kept in a table of its own and edited
// elsewhere, so the window has no page for it.
constexpr PatientPage PageOrder[] = {PatientPage::NameAddress, PatientPage::OtherInformation, PatientPage::PaymentPlan};

} // namespace

// An empty option value means the practice never set it, and that counts as on; any other value is
// taken as its boolean.
bool enterMovesToNextField(Session& session)
{
    const Value v = session.options().value(QStringLiteral("Use ENTER for next Field"));
    return v.isEmpty() ? true : v.toBool();
}

// EnterAsTab is installed only after build(), once the pages and buttons exist; the editor is
// bound to the same session as the window.
TformPatient::TformPatient(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session),
      m_editor(session)
{
    setObjectName(QStringLiteral("TformPatient"));
    build();
    EnterAsTab::install(this, enterMovesToNextField(session));
}

TformPatient::~TformPatient() = default;

// Each page gets its own QGridLayout, and build() casts p->layout() back to that type, so that
// cast holds only for pages made here.
QWidget* TformPatient::page(const QString& title)
{
    auto* w = new QWidget(m_pages);
    auto* grid = new QGridLayout(w);
    grid->setHorizontalSpacing(8);
    grid->setColumnMinimumWidth(2, 12);
    m_pages->addTab(w, title);
    return w;
}

void TformPatient::build()
{
    auto* outer = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcPatient"));
    outer->addWidget(m_pages);

    Connection& c = m_session.connection();
    m_fields = new RecordFields(c, c.tableDef(Patients), m_session.boxes(), this);
    // Every edit is written into the editor at once, so m_editor.record() is what save(),
    // copyAddressFrom() and saveAsDefault() read.
    m_fields->setSink([this](const QString& column, const Value& v) { m_editor.setValue(column, v); });
    RecordFields& f = *m_fields;

    // Name, address.
    QWidget* p = page(QStringLiteral("&Name, Address"));
    auto* grid = static_cast<QGridLayout*>(p->layout());
    // Widgets that need more than the default kind are declared with field/choice/lookup/readOnly
    // before the addRows call that places them; each pair is a caption and a column, and the last
    // argument is 0 for the first block of a page and 1 for the second.
    f.field(QStringLiteral("Chart Number"), p);
    f.addRows(grid, {{QStringLiteral("Chart Number"), QStringLiteral("Chart Number")},
                     {QStringLiteral("Last Name"), QStringLiteral("Last Name")},
                     {QStringLiteral("First Name"), QStringLiteral("First Name")},
                     {QStringLiteral("Middle Name"), QStringLiteral("Middle Name")},
                     {QStringLiteral("Middle Initial"), QStringLiteral("Middle Initial")},
                     {QStringLiteral("Street"), QStringLiteral("Street 1")},
                     {QString(), QStringLiteral("Street 2")},
                     {QStringLiteral("City"), QStringLiteral("City")},
                     {QStringLiteral("State"), QStringLiteral("State")},
                     {QStringLiteral("Zip Code"), QStringLiteral("Zip Code")},
                     {QStringLiteral("Country"), QStringLiteral("Country")},
                     {QStringLiteral("E-Mail"), QStringLiteral("EMail")}},
              0);
    f.choice(QStringLiteral("Sex"), {QStringLiteral("Female"), QStringLiteral("Male")}, p);
    f.choice(QStringLiteral("Patient Type"), {QStringLiteral("Patient"), QStringLiteral("Guarantor")}, p);
    f.codedChoice(QStringLiteral("EntityType"), entityTypes(), p);
    f.addRows(grid, {{QStringLiteral("Home Phone"), QStringLiteral("Phone 1")},
                     {QStringLiteral("Phone 2"), QStringLiteral("Phone 2")},
                     {QStringLiteral("Cell Phone"), QStringLiteral("Phone 3")},
                     {QStringLiteral("Phone 4"), QStringLiteral("Phone 4")},
                     {QStringLiteral("Phone 5"), QStringLiteral("Phone 5")},
                     {QStringLiteral("Birth Date"), QStringLiteral("Date of Birth")},
                     {QStringLiteral("Sex"), QStringLiteral("Sex")},
                     {QStringLiteral("Social Security"), QStringLiteral("Social Security Number")},
                     {QStringLiteral("Patient Type"), QStringLiteral("Patient Type")},
                     {QStringLiteral("Entity Type"), QStringLiteral("EntityType")},
                     {QStringLiteral("Medical Record No"), QStringLiteral("Medical Record Number")},
                     {QStringLiteral("Inactive"), QStringLiteral("Inactive")}},
              1);
    // The extra stretching row below the last field keeps the rows at the top of the page when the
    // window is taller.
    grid->setRowStretch(grid->rowCount(), 1);

    // Other information.
    p = page(QStringLiteral("&Other Information"));
    grid = static_cast<QGridLayout*>(p->layout());
    f.lookup(QStringLiteral("Assigned Provider"), CodeSource::of(QStringLiteral("KVPHY"), QStringLiteral("Code"), {QStringLiteral("Last Name"), QStringLiteral("First Name")}),
             p);
    f.lookup(QStringLiteral("Billing Code"), CodeSource::of(QStringLiteral("KVBCO"), QStringLiteral("Code"), {QStringLiteral("Description")}),
             p);
    f.choice(QStringLiteral("Weight Units"), {QStringLiteral("LB"), QStringLiteral("GR")}, p);
    // Stamped by the program, shown only.
    f.readOnly(QStringLiteral("Date Created"), p);
    f.readOnly(QStringLiteral("User Code"), p);
    f.addRows(grid, {{QStringLiteral("Assigned Provider"), QStringLiteral("Assigned Provider")},
                     {QStringLiteral("Billing Code"), QStringLiteral("Billing Code")},
                     {QStringLiteral("Patient ID #2"), QStringLiteral("Patient ID #2")},
                     {QStringLiteral("Patient Indicator"), QStringLiteral("Patient Indicator")},
                     {QStringLiteral("Unique Health ID"), QStringLiteral("Unique Health ID")},
                     {QStringLiteral("Signature on File"), QStringLiteral("Signature on File")},
                     {QStringLiteral("Signature Date"), QStringLiteral("SOF Date")},
                     {QStringLiteral("Flag"), QStringLiteral("Flag")},
                     {QStringLiteral("Weight"), QStringLiteral("Weight")},
                     {QStringLiteral("Weight Units"), QStringLiteral("Weight Units")},
                     {QStringLiteral("Date Created"), QStringLiteral("Date Created")},
                     {QStringLiteral("User Code"), QStringLiteral("User Code")}},
              0);
    f.choice(QStringLiteral("Employment Status"),
             {QStringLiteral("Not employed"), QStringLiteral("Full time"), QStringLiteral("Part time"), QStringLiteral("Retired"),
              QStringLiteral("Unknown")},
             p);
    // The parameterised filter limits this lookup to rows of that table whose Type column equals
    // "Employer".
    f.lookup(QStringLiteral("Employer"),
             CodeSource{QStringLiteral("KVADD"), QStringLiteral("Code"), {QStringLiteral("Name")}, QStringLiteral("[Type] = ?"),
                        {Value(QStringLiteral("Employer"))}},
             p);
    f.addRows(grid, {{QStringLiteral("Employment Status"), QStringLiteral("Employment Status")},
                     {QStringLiteral("Employer"), QStringLiteral("Employer")},
                     {QStringLiteral("Location"), QStringLiteral("Employee Location")},
                     {QStringLiteral("Retirement Date"), QStringLiteral("Employee Retirement Date")},
                     {QStringLiteral("Work Phone"), QStringLiteral("Work Phone")},
                     {QStringLiteral("Extension"), QStringLiteral("Work Extension")},
                     {QStringLiteral("Contact Name"), QStringLiteral("Contact Name")},
                     {QStringLiteral("Contact Phone 1"), QStringLiteral("Contact Phone 1")},
                     {QStringLiteral("Contact Phone 2"), QStringLiteral("Contact Phone 2")}},
              1);
    grid->setRowStretch(grid->rowCount(), 1);

    // Payment plan and the amounts posting keeps.
    p = page(QStringLiteral("&Payment Plan"));
    grid = static_cast<QGridLayout*>(p->layout());
    f.lookup(QStringLiteral("Payment Plan"), CodeSource::of(QStringLiteral("KVPPL"), QStringLiteral("Code"), {QStringLiteral("Description")}),
             p);
    f.addRows(grid, {{QStringLiteral("Payment Plan"), QStringLiteral("Payment Plan")},
                     {QStringLiteral("Followed Plan"), QStringLiteral("Followed Plan")},
                     {QStringLiteral("In Collections"), QStringLiteral("In Collections")}},
              0);
    // These column names are plain ASCII, so fromLatin1 gives the same text as the literals used
    // in the addRows call below.
    for (const char* column : {"Date of Last Payment", "Last Payment Amount", "Last Patient Payment Date",
                               "Last Patient Payment Amount", "Patient Reference Balance", "Patient_Remainder_Balance"})
        f.readOnly(QString::fromLatin1(column), p);
    f.addRows(grid, {{QStringLiteral("Last Payment Date"), QStringLiteral("Date of Last Payment")},
                     {QStringLiteral("Last Payment Amount"), QStringLiteral("Last Payment Amount")},
                     {QStringLiteral("Last Patient Payment"), QStringLiteral("Last Patient Payment Date")},
                     {QStringLiteral("Last Patient Amount"), QStringLiteral("Last Patient Payment Amount")},
                     {QStringLiteral("Account Balance"), QStringLiteral("Patient Reference Balance")},
                     {QStringLiteral("Remainder Balance"), QStringLiteral("Patient_Remainder_Balance")}},
              1);
    grid->setRowStretch(grid->rowCount(), 1);

    // Only the two name columns change the window title, so other edits do not recompute the
    // caption.
    connect(m_fields, &RecordFields::edited, this, [this](const QString& column) {
        if (column == u"Last Name" || column == u"First Name")
            updateCaption();
    });

    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::ActionRole);
    m_save->setObjectName(QStringLiteral("btnSave"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* defaults = buttons->addButton(QStringLiteral("Save as &Default"), QDialogButtonBox::ActionRole);
    defaults->setObjectName(QStringLiteral("btnSaveDefault"));
    // No button is default or auto-default, so Enter in a field never triggers Save or Cancel;
    // EnterAsTab decides what Enter does instead.
    m_save->setDefault(false);
    m_save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    defaults->setAutoDefault(false);
    // A failed save keeps the dialog open with the refusal in front; only a successful save closes
    // it with accept().
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &TformPatient::saveAsDefault);
    QPushButton* copyAddress = buttons->addButton(QStringLiteral("Copy &Address..."), QDialogButtonBox::ActionRole);
    copyAddress->setObjectName(QStringLiteral("btnCopyAddress"));
    copyAddress->setAutoDefault(false);
    // A cancelled dialog or a chart that is blank after trimming does nothing; otherwise the
    // trimmed chart number is used.
    connect(copyAddress, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString chart = QInputDialog::getText(this, QStringLiteral("Copy Address"),
                                                    QStringLiteral("Chart number of the guarantor or patient:"), QLineEdit::Normal,
                                                    QString(), &ok);
        if (ok && !chart.trimmed().isEmpty())
            copyAddressFrom(chart.trimmed());
    });
    outer->addWidget(buttons);
    resize(760, 470);
}

// Chart Number is editable only when the editor allows it, and then a blank entry shows the hint
// that a number will be assigned. Each load starts on the first page, with focus on Chart Number
// for a new record and on Last Name for an existing one.
void TformPatient::loadRecord()
{
    m_fields->load(m_editor.record());
    if (auto* chart = qobject_cast<QLineEdit*>(m_fields->widget(QStringLiteral("Chart Number")))) {
        chart->setReadOnly(!m_editor.chartNumberEditable());
        chart->setPlaceholderText(m_editor.chartNumberEditable() ? QStringLiteral("(assigned when blank)") : QString());
    }
    updateCaption();
    showPage(PatientPage::NameAddress);
    m_fields->focus(m_editor.isNew() ? QStringLiteral("Chart Number") : QStringLiteral("Last Name"));
}

// When the editor refuses a new patient, nothing is loaded and the caller gets false.
bool TformPatient::openNew()
{
    if (!m_editor.newPatient())
        return false;
    // The practice's saved field defaults come on top of the record's own.
    try {
        // The practice's defaults are found by comparison: the scratch row is read before and
        // after loadDefaults(), and only columns that changed are copied. For example, if
        // loadDefaults() fills City where the appended row had none, City goes to the editor; a
        // column that keeps its appended value leaves the editor's own default alone.
        TcpTable t(m_session.connection());
        t.setTableName(Patients);
        t.open();
        t.append();
        const RowData before = RowData::fromTable(t);
        t.loadDefaults();
        const RowData after = RowData::fromTable(t);
        // Who creates the record is never a default.
        for (const QString& column : after.columns())
            if (!(after.value(column) == before.value(column)) && column.compare(u"User Code", Qt::CaseInsensitive) != 0)
                m_editor.setValue(column, after.value(column));
        // The scratch row is cancelled so no record is posted; a DataError shows its message, and
        // the window still opens with the editor's own defaults.
        t.cancel();
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    loadRecord();
    return true;
}

// A refused or missing chart leaves the widgets untouched and answers false.
bool TformPatient::openChart(const QString& chart)
{
    if (!m_editor.open(chart))
        return false;
    loadRecord();
    return true;
}

void TformPatient::updateCaption()
{
    setWindowTitle(m_editor.caption());
}

// A tab index outside PageOrder, such as -1 when no tab is current, falls back to the Name,
// Address page.
PatientPage TformPatient::currentPage() const
{
    const int i = m_pages->currentIndex();
    return i >= 0 && i < int(std::size(PageOrder)) ? PageOrder[i] : PatientPage::NameAddress;
}

// A page that is not in PageOrder leaves the current tab unchanged.
void TformPatient::showPage(PatientPage page)
{
    for (int i = 0; i < int(std::size(PageOrder)); ++i)
        if (PageOrder[i] == page)
            m_pages->setCurrentIndex(i);
}

// The page is shown before its field is focused; an empty field name shows the page only.
void TformPatient::applyFocus(const PatientFocus& focus)
{
    showPage(focus.page);
    if (!focus.field.isEmpty())
        m_fields->focus(focus.field);
}

// When store() answers false, the editor's save is never attempted. A refusal from the editor
// carries the page and field to show.
bool TformPatient::save()
{
    if (!m_fields->store())
        return false;
    if (const std::optional<PatientFocus> refused = m_editor.save()) {
        applyFocus(*refused);
        return false;
    }
    // The chart number is taken after the save, so a number the editor assigned is what
    // savedChart() reports; the reload then shows the saved record and its chart-number state.
    m_savedChart = m_editor.chartNumber();
    loadRecord();
    return true;
}

// storeReadable() first moves the current widget values into the editor so that pending edits are
// not lost. Afterwards only load() is used rather than loadRecord(), so the caption, page and
// focus stay as they were.
bool TformPatient::copyAddressFrom(const QString& chart)
{
    m_fields->storeReadable();
    if (!m_editor.copyAddressFromPatient(chart))
        return false;
    m_fields->load(m_editor.record());
    return true;
}

// Nothing happens without the SaveAsDefault permission or when store() fails.
void TformPatient::saveAsDefault()
{
    if (!m_session.allowed(PermissionItems::SaveAsDefault))
        return;
    if (!m_fields->store())
        return;
    try {
        TcpTable t(m_session.connection());
        t.setTableName(Patients);
        t.open();
        t.append();
        const RowData& r = m_editor.record();
        // Each record column the table also has is copied into the scratch row, except AutoInc
        // fields.
        for (const QString& column : r.columns())
            if (t.fieldExists(column) && t.def().field(column)->type != FieldType::AutoInc)
                t.setValue(column, r.value(column));
        // Straight to the defaults table: a practice without patients has no current record to save from.
        FieldDefaults(m_session.connection()).save(t, m_session.boxes());
        // The scratch row is cancelled after the defaults are saved; a DataError anywhere shows
        // its text and leaves the defaults as they were before the failing step.
        t.cancel();
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
}

// Closing adds nothing to QDialog's own handling.
void TformPatient::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}
