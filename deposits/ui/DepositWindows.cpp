/*
 * Windows for deposits: a deposit list filtered by date, sort order and unapplied state; an entry
 * dialog that edits one deposit through DepositEntry; the payment-application dialog, which shows
 * one patient's charges in a grid; a List Only criteria dialog; a preview of the lines a save
 * would create; and a read-only deposit detail grid that can be printed. The list reads the
 * current deposit with Deposit::read, checks DepositList::canApply and opens the application
 * window, then refreshes itself when that window finishes. The application window holds no amounts
 * of its own. Every edit, quick apply, case close and save goes to PaymentApplication, and
 * refresh() then rebuilds the whole grid from that object's state. While refresh() fills cells,
 * the m_filling flag keeps the grid's cellChanged handler from feeding those cells back as typed
 * input. registerDepositWindows makes the list available to the workspace, which opens its report
 * previews as workspace windows.
 */
#include "DepositWindows.h"

#include "DataError.h"
#include "Dates.h"
#include "CsvWriter.h"
#include "DepositDetail.h"
#include "DepositEntry.h"
#include "DepositList.h"
#include "DepositListReport.h"
#include "TformReportPreview.h"
#include "TformClaimPrint.h"
#include "TformCreateStatements.h"
#include "PdfRenderer.h"
#include "StatementPrint.h"
#include "Formats.h"
#include "GridReport.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "Session.h"
#include "Settings.h"
#include "ShellSession.h"
#include "RowQueries.h"
#include "TMainForm.h"
#include "WorkspaceWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <optional>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {


// Creates a push button owned by parent, so Qt deletes it with the parent. Its object name is set
// from name, and an '&' in the caption marks the keyboard mnemonic in the usual Qt way.
QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

// Paints a deposit row as the list shows it: navy text for a deposit without money, a silver
// background once nothing is left to apply.
class DepositRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Finds the "Payment Amount" and "Unapplied" columns by their header titles on every paint, so
    // the colouring keeps working whatever order the list's columns are in. It then reads the
    // current row's text in those two columns.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QAbstractItemModel* m = index.model();
        QString payment, unapplied;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString title = m->headerData(c, Qt::Horizontal).toString();
            if (title == u"Payment Amount")
                payment = m->index(index.row(), c).data().toString();
            else if (title == u"Unapplied")
                unapplied = m->index(index.row(), c).data().toString();
        }
        // Unapplied text that does not parse counts as one unit, a nonzero amount, not as zero.
        // The payment text "EOB Only" counts as zero paid, and any other payment text that does
        // not parse also falls back to one unit.
        const std::optional<Currency> left = Currency::parse(unapplied);
        const Currency paid = payment == u"EOB Only" ? Currency() : Currency::parse(payment).value_or(Currency::fromUnits(1));
        // DepositList::rowStyle decides the look. Navy changes only the text colour, Silver only
        // the background brush, and White keeps the style's defaults.
        switch (DepositList::rowStyle(paid, left.value_or(Currency::fromUnits(1)))) {
        case DepositList::RowStyle::Navy:
            option->palette.setColor(QPalette::Text, QColor(0, 0, 128));
            break;
        case DepositList::RowStyle::Silver:
            option->backgroundBrush = QColor(192, 192, 192);
            break;
        case DepositList::RowStyle::White:
            break;
        }
    }
};

} // namespace

// ---- TformDepositEntry

TformDepositEntry::TformDepositEntry(Session& session, std::int64_t entryNumber, QWidget* parent)
    : QDialog(parent), m_session(session), m_entry(std::make_unique<DepositEntry>(session))
{
    setObjectName(QStringLiteral("TformDepositEntry"));
    // An entry number of 0 or below leaves the DepositEntry as a new deposit. A positive one loads
    // that record before the fields are built, and show() fills them from it further down.
    if (entryNumber > 0)
        m_entry->load(entryNumber);
    auto* form = new QFormLayout;
    // Each field's object name is "ed" plus the column name with spaces and underscores removed,
    // e.g. "Copayment_Code" becomes "edCopaymentCode". The field is also registered in m_fields
    // under the plain column name, and show(), payorChanged() and save() look it up by that key.
    auto addField = [&](const QString& column, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("ed") + QString(column).remove(u' ').remove(u'_'));
        m_fields.insert(column, e);
        form->addRow(caption, e);
        return e;
    };
    addField(QStringLiteral("Deposit Date"), QStringLiteral("Deposit Date:"));
    m_payorType = new QComboBox(this);
    m_payorType->setObjectName(QStringLiteral("cmbPayorType"));
    m_payorType->addItems({DepositEntry::Patient, DepositEntry::Insurance, DepositEntry::Capitation});
    form->addRow(QStringLiteral("Payor Type:"), m_payorType);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("cmbPaymentMethod"));
    m_method->addItems({DepositEntry::Check, DepositEntry::Cash, DepositEntry::CreditCard, DepositEntry::Electronic});
    form->addRow(QStringLiteral("Payment Method:"), m_method);
    addField(QStringLiteral("Description"), QStringLiteral("Description/Bank No:"));
    // The check-number caption is a widget rather than fixed text so that payorChanged() can
    // rename it "EFT Tracer:" when the payment method is electronic.
    m_checkLabel = new QLabel(QStringLiteral("Check Number:"), this);
    // Built by hand rather than with addField because its row label is m_checkLabel; it is still
    // registered under "Check Number" so show() and save() find it.
    auto* check = new QLineEdit(this);
    check->setObjectName(QStringLiteral("edCheckNumber"));
    m_fields.insert(QStringLiteral("Check Number"), check);
    form->addRow(m_checkLabel, check);
    addField(QStringLiteral("Payment Amount"), QStringLiteral("Payment Amount:"));
    m_fields.value(QStringLiteral("Payment Amount"))->setAlignment(Qt::AlignRight);
    addField(QStringLiteral("Deposit Code"), QStringLiteral("Deposit Code:"));
    // One line edit serves as the chart number for a patient deposit and as the carrier code
    // otherwise; payorChanged() sets its caption and its text from the record.
    m_payorLabel = new QLabel(this);
    auto* payor = new QLineEdit(this);
    payor->setObjectName(QStringLiteral("edPayor"));
    m_fields.insert(QStringLiteral("Payor"), payor);
    form->addRow(m_payorLabel, payor);
    // The copayment column key is "Copayment_Code" with an underscore; show(), payorChanged() and
    // DepositEntry::column must use the same spelling or the m_fields lookup returns null.
    for (const auto& [column, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Payment Code", "Payment Code:"}, {"Adjustment Code", "Adjustment Code:"}, {"Deductible Code", "Deductible Code:"},
             {"Take Back Code", "Take Back Code:"}, {"Withhold Code", "Withhold Code:"}, {"Copayment_Code", "Copayment Code:"}})
        addField(QString::fromLatin1(column), QString::fromLatin1(caption));
    // The unapplied amount is a label and is never typed; it always shows the record's "Unapplied
    // Amount" after the logic recomputes it.
    m_unapplied = new QLabel(this);
    m_unapplied->setObjectName(QStringLiteral("lblUnapplied"));
    m_unapplied->setObjectName(QStringLiteral("lblUnapplied"));
    form->addRow(QStringLiteral("Unapplied Amount:"), m_unapplied);

    // Save and F3 both call save() and accept only when it succeeds, so a refused save leaves the
    // dialog open with the focus on the offending field.
    auto* buttons = new QHBoxLayout;
    auto* saveButton = button(this, "btnSave", "&Save");
    auto* cancel = button(this, "btnCancel", "Cancel");
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The form is first filled before the combo boxes are connected, and show() also blocks their
    // signals, so redisplaying a record never calls setPayorType or setPaymentMethod back.
    show(m_entry->record());
    // A new payor type or method goes to the logic at once, and the whole form is redrawn from the
    // record so the payor caption, payor text, enabled code fields and check caption follow the
    // choice.
    connect(m_payorType, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        m_entry->setPayorType(t);
        show(m_entry->record());
    });
    connect(m_method, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        m_entry->setPaymentMethod(t);
        show(m_entry->record());
    });
    // Choosing the payor fills in its default codes at once.
    connect(m_fields.value(QStringLiteral("Payor")), &QLineEdit::editingFinished, this, [this] {
        // With a patient payor type the text is looked up as a chart, with any other as a carrier.
        // A refusal is shown as a warning and the typed text stays in the field; otherwise the
        // form is redrawn with whatever the record now holds.
        const QString payor = m_fields.value(QStringLiteral("Payor"))->text();
        const auto r = m_payorType->currentText() == DepositEntry::Patient ? m_entry->setChart(payor) : m_entry->setCarrier(payor);
        if (r)
            m_session.boxes().warning(r->message);
        else
            show(m_entry->record());
    });
    // The unapplied amount follows the payment as soon as the field is left.
    connect(m_fields.value(QStringLiteral("Payment Amount")), &QLineEdit::editingFinished, this, [this] {
        // setPaymentAmount returns a refusal only on failure, so an empty result means the amount
        // was taken and the label can show the new unapplied amount. An invalid amount is silently
        // left here; save() reports it with focus on the field.
        if (!m_entry->setPaymentAmount(m_fields.value(QStringLiteral("Payment Amount"))->text()))
            m_unapplied->setText(formatNumber(u"#,##0.00", m_entry->record().money(QStringLiteral("Unapplied Amount"))));
    });
}

// The fields outlive the logic while Qt takes the window apart: a field losing the focus then must
// not reach it.
TformDepositEntry::~TformDepositEntry()
{
    // Cuts every connection from the fields to this window, including the editingFinished handlers
    // that would call into m_entry after it is destroyed.
    for (QLineEdit* f : std::as_const(m_fields))
        f->disconnect(this);
}

QLineEdit* TformDepositEntry::field(const QString& column) const { return m_fields.value(column); }

// Sets the title from the logic's caption and blocks both combo boxes' signals until the end of
// the scope while their texts are set, then copies the text fields trimmed from the record.
void TformDepositEntry::show(const RowData& r)
{
    setWindowTitle(m_entry->caption());
    const QSignalBlocker b1(m_payorType), b2(m_method);
    m_payorType->setCurrentText(r.text(QStringLiteral("Payor Type")));
    m_method->setCurrentText(r.text(QStringLiteral("Payment Method")));
    m_fields.value(QStringLiteral("Deposit Date"))->setText(formatMdy(r.date(QStringLiteral("Deposit Date"))));
    m_fields.value(QStringLiteral("Payment Amount"))->setText(formatNumber(u"0.00", r.money(QStringLiteral("Payment Amount"))));
    for (const char* column : {"Description", "Check Number", "Deposit Code", "Payment Code", "Adjustment Code", "Deductible Code",
                               "Take Back Code", "Withhold Code", "Copayment_Code"})
        m_fields.value(QString::fromLatin1(column))->setText(r.text(QString::fromLatin1(column)).trimmed());
    // Must come after the combo boxes are set: payorChanged() reads their current texts to choose
    // the payor caption, the payor column and the check caption.
    payorChanged();
    // A new deposit shows what it will leave unapplied too: its payment, as the payment is typed.
    m_unapplied->setText(formatNumber(u"#,##0.00", r.money(QStringLiteral("Unapplied Amount"))));
}

// For a patient deposit the payor field shows the chart number, the copayment code is enabled and
// the withhold code disabled. For any other type it shows the insurance code with the reverse. The
// check caption depends only on the payment method.
void TformDepositEntry::payorChanged()
{
    const QString type = m_payorType->currentText();
    const bool patient = type == DepositEntry::Patient;
    m_payorLabel->setText(patient ? QStringLiteral("Chart Number:") : QStringLiteral("Insurance Carrier:"));
    m_fields.value(QStringLiteral("Payor"))
        ->setText(m_entry->record().text(patient ? QStringLiteral("Chart Number") : QStringLiteral("Insurance Code")).trimmed());
    m_fields.value(QStringLiteral("Copayment_Code"))->setEnabled(patient);
    m_fields.value(QStringLiteral("Withhold Code"))->setEnabled(!patient);
    m_checkLabel->setText(m_method->currentText() == DepositEntry::Electronic ? QStringLiteral("EFT Tracer:")
                                                                              : QStringLiteral("Check Number:"));
}

// The steps run in a fixed order: date, payment amount, the free-text fields, the payor (only when
// it changed), all six codes, then the logic's own save. The first refusal stops the run, so later
// fields are not written to the record.
bool TformDepositEntry::save()
{
    using Field = DepositEntry::Field;
    DepositEntry& e = *m_entry;
    // The three payor fields of the logic all map to the single Payor edit; any other field is
    // found by its column name. When no edit matches, only the warning appears. The lambda always
    // returns false so callers can return its result directly.
    auto refuse = [&](const DepositEntry::Refusal& r) {
        m_session.boxes().warning(r.message);
        QLineEdit* at = nullptr;
        if (r.field == Field::ChartNumber || r.field == Field::InsuranceCode || r.field == Field::AttorneyCode)
            at = m_fields.value(QStringLiteral("Payor"));
        else
            at = m_fields.value(DepositEntry::column(r.field));
        if (at)
            at->setFocus();
        return false;
    };
    if (auto r = e.setDepositDate(m_fields.value(QStringLiteral("Deposit Date"))->text()))
        return refuse(*r);
    if (auto r = e.setPaymentAmount(m_fields.value(QStringLiteral("Payment Amount"))->text()))
        return refuse(*r);
    e.setDescription(m_fields.value(QStringLiteral("Description"))->text());
    e.setCheckNumber(m_fields.value(QStringLiteral("Check Number"))->text());
    e.setDepositCode(m_fields.value(QStringLiteral("Deposit Code"))->text());
    const bool patient = m_payorType->currentText() == DepositEntry::Patient;
    // The payor is compared trimmed and upper-cased against the record's chart or insurance code,
    // so an unchanged payor is not looked up again.
    const QString payor = m_fields.value(QStringLiteral("Payor"))->text().trimmed().toUpper();
    if (payor != e.record().text(patient ? QStringLiteral("Chart Number") : QStringLiteral("Insurance Code")).trimmed()) {
        if (auto r = patient ? e.setChart(payor) : e.setCarrier(payor))
            return refuse(*r);
        // A carrier just chosen brings its default codes into the fields left empty.
        for (Field f : {Field::PaymentCode, Field::AdjustmentCode, Field::DeductibleCode, Field::TakeBackCode, Field::WithholdCode})
            if (QLineEdit* code = m_fields.value(DepositEntry::column(f)); code->text().trimmed().isEmpty())
                code->setText(e.record().text(DepositEntry::column(f)).trimmed());
    }
    // All six code fields are then written into the record, so a typed code always replaces
    // whatever default setChart or setCarrier put there.
    for (Field f : {Field::PaymentCode, Field::AdjustmentCode, Field::DeductibleCode, Field::TakeBackCode, Field::WithholdCode,
                    Field::CopaymentCode})
        e.setCode(f, m_fields.value(DepositEntry::column(f))->text());
    // A refusal from the logic's save focuses its field. A DataError raised while storing is shown
    // as an error, and the dialog stays open in both cases.
    try {
        if (auto r = e.save())
            return refuse(*r);
    } catch (const DataError& err) {
        m_session.boxes().error(QString::fromUtf8(err.what()));
        return false;
    }
    return true;
}

// ---- TformPaymentApplication

namespace {

using Column = PaymentApplication::Column;

// The editable amount columns in grid order, starting right after the fixed columns. The title is
// both the header text and the key typeAmount matches to find the Column for a typed cell.
const struct {
    const char* title;
    Column column;
} AmountColumns[] = {
    {"Payment", Column::Payment},   {"Deductible", Column::Deductible}, {"Withhold", Column::Withhold},
    {"Allowed", Column::Allowed},   {"Adjustment", Column::Adjustment}, {"Take Back", Column::TakeBack},
    {"Co-pay", Column::Copay},
};
// Grid layout: columns 0 to 4 are fixed, 5 to 11 hold the seven amounts, 12 is Rejection and 13 is
// Complete, which is why the code reaches those last two as columnCount() - 2 and columnCount() -
// 1.
constexpr int FixedColumns = 5;   // Date From, Procedure, Charge, Remainder, Payer

} // namespace

TformPaymentApplication::TformPaymentApplication(Session& session, const PaymentApplication::Deposit& deposit, QWidget* parent)
    : QDialog(parent), m_session(session), m_app(session, deposit)
{
    setObjectName(QStringLiteral("TformPaymentApplication"));
    setWindowTitle(QStringLiteral("Apply Payment/Adjustments to Charges"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("From: ") + deposit.payorName, this));
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("For:"), this));
    m_chart = new QLineEdit(this);
    m_chart->setObjectName(QStringLiteral("edChart"));
    m_chart->setMaximumWidth(110);
    top->addWidget(m_chart);
    auto* unpaid = new QCheckBox(QStringLiteral("Show Unpaid Only"), this);
    unpaid->setObjectName(QStringLiteral("ckShowUnpaidOnly"));
    auto* remainderOnly = new QCheckBox(QStringLiteral("Show Remainder Only"), this);
    remainderOnly->setObjectName(QStringLiteral("ckShowRemainderOnly"));
    top->addWidget(unpaid);
    top->addWidget(remainderOnly);
    top->addStretch();
    outer->addLayout(top);

    QStringList titles{QStringLiteral("Date From"), QStringLiteral("Procedure"), QStringLiteral("Charge"), QStringLiteral("Remainder"),
                       QStringLiteral("Payer")};
    for (const auto& c : AmountColumns)
        titles << QString::fromLatin1(c.title);
    titles << QStringLiteral("Rejection") << QStringLiteral("Complete");
    // 5 fixed titles + 7 amount titles + Rejection + Complete gives 14 columns; the column
    // arithmetic elsewhere relies on this order.
    m_grid = new QTableWidget(0, int(titles.size()), this);
    m_grid->setObjectName(QStringLiteral("grdCharges"));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    // Each column as wide as its header or its usual content, whichever is wider, at any scale.
    const QFontMetrics fm = m_grid->fontMetrics();
    const QFontMetrics headerFm = m_grid->horizontalHeader()->fontMetrics();
    m_grid->verticalHeader()->setDefaultSectionSize(fm.height() + 8);
    // Column 0 is sized for a date, 1 for a procedure code, 4 for the longest payer text, and
    // every other column for a signed amount. Each width is the larger of the header and the
    // sample plus 14 pixels, both measured in the current fonts.
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        const QString sample = c == 0 ? QStringLiteral("00/00/0000") : c == 1 ? QStringLiteral("99999-99")
                             : c == 4 ? QStringLiteral("Secondary Carrier") : QStringLiteral("-0,000.00");
        m_grid->setColumnWidth(c, std::max(headerFm.horizontalAdvance(titles[c]), fm.horizontalAdvance(sample)) + 14);
    }
    outer->addWidget(m_grid, 1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Unapplied Amount:"), this), 0, 0);
    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("lblRemaining"));
    bottom->addWidget(m_remaining, 0, 1);
    PaymentApplication::Choices& ch = m_app.choices();
    // The check boxes start at cell 2 so they share row 0 with the unapplied amount: col/4 and
    // col%4 place them at (0,2), (0,3), (1,0), (1,1) and (1,2).
    int col = 2;
    for (const auto& [name, caption, flag] : std::initializer_list<std::tuple<const char*, const char*, bool*>>{
             {"ckAlertClaims", "Alert When Claims Are Done", &ch.alertClaimsDone},
             {"ckAlertStatements", "Alert When Statements Are Done", &ch.alertStatementsDone},
             {"ckBillRemaining", "Bill Remaining Insurances Now", &ch.billRemainingInsurances},
             {"ckPrintStatement", "Print Statement Now", &ch.printStatements},
             {"ckWriteOff", "Write off Balance Now", &ch.writeOffBalance}}) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(*flag);
        // The lambda writes through a pointer into m_app's Choices. m_app is a member of this
        // window, so the pointer stays valid for as long as the box can emit.
        connect(box, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
        bottom->addWidget(box, col / 4, col % 4);
        ++col;
    }
    outer->addLayout(bottom);

    auto* buttons = new QHBoxLayout;
    auto* saveButton = button(this, "btnSave", "Save Payments/Adjustments");
    auto* oldest = button(this, "btnApplyToOldest", "Apply To Oldest");
    auto* copay = button(this, "btnApplyToCopay", "Apply To Co-pay");
    auto* listOnlyButton = button(this, "btnListOnly", "List Only...");
    auto* soFar = button(this, "btnViewSoFar", "View So Far...");
    auto* close = button(this, "btnClose", "Close");
    for (QPushButton* b : {saveButton, oldest, copay, listOnlyButton, soFar})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // Leaving the chart field runs choosePatient, which may refuse the chart; see choosePatient
    // for what the field shows afterwards.
    connect(m_chart, &QLineEdit::editingFinished, this, [this] { choosePatient(m_chart->text()); });
    connect(unpaid, &QCheckBox::toggled, this, [this](bool on) {
        m_app.setShowUnpaidOnly(on);
        refresh();
    });
    connect(remainderOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_app.setShowRemainderOnly(on);
        refresh();
    });
    connect(saveButton, &QPushButton::clicked, this, &TformPaymentApplication::save);
    connect(oldest, &QPushButton::clicked, this, [this] {
        m_app.applyToOldest();
        refresh();
    });
    connect(copay, &QPushButton::clicked, this, [this] {
        m_app.applyToCopay();
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &TformPaymentApplication::reject);
    connect(listOnlyButton, &QPushButton::clicked, this, &TformPaymentApplication::listOnly);
    connect(soFar, &QPushButton::clicked, this, &TformPaymentApplication::viewSoFar);
    new QShortcut(QKeySequence(Qt::Key_F12), this, [this] { quickApply(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &TformPaymentApplication::showMenu);
    // refresh() replaces every item, and each replacement fires cellChanged. The m_filling guard
    // drops those, or every rebuild would reapply the shown amounts. The charge is read from
    // column 0's UserRole data, and edits outside the Complete column and the amount columns are
    // ignored.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_filling)
            return;
        if (column == m_grid->columnCount() - 1) {
            const auto charge = m_grid->item(row, 0)->data(Qt::UserRole).toLongLong();
            m_app.setComplete(charge, m_grid->item(row, column)->checkState() == Qt::Checked);
            refresh();
        } else if (column >= FixedColumns && column < FixedColumns + int(std::size(AmountColumns))) {
            typeAmount(row, m_grid->horizontalHeaderItem(column)->text(), m_grid->item(row, column)->text());
        }
    });
    // A patient deposit that already names a chart opens with that patient chosen; other deposits
    // wait for a chart to be typed.
    if (deposit.payorType == u"Patient" && !deposit.chart.isEmpty()) {
        m_chart->setText(deposit.chart);
        choosePatient(deposit.chart);
    }
    resize(1100, 520);
    refresh();
}

// The chart field and the grid outlive m_app while Qt takes the window apart, because members are
// destroyed before the base class deletes child widgets. Disconnecting them keeps a late
// editingFinished or cellChanged from reaching m_app.
TformPaymentApplication::~TformPaymentApplication()
{
    m_chart->disconnect(this);
    m_grid->disconnect(this);
}

// The field is reset to the logic's chart afterwards, so a refused chart reverts to the previously
// chosen patient, or to empty. The grid is rebuilt either way.
bool TformPaymentApplication::choosePatient(const QString& chart)
{
    const bool ok = m_app.choosePatient(chart);
    m_chart->setText(m_app.chart());
    refresh();
    return ok;
}

// Empty text counts as zero, which clears that amount. Text that does not parse only warns, and
// the refresh at the end redraws the cell from the stored entry, discarding what was typed. The
// column is found by header title, and any refusal from setAmount is reported by the logic itself.
void TformPaymentApplication::typeAmount(int row, const QString& column, const QString& text)
{
    const auto charge = m_grid->item(row, 0)->data(Qt::UserRole).toLongLong();
    const std::optional<Currency> amount = text.trimmed().isEmpty() ? std::optional<Currency>(Currency()) : Currency::parse(text);
    if (!amount) {
        m_session.boxes().warning(QStringLiteral("\"%1\" is not a valid amount.  Enter a number such as 25.00.").arg(text.trimmed()));
    } else {
        for (const auto& c : AmountColumns)
            if (column == QLatin1String(c.title))
                m_app.setAmount(charge, c.column, *amount);
    }
    refresh();
}

// Rebuilds every row from charges() and the pending entries, creating new items each time; the
// grid therefore never holds state that PaymentApplication does not.
void TformPaymentApplication::refresh()
{
    m_filling = true;
    const auto& rows = m_app.charges();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const RowData& c = rows[r].charge;
        const std::int64_t entry = c.integer(QStringLiteral("Entry Number"));
        const PaymentApplication::Entry* pending = m_app.entry(entry);
        auto put = [&](int column, const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // Every column from 2 on except Payer is right-aligned, which includes the Rejection
            // and Complete cells.
            if (column >= 2 && column != 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, column, item);
            return item;
        };
        // The charge's entry number rides on column 0 under Qt::UserRole; chargeAt, typeAmount and
        // the cellChanged handler read it back from there.
        put(0, formatMdy(c.date(QStringLiteral("Date From"))), false)->setData(Qt::UserRole, qlonglong(entry));
        put(1, c.text(QStringLiteral("Procedure Code")).trimmed(), false);
        put(2, formatNumber(u"#,##0.00", c.money(QStringLiteral("Amount"))), false);
        put(3, formatNumber(u"#,##0.00", m_app.remainder(entry)), false);
        put(4, rows[r].payerText, false);
        for (int i = 0; i < int(std::size(AmountColumns)); ++i) {
            Currency v;
            if (pending) {
                switch (AmountColumns[i].column) {
                case Column::Payment: v = pending->payment; break;
                case Column::Deductible: v = pending->deductible; break;
                case Column::Withhold: v = pending->withhold; break;
                case Column::Allowed: v = pending->allowed; break;
                case Column::Adjustment: v = pending->adjustment; break;
                case Column::TakeBack: v = pending->takeBack; break;
                case Column::Copay: v = pending->copay; break;
                }
            }
            // A zero amount shows as a blank cell. Amount cells are editable only when the
            // deposit's payer holds a position on the charge, so a charge the payer does not hold
            // cannot be typed into.
            put(FixedColumns + i, v.isZero() ? QString() : formatNumber(u"0.00", v), !rows[r].payer.isEmpty());
        }
        // A pending rejection code takes precedence; without one the charge's stored "Claim
        // Rejection Code" is shown.
        put(m_grid->columnCount() - 2,
            pending && !pending->rejection.isEmpty() ? pending->rejection : c.text(QStringLiteral("Claim Rejection Code")).trimmed(),
            false);
        // The Complete cell carries only a check box: checkable but not text-editable, so toggling
        // it fires cellChanged for the last column.
        auto* complete = put(m_grid->columnCount() - 1, QString(), false);
        complete->setFlags((complete->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        complete->setCheckState(pending && pending->complete ? Qt::Checked : Qt::Unchecked);
    }
    // The label shows remaining() (unapplied minus pending amounts); for example, 100.00 unapplied
    // with 120.00 typed shows -20.00 in red.
    const Currency left = m_app.remaining();
    m_remaining->setText(formatNumber(u"#,##0.00", left));
    // Red once more is applied than the deposit holds.
    m_remaining->setStyleSheet(left < Currency() ? QStringLiteral("color: red;") : QString());
    m_filling = false;
}

// When any line lacks its code, the preview is shown first, and the save is still attempted once
// it closes; the logic decides whether to refuse. The chart is captured before the save, and the
// grid is rebuilt whether or not the save succeeded.
void TformPaymentApplication::save()
{
    // Amounts without their code: the lines the save would make, marked, before it refuses.
    const QList<PaymentApplication::Preview> lines = m_app.viewSoFar();
    if (std::any_of(lines.begin(), lines.end(), [](const PaymentApplication::Preview& p) { return p.needCode; })) {
        TformViewSoFar dialog(lines, this);
        dialog.exec();
    }
    const QString chart = m_app.chart();
    const PaymentApplication::SaveResult result = m_app.save();
    refresh();
    if (!result.saved)
        return;
    // The follow-ups run only after a successful save: claim billing first, then the statement.
    if (m_app.choices().billRemainingInsurances)
        billRemainingInsurances(result);
    if (m_app.choices().printStatements)
        printStatementNow(chart);
}

// statementToPrint runs inside withCreationProgress with its progress object. A statement number
// of 0 means nothing to print, and the user also needs the statement-printing permission.
void TformPaymentApplication::printStatementNow(const QString& chart)
{
    ChartStatement::ToPrint p;
    withCreationProgress(this, [&](BatchProgress& progress) { p = m_app.statementToPrint(chart, progress); });
    if (p.statement == 0 || !m_session.allowed(PermissionItems::PrintStatements))
        return;
    // On paper, as Statement Management prints one guarantor's statement, with the user's options.
    const QString suggested = QStringLiteral("statement-%1.pdf").arg(p.statement);
    // A pdfPath hook, when set, supplies the output file in place of the save dialog; an empty
    // path from either means the user cancelled.
    const QString path = pdfPath ? pdfPath(suggested)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("Print Statement Now"), suggested,
                                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // Prints the one statement of its batch through a callback that writes each rendered document
    // to the chosen PDF path, using the send options stored in the session settings.
    const StatementPrint::Outcome o = StatementPrint::printStatements(
        m_session, {p.statement}, p.batch, [&](const Report::Document& d, QString* error) { return PdfRenderer::save(d, path, error); },
        StatementPrint::SendOptions::load(m_session.settings()));
    if (!o.error.isEmpty())
        m_session.boxes().error(o.error);
}

// Bills nothing without next claims or without the claim-printing permission. Positions 2 and 3
// are handled separately, each with its own claims from claimsToBill.
void TformPaymentApplication::billRemainingInsurances(const PaymentApplication::SaveResult& result)
{
    if (result.nextClaims.isEmpty() || !m_session.allowed(PermissionItems::PrintClaims))
        return;
    for (int position : {2, 3}) {
        const QList<std::int64_t> claims = result.claimsToBill(position);
        if (claims.isEmpty())
            continue;   // never an empty list: the run would take every claim ready for the position
        // Paper, to the folder and form the workstation's claim printing uses.
        ClaimPrintSend logic(m_session, QCoreApplication::applicationDirPath());
        ClaimPrintSend::Choice choice = logic.defaults();
        choice.method = ClaimPrintSend::Method::Paper;
        choice.position = position;
        choice.only = claims;
        if (const auto refusal = logic.check(choice)) {
            m_session.boxes().warning(*refusal);
            continue;
        }
        billClaims(m_session, this, logic, choice);
    }
}

// Returns 0 for row -1 (no current row, or no row under the cursor) or a missing item; every
// caller treats 0 as "no charge".
std::int64_t TformPaymentApplication::chargeAt(int row) const
{
    const QTableWidgetItem* item = row >= 0 ? m_grid->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// F12 acts on the grid's current row; the grid is redrawn only when the logic reports that the row
// changed.
void TformPaymentApplication::quickApply()
{
    if (const std::int64_t charge = chargeAt(m_grid->currentRow()); charge && m_app.quickApply(charge))
        refresh();
}

// The code comes from the grid's Rejection cell. An empty code needs the new-message permission,
// any other the edit permission. The dialog allows at most six characters, and on OK the text is
// passed on exactly as typed, an empty one included.
void TformPaymentApplication::editRejection(int row)
{
    const std::int64_t charge = chargeAt(row);
    if (!charge)
        return;
    const QString code = m_grid->item(row, m_grid->columnCount() - 2)->text();
    if (!m_session.allowed(code.isEmpty() ? PermissionItems::NewRejectionMessage : PermissionItems::EditRejectionMessage))
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TformRejectionMessage"));
    dialog.setWindowTitle(PaymentApplication::rejectionCaption(code));
    auto* form = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(code, &dialog);
    edit->setObjectName(QStringLiteral("edRejectionCode"));
    edit->setMaxLength(6);
    form->addRow(QStringLiteral("Rejection Code:"), edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted) {
        m_app.setRejection(charge, edit->text());
        refresh();
    }
}

void TformPaymentApplication::closeCase(int row)
{
    if (const std::int64_t charge = chargeAt(row); charge && m_app.closeCase(charge))
        refresh();
}

// A click below the last row has no charge, so fillMenu returns false and no menu appears.
void TformPaymentApplication::showMenu(const QPoint& at)
{
    QMenu menu(this);
    if (fillMenu(menu, m_grid->rowAt(at.y())))
        menu.exec(m_grid->viewport()->mapToGlobal(at));
}

// The calculate actions capture the charge number. The rejection and close-case actions capture
// the row and look the charge up again when chosen.
bool TformPaymentApplication::fillMenu(QMenu& menu, int row)
{
    const std::int64_t charge = chargeAt(row);
    if (!charge)
        return false;
    menu.addAction(QStringLiteral("Calculate &Allowed Amount"), this, [this, charge] {
        m_app.calculateAllowed(charge);
        refresh();
    });
    menu.addAction(QStringLiteral("Calculate &Disallowed Amount"), this, [this, charge] {
        m_app.calculateDisallowed(charge);
        refresh();
    });
    // The command names the row's rejection code, or "(new)" when it has none.
    const QString code = m_grid->item(row, m_grid->columnCount() - 2)->text();
    // A '&' inside a rejection code would otherwise be taken as a mnemonic marker; doubling it
    // makes the menu show it literally.
    menu.addAction(PaymentApplication::rejectionCaption(code).replace(u'&', QStringLiteral("&&")), this,
                   [this, row] { editRejection(row); });
    menu.addAction(QStringLiteral("C&lose Case"), this, [this, row] { closeCase(row); });
    return true;
}

// The same dialog is reopened while its criteria are invalid, keeping what the user typed. Cancel
// leaves the current criteria unchanged, and the grid is rebuilt only once valid criteria are set.
void TformPaymentApplication::listOnly()
{
    TformPayAppListOnly dialog(m_session.boxes(), m_app.listOnly(), this);
    while (dialog.exec() == QDialog::Accepted) {
        if (const auto k = dialog.criteria()) {
            m_app.setListOnly(*k);
            refresh();
            return;
        }
    }
}

void TformPaymentApplication::viewSoFar()
{
    TformViewSoFar dialog(m_app.viewSoFar(), this);
    dialog.exec();
}

// ---- TformPayAppListOnly

TformPayAppListOnly::TformPayAppListOnly(MessageBoxes& boxes, const PaymentApplication::ListOnly& k, QWidget* parent)
    : QDialog(parent), m_boxes(boxes)
{
    setObjectName(QStringLiteral("TformPayAppListOnly"));
    setWindowTitle(QStringLiteral("List Only"));
    auto* form = new QFormLayout(this);
    auto add = [&](const char* name, const QString& caption, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, e);
        return e;
    };
    // Prefilled from the current criteria: a null date is passed to formatMdy as is, and claim 0
    // shows as an empty field, so an unchanged OK gives back the same criteria.
    m_from = add("edDateFrom", QStringLiteral("Date From:"), formatMdy(k.from));
    m_to = add("edDateTo", QStringLiteral("To:"), formatMdy(k.to));
    m_document = add("edDocument", QStringLiteral("Document:"), k.document);
    m_claim = add("edClaimNumber", QStringLiteral("Claim Number:"), k.claim ? QString::number(k.claim) : QString());
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QLineEdit* TformPayAppListOnly::field(const QString& name) const { return findChild<QLineEdit*>(name); }

// An empty date gives a null QDate, which does not restrict; a date that does not parse warns and
// focuses its field. The claim must be a positive integer when given. Returning nullopt keeps the
// dialog's loop in listOnly going.
std::optional<PaymentApplication::ListOnly> TformPayAppListOnly::criteria()
{
    PaymentApplication::ListOnly k;
    // Each pair binds an edit to the ListOnly field it fills, so both dates go through the same
    // parsing and warning.
    for (auto [edit, date] : {std::pair{m_from, &k.from}, std::pair{m_to, &k.to}}) {
        const std::optional<QDate> d = edit->text().trimmed().isEmpty() ? std::optional<QDate>(QDate()) : parseMdy(edit->text());
        if (!d) {
            m_boxes.warning(QStringLiteral("\"%1\" is not a valid date.").arg(edit->text().trimmed()));
            edit->setFocus();
            return std::nullopt;
        }
        *date = *d;
    }
    k.document = m_document->text().trimmed();
    if (!m_claim->text().trimmed().isEmpty()) {
        bool ok = false;
        k.claim = m_claim->text().trimmed().toLongLong(&ok);
        if (!ok || k.claim <= 0) {
            m_boxes.warning(QStringLiteral("\"%1\" is not a claim number.").arg(m_claim->text().trimmed()));
            m_claim->setFocus();
            return std::nullopt;
        }
    }
    return k;
}

// ---- TformViewSoFar

TformViewSoFar::TformViewSoFar(const QList<PaymentApplication::Preview>& lines, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformViewSoFar"));
    setWindowTitle(QStringLiteral("View So Far"));
    auto* outer = new QVBoxLayout(this);
    // Four read-only columns: charge number, transaction kind, code and amount.
    m_grid = new QTableWidget(int(lines.size()), 4, this);
    m_grid->setObjectName(QStringLiteral("grdSoFar"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Charge"), QStringLiteral("Transaction"), QStringLiteral("Code"),
                                       QStringLiteral("Amount")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < lines.size(); ++r) {
        const PaymentApplication::Preview& p = lines[r];
        m_grid->setItem(r, 0, new QTableWidgetItem(QString::number(p.charge)));
        m_grid->setItem(r, 1, new QTableWidgetItem(p.what));
        // A line without its code shows NeedCodeText in red in place of the code.
        auto* code = new QTableWidgetItem(p.needCode ? PaymentApplication::NeedCodeText : p.code.trimmed());
        if (p.needCode)
            code->setForeground(Qt::red);
        m_grid->setItem(r, 2, code);
        auto* amount = new QTableWidgetItem(formatNumber(u"#,##0.00", p.amount));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 3, amount);
    }
    outer->addWidget(m_grid);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(box);
    resize(480, 320);
}

// ---- TformDepositDetail

TformDepositDetail::TformDepositDetail(Session& session, std::int64_t deposit, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformDepositDetail"));
    setWindowTitle(QStringLiteral("Deposit Detail"));
    // When the deposit cannot be read, the date label stays blank and the amount shows 0.00, but
    // the detail rows are still queried for the entry.
    const auto d = PaymentApplication::Deposit::read(session, deposit);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Deposit Date: ") + (d ? formatMdy(d->date) : QString()), this));
    top->addSpacing(24);
    // Deposit carries the unapplied amount, not the payment amount, so the payment amount is read
    // from KVDEP separately.
    const Currency amount = d ? RowQueries::cachedScalar(session.connection(),
                                                          QStringLiteral("SELECT [Payment Amount] FROM KVDEP WHERE [Entry Number] = ?"),
                                                          {deposit})
                                    .toCurrency()
                              : Currency();
    top->addWidget(new QLabel(QStringLiteral("Deposit Amount: ") + formatNumber(u"#,##0.00", amount), this));
    top->addStretch();
    outer->addLayout(top);
    const QStringList titles = DepositDetail::columnTitles();
    const QList<DepositDetail::Row> rows = DepositDetail::rows(session.connection(), deposit);
    m_grid = new QTableWidget(int(rows.size()), int(titles.size()), this);
    m_grid->setObjectName(QStringLiteral("grdDetail"));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList texts = DepositDetail::texts(rows[r]);
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (c == 3 || c == 4 || c == 8)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    outer->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* printButton = button(this, "btnPrintGrid", "Print &Grid");
    buttons->addWidget(printButton);
    buttons->addStretch();
    auto* close = button(this, "btnClose", "&Close");
    buttons->addWidget(close);
    connect(printButton, &QPushButton::clicked, this, &TformDepositDetail::printGrid);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    outer->addLayout(buttons);
    // These lines repeat the two top labels so printGrid can print them above the grid.
    m_lines << QStringLiteral("Deposit Date: ") + (d ? formatMdy(d->date) : QString())
            << QStringLiteral("Deposit Amount: ") + formatNumber(u"#,##0.00", amount);
    resize(1040, 360);
}

// Needs the print-grid permission. The preview is built from the grid's model and the header
// lines, deletes itself on close, and is returned, or nullptr when refused.
QWidget* TformDepositDetail::printGrid()
{
    if (!m_session.allowed(PermissionItems::PrintGrid))
        return nullptr;
    auto* preview = new TformReportPreview(GridReport::document(m_session, windowTitle(), *m_grid->model(), m_lines),
                                           m_session.boxes(), m_session.settings());
    preview->setObjectName(QStringLiteral("TformDepositDetailGrid"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

// Both the title bar close and reject() (the Close button and Escape) go through canClose, so no
// path closes the window without asking about pending entries.
void TformPaymentApplication::closeEvent(QCloseEvent* event)
{
    if (m_app.canClose())
        event->accept();
    else
        event->ignore();
}

void TformPaymentApplication::reject()
{
    if (m_app.canClose())
        QDialog::reject();
}

// ---- TformDepositList

TformDepositList::TformDepositList(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_list(std::make_unique<DepositList>(session.connection(), session.boxes()))
{
    setObjectName(QStringLiteral("TformDepositList"));
    setWindowTitle(QStringLiteral("Deposit List"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Deposit Date:"), this));
    // The date starts at the session's program date, and refresh() puts that date back whenever
    // the field cannot be read.
    m_date = new QLineEdit(formatMdy(session.programDate()), this);
    m_date->setObjectName(QStringLiteral("edDepositDate"));
    m_date->setMaximumWidth(100);
    top->addWidget(m_date);
    m_showAll = new QCheckBox(QStringLiteral("Show All Deposits"), this);
    m_showAll->setObjectName(QStringLiteral("ckShowAll"));
    m_unappliedOnly = new QCheckBox(QStringLiteral("Show Unapplied Only"), this);
    m_unappliedOnly->setObjectName(QStringLiteral("ckShowUnappliedOnly"));
    top->addWidget(m_showAll);
    top->addWidget(m_unappliedOnly);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Sort By:"), this));
    m_sort = new QComboBox(this);
    m_sort->setObjectName(QStringLiteral("cmbSortBy"));
    for (const DepositList::SortOrder& o : DepositList::sortOrders())
        m_sort->addItem(o.caption);
    top->addWidget(m_sort);
    outer->addLayout(top);

    // The model reads the list's cursor, and DepositRowDelegate paints each row from the Payment
    // Amount and Unapplied columns.
    m_model = new ListModel(m_list->cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(QStringLiteral("grdDeposits"));
    m_grid->setItemDelegate(new DepositRowDelegate(m_grid));
    outer->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    auto* newButton = button(this, "btnNew", "&New");
    m_edit = button(this, "btnEdit", "&Edit");
    m_delete = button(this, "btnDelete", "&Delete");
    m_apply = button(this, "btnApply", "&Apply");
    auto* print = button(this, "btnPrint", "&Print");
    auto* exportButton = button(this, "btnExport", "E&xport");
    m_detail = button(this, "btnDetail", "Detail...");
    auto* close = button(this, "btnClose", "&Close");
    for (QPushButton* b : {newButton, m_edit, m_delete, m_apply, print, exportButton, m_detail})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(newButton, &QPushButton::clicked, this, &TformDepositList::newDeposit);
    connect(m_edit, &QPushButton::clicked, this, &TformDepositList::editDeposit);
    connect(m_delete, &QPushButton::clicked, this, &TformDepositList::deleteDeposit);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyDeposit(); });
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_detail, &QPushButton::clicked, this, [this] { showDetail(); });
    // In the workspace the list sits in a sub-window: Close closes that.
    connect(close, &QPushButton::clicked, this, [this] {
        if (QWidget* w = parentWidget())
            w->close();
        else
            QWidget::close();
    });
    // F8 and F9 do the same as New and Edit, including their permission checks.
    new QShortcut(QKeySequence(Qt::Key_F8), this, [this] { newDeposit(); });
    new QShortcut(QKeySequence(Qt::Key_F9), this, [this] { editDeposit(); });
    connect(m_date, &QLineEdit::editingFinished, this, &TformDepositList::refresh);
    connect(m_showAll, &QCheckBox::toggled, this, &TformDepositList::refresh);
    connect(m_unappliedOnly, &QCheckBox::toggled, this, &TformDepositList::refresh);
    connect(m_sort, &QComboBox::currentTextChanged, this, &TformDepositList::refresh);
    connect(m_grid, &ListGrid::currentKeyChanged, this, &TformDepositList::updateButtons);
    connect(m_grid, &QTableView::doubleClicked, this, &TformDepositList::editDeposit);
    // The saved column layout is restored here and written back in the destructor.
    m_grid->restoreLayout(session.settings());
    resize(900, 480);
    refresh();
}

TformDepositList::~TformDepositList() { m_grid->saveLayout(m_session.settings()); }

// Keeps the current deposit's key and applies every filter before the cursor is repositioned.
// seek(QString()) goes back to the start, then goToKey tries to return to the previous deposit. An
// unreadable or empty date puts the program date back in the field, while setDate receives a null
// date along with the program date.
void TformDepositList::refresh()
{
    const QString keep = m_grid->currentKey();
    const std::optional<QDate> d = parseMdy(m_date->text());
    if (!d || d->isNull())
        m_date->setText(formatMdy(m_session.programDate()));
    m_list->setSortOrder(m_sort->currentText());
    m_list->setShowAll(m_showAll->isChecked());
    m_list->setUnappliedOnly(m_unappliedOnly->isChecked());
    m_list->setDate(d.value_or(QDate()), m_session.programDate());
    m_grid->seek(QString());
    if (!keep.isEmpty())
        m_grid->goToKey(keep);
    updateButtons();
}

std::int64_t TformDepositList::currentEntry() const { return m_grid->currentKey().toLongLong(); }

// With no current row the key is empty and converts to 0. Apply needs a deposit that can be read
// and that canApply accepts; Detail depends on hasDetail; Edit and Delete need only a positive
// entry.
void TformDepositList::updateButtons()
{
    const std::int64_t entry = currentEntry();
    const auto d = entry ? PaymentApplication::Deposit::read(m_session, entry) : std::nullopt;
    m_apply->setEnabled(d && DepositList::canApply(entry, d->payorType));
    m_detail->setEnabled(m_list->hasDetail(entry));
    m_edit->setEnabled(entry > 0);
    m_delete->setEnabled(entry > 0);
}

// After a new deposit is saved, the list is refreshed and then moved to the new entry number,
// replacing the key refresh() restored.
void TformDepositList::newDeposit()
{
    if (!m_session.allowed(PermissionItems::NewDeposit))
        return;
    TformDepositEntry dialog(m_session, 0, this);
    if (dialog.exec() == QDialog::Accepted) {
        refresh();
        m_grid->goToKey(QString::number(dialog.logic().entryNumber()));
    }
}

void TformDepositList::editDeposit()
{
    const std::int64_t entry = currentEntry();
    if (entry <= 0 || !m_session.allowed(PermissionItems::EditDeposit))
        return;
    TformDepositEntry dialog(m_session, entry, this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void TformDepositList::deleteDeposit()
{
    const std::int64_t entry = currentEntry();
    if (entry <= 0 || !m_session.allowed(PermissionItems::DeleteDeposit))
        return;
    // The list is refreshed only when remove reports that the deposit was removed.
    if (DepositEntry::remove(m_session, entry))
        refresh();
}

// Checks the permission, refuses a second application window with OneWindowText, and checks
// canApply again on a fresh read of the deposit. The window deletes itself on close, refreshes the
// list when it finishes so unapplied amounts update, and is returned, or nullptr when refused.
TformPaymentApplication* TformDepositList::applyDeposit()
{
    const std::int64_t entry = currentEntry();
    if (entry <= 0 || !m_session.allowed(PermissionItems::ApplyDeposit))
        return nullptr;
    if (PaymentApplication::isOpen()) {
        m_session.boxes().warning(PaymentApplication::OneWindowText);
        return nullptr;
    }
    const auto d = PaymentApplication::Deposit::read(m_session, entry);
    if (!d || !DepositList::canApply(entry, d->payorType))
        return nullptr;
    auto* w = new TformPaymentApplication(m_session, *d, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &QDialog::finished, this, &TformDepositList::refresh);
    w->open();
    return w;
}

TformDepositDetail* TformDepositList::showDetail()
{
    const std::int64_t entry = currentEntry();
    if (entry <= 0 || !m_list->hasDetail(entry))
        return nullptr;
    auto* w = new TformDepositDetail(m_session, entry, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->open();
    return w;
}

// Builds the report criteria from the list's current settings: one date unless all deposits are
// shown, the unapplied filter, and the index of the sort order whose caption matches. When no
// caption matches, the index keeps its default.
Report::Document TformDepositList::listDocument() const
{
    DepositListReport::Criteria k;
    if (!m_list->showAll())
        k.from = k.to = m_list->date();
    k.unappliedOnly = m_list->unappliedOnly();
    for (const DepositList::SortOrder& o : DepositList::sortOrders())
        if (o.caption == m_list->sortOrder())
            k.index = o.index;
    return DepositListReport(m_session, k).document();
}

// With an open-window hook, as registration installs, the preview goes to the workspace; without
// one it is shown on its own and deletes itself on close. A DataError while building the report is
// shown and yields nullptr.
QWidget* TformDepositList::print()
{
    if (!m_session.allowed(PermissionItems::PrintDeposit))
        return nullptr;
    try {
        auto* preview = new TformReportPreview(listDocument(), m_session.boxes(), m_session.settings());
        preview->setObjectName(QStringLiteral("TformDepositListReport"));
        if (m_openWindow) {
            m_openWindow(preview);
        } else {
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
        }
        return preview;
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return nullptr;
    }
}

// A given path skips the file dialog; an empty path after the dialog means the user cancelled. The
// same document as the printed list is written, under the same permission, and a writer error or
// DataError is shown and yields false.
bool TformDepositList::exportCsv(const QString& given)
{
    if (!m_session.allowed(PermissionItems::PrintDeposit))
        return false;
    QString path = given;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Deposits"), QStringLiteral("deposits.csv"),
                                            QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return false;
    try {
        QString error;
        if (!CsvWriter::save(listDocument(), path, &error)) {
            m_session.boxes().error(error);
            return false;
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return false;
    }
    return true;
}

// ---- registration

void registerDepositWindows()
{
    // Without a practice open, the factory returns nullptr. Otherwise the list's print previews
    // are handed to the main form as workspace windows.
    WorkspaceWindows::add(QStringLiteral("EnterDeposits"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        auto* list = new TformDepositList(context.session);
        TMainForm* main = &context.main;
        list->setOpenWindow([main](QWidget* w) { main->addWindow(w); });
        return list;
    });
}
