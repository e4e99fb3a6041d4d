/*
 * Builds the claim editing dialog: a header of read-only claim facts, three carrier pages, a
 * transactions page and a comment page, all bound to the ClaimEdit held by value in m_edit.
 * Widgets push each change into m_edit as it happens (combo activation, radio click, editing
 * finished, text change), and loadPayer and loadTransactions copy m_edit's state back into the
 * widgets. The constructor builds every page before it calls loadPayer for positions 1..3 and
 * loadTransactions, because those read the widget arrays that carrierPage fills. Save accepts only
 * when m_edit.save succeeds, and done calls m_edit.close on every way out of the dialog.
 */
#include "TformClaimEdit.h"

#include "ClaimBilling.h"
#include "ClaimNote.h"
#include "ClaimTransactionGrid.h"
#include "Clock.h"
#include "DataError.h"
#include "Dates.h"
#include "FormFields.h"
#include "PatientLedgerReport.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "TformAddTransactions.h"
#include "TformReportPreview.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An invalid date, such as a null QDate for a date never set, gives an empty string, so the field
// or label shows blank instead of a formatted value.
QString dateText(const QDate& d) { return d.isValid() ? formatMdy(d) : QString(); }

// The text can be selected and copied with the mouse but not edited.
QLabel* readOnly(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Indexed by status position: carrierPage takes one caption for each entry of
// ClaimEdit::statusCodes(p), so no position may have more codes than the eight captions here.
const char* const StatusCaptions[] = {"Hold", "Ready to send", "Sent", "Rejected", "Challenge", "Alert", "Done", "Pending"};

} // namespace

TformClaimEdit::TformClaimEdit(Session& session, ClaimEdit edit, QWidget* parent)
    : QDialog(parent), m_session(session), m_edit(std::move(edit))
{
    setObjectName(QStringLiteral("TformClaimEdit"));
    setWindowTitle(m_edit.caption());
    const RowData& r = m_edit.record();
    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->setSpacing(24);
    header->addWidget(readOnly(this, QStringLiteral("Claim Number: %1").arg(m_edit.number())));
    header->addWidget(readOnly(this, QStringLiteral("Chart: %1  %2").arg(m_edit.chart(), m_edit.patientName())));
    header->addWidget(readOnly(this, QStringLiteral("Case: %1").arg(r.integer(QStringLiteral("Case Number")))));
    header->addWidget(readOnly(this, QStringLiteral("Date Created: %1").arg(dateText(r.date(QStringLiteral("Date Created"))))));
    header->addStretch();
    outer->addLayout(header);

    pages = new QTabWidget(this);
    // Positions are 1-based; carrierPage fills index p - 1 of every widget array, and the tab
    // captions give Alt+1..3 mnemonics.
    for (int p = 1; p <= 3; ++p)
        pages->addTab(carrierPage(p), QStringLiteral("Carrier &%1").arg(p));

    auto* transactions = new QWidget(pages);
    auto* tl = new QVBoxLayout(transactions);
    grdTransactions = ClaimTransactionGrid::make(transactions, "grdTransactions");
    grdTransactions->setContextMenuPolicy(Qt::CustomContextMenu);
    tl->addWidget(grdTransactions, 1);
    auto* row = new QHBoxLayout;
    auto* menu = new QMenu(this);
    // Each of Add, Split and Remove becomes both a button and an action on the same context menu,
    // so both routes call the same slot.
    for (const auto& [name, caption, slot] : std::initializer_list<std::tuple<const char*, const char*, void (TformClaimEdit::*)()>>{
             {"btnAdd", "&Add", &TformClaimEdit::btnAddClick},
             {"btnSplit", "S&plit", &TformClaimEdit::btnSplitClick},
             {"btnRemove", "Re&move", &TformClaimEdit::btnRemoveClick}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), transactions);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        connect(menu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, slot);
    }
    // A table's context-menu point arrives in viewport coordinates, so it is mapped through the
    // viewport to open the menu under the cursor.
    connect(grdTransactions, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grdTransactions->viewport()->mapToGlobal(at)); });
    row->addStretch();
    tl->addLayout(row);
    pages->addTab(transactions, QStringLiteral("&Transactions"));

    memComment = new QPlainTextEdit(m_edit.comment(), pages);
    memComment->setObjectName(QStringLiteral("memComment"));
    // Every keystroke is copied into m_edit, so save sees the current comment without reading the
    // widget again.
    connect(memComment, &QPlainTextEdit::textChanged, this, [this] { m_edit.setComment(memComment->toPlainText()); });
    auto* ctrlT = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), memComment);
    // WidgetShortcut limits Ctrl+T to when the comment has focus.
    ctrlT->setContext(Qt::WidgetShortcut);
    connect(ctrlT, &QShortcut::activated, this, &TformClaimEdit::stamp);
    pages->addTab(memComment, QStringLiteral("C&omment"));
    outer->addWidget(pages, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(save, &QPushButton::clicked, this, &TformClaimEdit::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
    // F3 goes through btnSaveClick, so it commits typed dates and checks save exactly as the Save
    // button does.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, &TformClaimEdit::btnSaveClick);
    connect(new QShortcut(QKeySequence(Qt::Key_F7), this), &QShortcut::activated, this, &TformClaimEdit::showLedger);

    // Filled only now, after all three pages and the grid exist, since loadPayer and
    // loadTransactions use them.
    for (int p = 1; p <= 3; ++p)
        loadPayer(p);
    loadTransactions();
    resize(680, 460);
}

// Builds one carrier page for position p (1..3) and stores its widgets at index p - 1.
QWidget* TformClaimEdit::carrierPage(int p)
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    const int i = p - 1;
    lucCarrier[i] = new QComboBox(page);
    lucCarrier[i]->setObjectName(QStringLiteral("lucCarrier%1").arg(p));
    // The blank first item, whose data is an empty code, stands for no carrier and is where
    // loadPayer falls back when the stored code is not in the list.
    lucCarrier[i]->addItem(QString(), QString());
    // The code is left-aligned in five characters before the name, type and receiver; for code
    // "AB" the text starts "AB   " followed by two more spaces. The item data is the bare code
    // that setCarrier receives.
    for (const RowData& c : m_edit.carrierChoices())
        lucCarrier[i]->addItem(QStringLiteral("%1  %2  %3  %4")
                                   .arg(c.text(QStringLiteral("Code")), -5)
                                   .arg(c.text(QStringLiteral("Name")), c.text(QStringLiteral("Type")), c.text(QStringLiteral("EMC Receiver"))),
                               c.text(QStringLiteral("Code")));
    form->addRow(QStringLiteral("Carrier:"), lucCarrier[i]);
    // activated fires only on a user's choice, not on setCurrentIndex, so loadPayer's updates are
    // not sent back into m_edit.
    connect(lucCarrier[i], &QComboBox::activated, this, [this, p](int index) {
        // An inactive carrier is refused and the field shows the carrier it had.
        if (!m_edit.setCarrier(p, lucCarrier[p - 1]->itemData(index).toString()))
            loadPayer(p);
    });
    lucReceiver[i] = new QComboBox(page);
    lucReceiver[i]->setObjectName(QStringLiteral("lucReceiver%1").arg(p));
    lucReceiver[i]->addItem(QString(), QString());
    for (const RowData& e : m_edit.receiverChoices())
        lucReceiver[i]->addItem(QStringLiteral("%1  %2").arg(e.text(QStringLiteral("Code")), -5).arg(e.text(QStringLiteral("Name"))),
                                e.text(QStringLiteral("Code")));
    form->addRow(QStringLiteral("EMC Receiver:"), lucReceiver[i]);
    connect(lucReceiver[i], &QComboBox::activated, this,
            [this, p](int index) { m_edit.setReceiver(p, lucReceiver[p - 1]->itemData(index).toString()); });

    auto* boxes = new QHBoxLayout;
    auto* statusBox = new QGroupBox(QStringLiteral(" Status "), page);
    QStringList captions;
    // One radio per status code of this position; a radio's id is the code's index in
    // statusCodes(p), which setStatus maps back to the code and loadPayer finds with indexOf.
    for (int s = 0; s < ClaimEdit::statusCodes(p).size(); ++s)
        captions << QString::fromLatin1(StatusCaptions[s]);
    rgStatus[i] = FormFields::radioColumn(this, statusBox, captions);
    rgStatus[i]->setObjectName(QStringLiteral("rgStatus%1").arg(p));
    // value(id) yields a default value for an id outside the list instead of failing.
    connect(rgStatus[i], &QButtonGroup::idClicked, this, [this, p](int id) { m_edit.setStatus(p, ClaimEdit::statusCodes(p).value(id)); });
    boxes->addWidget(statusBox);
    auto* methodBox = new QGroupBox(QStringLiteral(" Billing Method "), page);
    rgMethod[i] = FormFields::radioColumn(this, methodBox, {QStringLiteral("Paper"), QStringLiteral("Electronic")});
    rgMethod[i]->setObjectName(QStringLiteral("rgMethod%1").arg(p));
    // Id 1 is stored as "E" and any other id as "P"; loadPayer reverses this.
    connect(rgMethod[i], &QButtonGroup::idClicked, this,
            [this, p](int id) { m_edit.setMethod(p, id == 1 ? QStringLiteral("E") : QStringLiteral("P")); });
    auto* methodColumn = new QVBoxLayout;
    methodColumn->addWidget(methodBox);
    methodColumn->addStretch();
    boxes->addLayout(methodColumn);
    form->addRow(boxes);

    edBillingDate[i] = FormFields::lineEdit(page, "edBillingDate", 10);
    // The shared name given to lineEdit is replaced with one carrying the position, so the three
    // date fields can be told apart.
    edBillingDate[i]->setObjectName(QStringLiteral("edBillingDate%1").arg(p));
    edBillingDate[i]->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    edBillingDate[i]->setMaximumWidth(edBillingDate[i]->fontMetrics().horizontalAdvance(QStringLiteral("MM/DD/YYYY")) + 24);
    // editingFinished fires on Return or when focus leaves; btnSaveClick repeats the same step for
    // a date still being typed.
    connect(edBillingDate[i], &QLineEdit::editingFinished, this,
            [this, p] { m_edit.setBillingDate(p, FormFields::typedDate(edBillingDate[p - 1])); });
    form->addRow(QStringLiteral("Billing Date:"), edBillingDate[i]);
    const RowData& r = m_edit.record();
    // Batch number, submission count and initial billing date are read from the record once, when
    // the page is built; loadPayer does not refresh them.
    form->addRow(QStringLiteral("Batch Number:"), readOnly(page, QString::number(r.integer(QStringLiteral("Batch Number %1").arg(p)))));
    form->addRow(QStringLiteral("Submission Count:"), readOnly(page, QString::number(r.integer(ClaimBillingColumns::submissions(p)))));
    form->addRow(QStringLiteral("Initial Billing Date:"),
                 readOnly(page, dateText(r.date(QStringLiteral("Initial Billing Date %1").arg(p)))));
    // The frequency type is only on the Carrier 1 page, and every text change goes to m_edit.
    if (p == 1) {
        edFrequencyType = FormFields::lineEdit(page, "edFrequencyType", 1, true);
        edFrequencyType->setText(m_edit.frequencyType());
        edFrequencyType->setMaximumWidth(edFrequencyType->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 24);
        connect(edFrequencyType, &QLineEdit::textChanged, this, [this](const QString& t) { m_edit.setFrequencyType(t); });
        form->addRow(QStringLiteral("Frequency Type:"), edFrequencyType);
    }
    return page;
}

// Sets the position's widgets from m_edit.payer(p). findData with MatchFixedString matches codes
// regardless of case; a code not found gives -1, which std::max turns into 0, the blank item.
void TformClaimEdit::loadPayer(int p)
{
    const int i = p - 1;
    const ClaimEdit::Payer& payer = m_edit.payer(p);
    lucCarrier[i]->setCurrentIndex(std::max(0, lucCarrier[i]->findData(payer.carrier, Qt::UserRole, Qt::MatchFixedString)));
    lucReceiver[i]->setCurrentIndex(std::max(0, lucReceiver[i]->findData(payer.receiver, Qt::UserRole, Qt::MatchFixedString)));
    // A status not in this position's codes gives -1, button(-1) is null and this call checks no
    // status button.
    const int status = ClaimEdit::statusCodes(p).indexOf(payer.status);
    if (QAbstractButton* b = rgStatus[i]->button(status))
        b->setChecked(true);
    // A method other than "E" or "P" maps to id -1 and likewise checks no button.
    if (QAbstractButton* b = rgMethod[i]->button(payer.method == QStringLiteral("E") ? 1 : payer.method == QStringLiteral("P") ? 0 : -1))
        b->setChecked(true);
    edBillingDate[i]->setText(dateText(payer.billingDate));
}

void TformClaimEdit::loadTransactions() { ClaimTransactionGrid::fill(grdTransactions, m_edit.transactions(), true); }

void TformClaimEdit::btnSaveClick()
{
    // A date typed but not yet left counts.
    for (int p = 1; p <= 3; ++p)
        m_edit.setBillingDate(p, FormFields::typedDate(edBillingDate[p - 1]));
    // On a failed save the dialog stays open with every edit in place.
    if (m_edit.save())
        accept();
}

void TformClaimEdit::btnAddClick()
{
    // An empty result from addCandidates ends Add before any dialog opens.
    const auto candidates = m_edit.addCandidates();
    if (!candidates)
        return;
    std::optional<QList<std::int64_t>> chosen;
    // A set pickTransactions replaces the dialog; either way an empty optional means the user
    // cancelled and nothing is added.
    if (pickTransactions) {
        chosen = pickTransactions(*candidates);
    } else {
        TformAddTransactions dialog(m_edit, *candidates, this);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedEntries();
    }
    if (!chosen)
        return;
    m_edit.add(*chosen);
    // Add reloads only the grid; Split and Remove reload the payer pages as well.
    loadTransactions();
}

void TformClaimEdit::btnSplitClick()
{
    // Only a count above zero reloads the grid and all three payer pages; otherwise the widgets
    // are left as they are.
    if (m_edit.split(ClaimTransactionGrid::selected(grdTransactions), ClaimTransactionGrid::current(grdTransactions)) > 0) {
        loadTransactions();
        for (int p = 1; p <= 3; ++p)
            loadPayer(p);
    }
}

void TformClaimEdit::btnRemoveClick()
{
    // The same reload as Split, done only when remove returns true.
    if (m_edit.remove(ClaimTransactionGrid::selected(grdTransactions))) {
        loadTransactions();
        for (int p = 1; p <= 3; ++p)
            loadPayer(p);
    }
}

void TformClaimEdit::showLedger()
{
    // The ledger runs in its own modal window owned by this stack frame, so the window and the
    // preview parented to it go when the method returns.
    QDialog window(this);
    window.setObjectName(QStringLiteral("TformPatientLedger"));
    window.setWindowTitle(PatientLedgerReport::title() + QStringLiteral(" - ") + m_edit.chart());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    try {
        layout->addWidget(new TformReportPreview(PatientLedgerReport(m_session, m_edit.chart()).document(), m_session.boxes(),
                                                 m_session.settings(), &window));
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return;
    }
    window.resize(900, 640);
    window.exec();
}

// Inserts at the cursor a stamp built from the session clock's date and the user code.
void TformClaimEdit::stamp() { memComment->insertPlainText(ClaimNote::stamp(m_session.clock().today(), m_session.userCode())); }

// done runs for accept, reject and closing the window alike, so m_edit.close() runs on every exit,
// before the base class ends the dialog.
void TformClaimEdit::done(int result)
{
    m_edit.close();
    QDialog::done(result);
}
