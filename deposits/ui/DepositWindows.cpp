#include "DepositWindows.h"

#include "DataError.h"
#include "Dates.h"
#include "DepositEntry.h"
#include "DepositList.h"
#include "Formats.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "Session.h"
#include "Settings.h"
#include "ShellSession.h"
#include "WorkspaceWindows.h"

#include <QCheckBox>
#include <optional>
#include <QCloseEvent>
#include <QComboBox>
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

namespace {

const QString NotBuiltText = QStringLiteral("Not built yet: %1.");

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
        const std::optional<Currency> left = Currency::parse(unapplied);
        const Currency paid = payment == u"EOB Only" ? Currency() : Currency::parse(payment).value_or(Currency::fromUnits(1));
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
    if (entryNumber > 0)
        m_entry->load(entryNumber);
    auto* form = new QFormLayout;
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
    m_checkLabel = new QLabel(QStringLiteral("Check Number:"), this);
    auto* check = new QLineEdit(this);
    check->setObjectName(QStringLiteral("edCheckNumber"));
    m_fields.insert(QStringLiteral("Check Number"), check);
    form->addRow(m_checkLabel, check);
    addField(QStringLiteral("Payment Amount"), QStringLiteral("Payment Amount:"));
    addField(QStringLiteral("Deposit Code"), QStringLiteral("Deposit Code:"));
    m_payorLabel = new QLabel(this);
    auto* payor = new QLineEdit(this);
    payor->setObjectName(QStringLiteral("edPayor"));
    m_fields.insert(QStringLiteral("Payor"), payor);
    form->addRow(m_payorLabel, payor);
    for (const auto& [column, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Payment Code", "Payment Code:"}, {"Adjustment Code", "Adjustment Code:"}, {"Deductible Code", "Deductible Code:"},
             {"Take Back Code", "Take Back Code:"}, {"Withhold Code", "Withhold Code:"}, {"Copayment_Code", "Copayment Code:"}})
        addField(QString::fromLatin1(column), QString::fromLatin1(caption));
    m_unapplied = new QLabel(this);
    m_unapplied->setObjectName(QStringLiteral("lblUnapplied"));
    form->addRow(QStringLiteral("Unapplied Amount:"), m_unapplied);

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
    show(m_entry->record());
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
        const QString payor = m_fields.value(QStringLiteral("Payor"))->text();
        const auto r = m_payorType->currentText() == DepositEntry::Patient ? m_entry->setChart(payor) : m_entry->setCarrier(payor);
        if (r)
            m_session.boxes().warning(r->message);
        else
            show(m_entry->record());
    });
    // The unapplied amount follows the payment as soon as the field is left.
    connect(m_fields.value(QStringLiteral("Payment Amount")), &QLineEdit::editingFinished, this, [this] {
        if (!m_entry->setPaymentAmount(m_fields.value(QStringLiteral("Payment Amount"))->text()))
            m_unapplied->setText(formatNumber(u"#,##0.00", m_entry->record().money(QStringLiteral("Unapplied Amount"))));
    });
}

// The fields outlive the logic while Qt takes the window apart: a field losing the focus then must
// not reach it.
TformDepositEntry::~TformDepositEntry()
{
    for (QLineEdit* f : std::as_const(m_fields))
        f->disconnect(this);
}

QLineEdit* TformDepositEntry::field(const QString& column) const { return m_fields.value(column); }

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
    payorChanged();
    m_unapplied->setText(formatNumber(u"#,##0.00", r.money(QStringLiteral("Unapplied Amount"))));
    m_unapplied->setVisible(!m_entry->isNew());
}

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

bool TformDepositEntry::save()
{
    using Field = DepositEntry::Field;
    DepositEntry& e = *m_entry;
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
    const QString payor = m_fields.value(QStringLiteral("Payor"))->text().trimmed().toUpper();
    if (payor != e.record().text(patient ? QStringLiteral("Chart Number") : QStringLiteral("Insurance Code")).trimmed()) {
        if (auto r = patient ? e.setChart(payor) : e.setCarrier(payor))
            return refuse(*r);
        // A carrier just chosen brings its default codes into the fields left empty.
        for (Field f : {Field::PaymentCode, Field::AdjustmentCode, Field::DeductibleCode, Field::TakeBackCode, Field::WithholdCode})
            if (QLineEdit* code = m_fields.value(DepositEntry::column(f)); code->text().trimmed().isEmpty())
                code->setText(e.record().text(DepositEntry::column(f)).trimmed());
    }
    for (Field f : {Field::PaymentCode, Field::AdjustmentCode, Field::DeductibleCode, Field::TakeBackCode, Field::WithholdCode,
                    Field::CopaymentCode})
        e.setCode(f, m_fields.value(DepositEntry::column(f))->text());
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

const struct {
    const char* title;
    Column column;
} AmountColumns[] = {
    {"Payment", Column::Payment},   {"Deductible", Column::Deductible}, {"Withhold", Column::Withhold},
    {"Allowed", Column::Allowed},   {"Adjustment", Column::Adjustment}, {"Take Back", Column::TakeBack},
    {"Co-pay", Column::Copay},
};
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
    titles << QStringLiteral("Complete");
    m_grid = new QTableWidget(0, int(titles.size()), this);
    m_grid->setObjectName(QStringLiteral("grdCharges"));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnWidth(c, c == 4 ? 115 : c == 0 ? 85 : 74);
    outer->addWidget(m_grid, 1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Unapplied Amount:"), this), 0, 0);
    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("lblRemaining"));
    bottom->addWidget(m_remaining, 0, 1);
    PaymentApplication::Choices& ch = m_app.choices();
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
        connect(box, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
        bottom->addWidget(box, col / 4, col % 4);
        ++col;
    }
    auto* notBuilt = new QLabel(NotBuiltText.arg(QStringLiteral("Write off Balance Now, Bill Remaining Insurances Now and Print "
                                                                "Statement Now only report after a save that they did nothing")),
                                this);
    notBuilt->setObjectName(QStringLiteral("lblNotBuilt"));
    notBuilt->setWordWrap(true);
    bottom->addWidget(notBuilt, 2, 0, 1, 4);
    outer->addLayout(bottom);

    auto* buttons = new QHBoxLayout;
    auto* saveButton = button(this, "btnSave", "Save Payments/Adjustments");
    auto* oldest = button(this, "btnApplyToOldest", "Apply To Oldest");
    auto* copay = button(this, "btnApplyToCopay", "Apply To Co-pay");
    auto* close = button(this, "btnClose", "Close");
    for (QPushButton* b : {saveButton, oldest, copay})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);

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
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_filling)
            return;
        if (column == m_grid->columnCount() - 1) {
            const auto charge = m_grid->item(row, 0)->data(Qt::UserRole).toLongLong();
            m_app.setComplete(charge, m_grid->item(row, column)->checkState() == Qt::Checked);
            refresh();
        } else if (column >= FixedColumns) {
            typeAmount(row, m_grid->horizontalHeaderItem(column)->text(), m_grid->item(row, column)->text());
        }
    });
    if (deposit.payorType == u"Patient" && !deposit.chart.isEmpty()) {
        m_chart->setText(deposit.chart);
        choosePatient(deposit.chart);
    }
    resize(1100, 520);
    refresh();
}

TformPaymentApplication::~TformPaymentApplication()
{
    m_chart->disconnect(this);
    m_grid->disconnect(this);
}

bool TformPaymentApplication::choosePatient(const QString& chart)
{
    const bool ok = m_app.choosePatient(chart);
    m_chart->setText(m_app.chart());
    refresh();
    return ok;
}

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
            if (column >= 2 && column != 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, column, item);
            return item;
        };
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
            put(FixedColumns + i, v.isZero() ? QString() : formatNumber(u"0.00", v), !rows[r].payer.isEmpty());
        }
        auto* complete = put(m_grid->columnCount() - 1, QString(), false);
        complete->setFlags((complete->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        complete->setCheckState(pending && pending->complete ? Qt::Checked : Qt::Unchecked);
    }
    const Currency left = m_app.remaining();
    m_remaining->setText(formatNumber(u"#,##0.00", left));
    // Red once more is applied than the deposit holds.
    m_remaining->setStyleSheet(left < Currency() ? QStringLiteral("color: red;") : QString());
    m_filling = false;
}

void TformPaymentApplication::save()
{
    m_app.save();
    refresh();
}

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
    auto* notBuilt = new QLabel(NotBuiltText.arg(QStringLiteral("Print, Export and Detail of the deposit list")), this);
    notBuilt->setObjectName(QStringLiteral("lblNotBuilt"));
    outer->addWidget(notBuilt);

    connect(newButton, &QPushButton::clicked, this, &TformDepositList::newDeposit);
    connect(m_edit, &QPushButton::clicked, this, &TformDepositList::editDeposit);
    connect(m_delete, &QPushButton::clicked, this, &TformDepositList::deleteDeposit);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyDeposit(); });
    for (QPushButton* b : {print, exportButton, m_detail})
        connect(b, &QPushButton::clicked, this, [this, b] {
            m_session.boxes().inform(NotBuiltText.arg(b->text().remove(u'&')));
        });
    // In the workspace the list sits in a sub-window: Close closes that.
    connect(close, &QPushButton::clicked, this, [this] {
        if (QWidget* w = parentWidget())
            w->close();
        else
            QWidget::close();
    });
    new QShortcut(QKeySequence(Qt::Key_F8), this, [this] { newDeposit(); });
    new QShortcut(QKeySequence(Qt::Key_F9), this, [this] { editDeposit(); });
    connect(m_date, &QLineEdit::editingFinished, this, &TformDepositList::refresh);
    connect(m_showAll, &QCheckBox::toggled, this, &TformDepositList::refresh);
    connect(m_unappliedOnly, &QCheckBox::toggled, this, &TformDepositList::refresh);
    connect(m_sort, &QComboBox::currentTextChanged, this, &TformDepositList::refresh);
    connect(m_grid, &ListGrid::currentKeyChanged, this, &TformDepositList::updateButtons);
    connect(m_grid, &QTableView::doubleClicked, this, &TformDepositList::editDeposit);
    m_grid->restoreLayout(session.settings());
    resize(900, 480);
    refresh();
}

TformDepositList::~TformDepositList() { m_grid->saveLayout(m_session.settings()); }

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

void TformDepositList::updateButtons()
{
    const std::int64_t entry = currentEntry();
    const auto d = entry ? PaymentApplication::Deposit::read(m_session, entry) : std::nullopt;
    m_apply->setEnabled(d && DepositList::canApply(entry, d->payorType));
    m_detail->setEnabled(m_list->hasDetail(entry));
    m_edit->setEnabled(entry > 0);
    m_delete->setEnabled(entry > 0);
}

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
    if (DepositEntry::remove(m_session, entry))
        refresh();
}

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

// ---- registration

void registerDepositWindows()
{
    WorkspaceWindows::add(QStringLiteral("EnterDeposits"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        return new TformDepositList(context.session);
    });
}
