/*
 * Holds one deposit record being entered or edited, checks each field as it is set, and writes the
 * record to the deposit table. The constructor starts a new record with defaults, and load
 * replaces it with a stored one. Each setter that refuses its input returns a Refusal naming the
 * field. Choosing the payor type, payment method or carrier fills in default codes. save checks
 * the payor and the codes, then, in one transaction, posts the record, keeps the unapplied amount
 * in step with the payment and refreshes the patients' last payments; remove deletes a deposit and
 * unlinks what was drawn from it.
 */
#include "DepositEntry.h"

#include "Clock.h"
#include "Connection.h"
#include "Dates.h"
#include "DepositService.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

namespace {

const QString EntryNumber = QStringLiteral("Entry Number");
const QString PaymentAmount = QStringLiteral("Payment Amount");
const QString Unapplied = QStringLiteral("Unapplied Amount");

// The stored amount is at most 14 characters of digits and one point, as the field takes it.
constexpr int AmountWidth = 14;

// Opens the deposit table on its entry number index with exact matching, so save and remove can
// find one deposit by its entry number.
void openDeposits(TcpTable& t)
{
    t.setTableName(QStringLiteral("KVDEP"));
    t.setIndexName(QStringLiteral("IDXENTRYNUMBER"));
    t.setExactMatch(true);
    t.open();
}

// Matches codes without regard to case by upper-casing both sides. A blank code, or a table the
// database lacks, gives nullopt without running a query.
std::optional<RowData> findByCode(Connection& c, const QString& table, const QString& code)
{
    if (code.trimmed().isEmpty() || !c.hasTable(table))
        return std::nullopt;
    return RowQueries::selectOne(c, QStringLiteral("SELECT * FROM %1 WHERE UPPER([Code]) = ?").arg(table),
                                 {code.trimmed().toUpper()});
}

QString badAmountText(const QString& text)
{
    return QStringLiteral("\"%1\" is not a valid amount.  Enter a number such as 125.00.").arg(text.trimmed());
}

} // namespace

DepositEntry::DepositEntry(Session& session) : m_s(session) { startNew(); }

// Maps each field to its column name in the record and the table; None maps to an empty name.
QString DepositEntry::column(Field f)
{
    switch (f) {
    case Field::None: return {};
    case Field::DepositDate: return QStringLiteral("Deposit Date");
    case Field::PayorType: return QStringLiteral("Payor Type");
    case Field::PaymentMethod: return QStringLiteral("Payment Method");
    case Field::PaymentAmount: return PaymentAmount;
    case Field::ChartNumber: return QStringLiteral("Chart Number");
    case Field::InsuranceCode: return QStringLiteral("Insurance Code");
    case Field::AttorneyCode: return QStringLiteral("Attorney Code");
    case Field::PaymentCode: return QStringLiteral("Payment Code");
    case Field::AdjustmentCode: return QStringLiteral("Adjustment Code");
    case Field::WithholdCode: return QStringLiteral("Withhold Code");
    case Field::DeductibleCode: return QStringLiteral("Deductible Code");
    case Field::TakeBackCode: return QStringLiteral("Take Back Code");
    case Field::CopaymentCode: return QStringLiteral("Copayment_Code");
    }
    return {};
}

// Resets to an unsaved deposit on the program date, from insurance, paid by check, deposit code A,
// with zero amounts and blank codes and names. The stored payment is zeroed because nothing is on
// file yet.
void DepositEntry::startNew()
{
    m_entry = 0;
    m_storedPayment = Currency();
    m_rec = RowData();
    m_rec.set(QStringLiteral("Deposit Date"), m_s.programDate());
    m_rec.set(QStringLiteral("Payor Type"), Insurance);
    m_rec.set(QStringLiteral("Payment Method"), Check);
    m_rec.set(QStringLiteral("Deposit Code"), QStringLiteral("A"));
    m_rec.set(QStringLiteral("Copay"), false);
    m_rec.set(PaymentAmount, Currency());
    m_rec.set(Unapplied, Currency());
    m_rec.set(QStringLiteral("User Code"), m_s.userCode());
    m_rec.set(QStringLiteral("Date Created"), m_s.clock().today());
    for (Field f : {Field::ChartNumber, Field::InsuranceCode, Field::AttorneyCode, Field::PaymentCode, Field::AdjustmentCode,
                    Field::WithholdCode, Field::DeductibleCode, Field::TakeBackCode, Field::CopaymentCode})
        m_rec.set(column(f), QString());
    for (const char* text : {"Description", "Check Number", "Payor Name"})
        m_rec.set(QString::fromLatin1(text), QString());
}

// On a miss the current record and entry are left unchanged. m_storedPayment keeps the amount on
// file, so save can move the unapplied amount by the change alone.
bool DepositEntry::load(std::int64_t entryNumber)
{
    const auto row = RowQueries::selectOne(m_s.connection(), QStringLiteral("SELECT * FROM KVDEP WHERE [Entry Number] = ?"),
                                           {entryNumber});
    if (!row)
        return false;
    m_rec = *row;
    m_entry = entryNumber;
    m_storedPayment = m_rec.money(PaymentAmount);
    return true;
}

QString DepositEntry::caption() const
{
    return isNew() ? QStringLiteral("Deposit: (new)") : QStringLiteral("Deposit: ") + m_rec.text(QStringLiteral("Payor Name"));
}

std::optional<DepositEntry::Refusal> DepositEntry::setDepositDate(const QString& text)
{
    const std::optional<QDate> d = parseMdy(text);
    // Text that does not parse and a parsed null date are both refused.
    if (!d || d->isNull())
        return Refusal{QStringLiteral("\"%1\" is not a valid date.  Enter the date as mm/dd/yyyy.").arg(text.trimmed()),
                       Field::DepositDate};
    m_rec.set(QStringLiteral("Deposit Date"), *d);
    return std::nullopt;
}

std::optional<DepositEntry::Refusal> DepositEntry::setPaymentAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() > AmountWidth)
        return Refusal{QStringLiteral("The payment amount can have at most 14 characters."), Field::PaymentAmount};
    // Digits and at most one point: a sign, letters or grouping are not what the field takes.
    int points = 0;
    // Any character other than a digit or point pushes the count past one, so "-5", "1,250.00" and
    // "12.5.0" are all refused below. Blank text is taken as zero.
    for (QChar ch : t) {
        if (ch == u'.')
            ++points;
        else if (!ch.isDigit())
            points = 2;
    }
    const std::optional<Currency> amount = t.isEmpty() ? std::optional<Currency>(Currency()) : Currency::parse(t);
    if (points > 1 || !amount)
        return Refusal{badAmountText(text), Field::PaymentAmount};
    const Currency now = roundMoney(*amount);
    const Currency before = m_rec.money(PaymentAmount);
    m_rec.set(PaymentAmount, now);
    // A new deposit's unapplied amount equals its payment; an edited one moves by the change. For
    // example, 100.00 with 30.00 unapplied, raised to 120.00, leaves 50.00. The unapplied amount
    // of a capitation deposit is never touched here.
    if (isNew()) {
        if (m_rec.text(QStringLiteral("Payor Type")) != Capitation)
            m_rec.set(Unapplied, now);
    } else if (m_rec.text(QStringLiteral("Payor Type")) != Capitation) {
        m_rec.set(Unapplied, roundMoney(m_rec.money(Unapplied) + (now - before)));
    }
    return std::nullopt;
}

// The description is cut to 30 characters without trimming; the check number is trimmed and then
// cut to 15.
void DepositEntry::setDescription(const QString& text) { m_rec.set(QStringLiteral("Description"), text.left(30)); }
void DepositEntry::setCheckNumber(const QString& text) { m_rec.set(QStringLiteral("Check Number"), text.trimmed().left(15)); }

void DepositEntry::setDepositCode(const QString& code)
{
    // Only the first character is kept, upper-cased; blank input falls back to A.
    const QString c = code.trimmed().toUpper().left(1);
    m_rec.set(QStringLiteral("Deposit Code"), c.isEmpty() ? QStringLiteral("A") : c);
}

void DepositEntry::setPayorType(const QString& type)
{
    // Setting the same type again does nothing, so codes the user changed are not overwritten by
    // defaults.
    if (m_rec.text(QStringLiteral("Payor Type")) == type)
        return;
    m_rec.set(QStringLiteral("Payor Type"), type);
    // Patient and attorney deposits take the practice defaults for the payment method. Any other
    // type takes the defaults of the entered carrier, when that carrier is found.
    if (type == Patient || type == Attorney)
        fillPatientDefaults();
    else if (const auto carrier = findByCode(m_s.connection(), QStringLiteral("KVINS"), m_rec.text(column(Field::InsuranceCode))))
        fillCarrierDefaults(*carrier);
}

void DepositEntry::setPaymentMethod(const QString& method)
{
    if (m_rec.text(QStringLiteral("Payment Method")) == method)
        return;
    m_rec.set(QStringLiteral("Payment Method"), method);
    const QString type = m_rec.text(QStringLiteral("Payor Type"));
    // Only patient and attorney deposits take their defaults from the method; carrier defaults do
    // not depend on it.
    if (type == Patient || type == Attorney)
        fillPatientDefaults();
}

// The payment and copayment codes follow the payment method, and the adjustment code comes from
// the patient write-off option for every one of the three methods.
void DepositEntry::fillPatientDefaults()
{
    const PracticeOptions& o = m_s.options();
    const QString method = m_rec.text(QStringLiteral("Payment Method"));
    QString payment, copay;
    if (method == Check) {
        payment = o.text(QStringLiteral("Default Check Paymnt Code"));
        copay = o.text(QStringLiteral("Check_Copayment_Code"));
    } else if (method == Cash) {
        payment = o.text(QStringLiteral("Default Cash Payment Code"));
        copay = o.text(QStringLiteral("Cash_Copayment_Code"));
    } else if (method == CreditCard) {
        payment = o.text(QStringLiteral("Credit Card Payment Code"));
        copay = o.text(QStringLiteral("Credit_Card_Copayment_Code"));
    } else {
        return;   // Electronic has no practice defaults: the codes stay as chosen
    }
    m_rec.set(column(Field::PaymentCode), payment);
    m_rec.set(column(Field::CopaymentCode), copay);
    m_rec.set(column(Field::AdjustmentCode), o.text(QStringLiteral("Patient Write Off Code")));
}

void DepositEntry::fillCarrierDefaults(const RowData& carrier)
{
    // Every code except the copayment is overwritten, and left blank when the carrier has no
    // default.
    m_rec.set(column(Field::PaymentCode), carrier.text(QStringLiteral("Default Payment Code")).trimmed());
    m_rec.set(column(Field::AdjustmentCode), carrier.text(QStringLiteral("Default Write Off Code")).trimmed());
    m_rec.set(column(Field::WithholdCode), carrier.text(QStringLiteral("Default Withhold Code")).trimmed());
    m_rec.set(column(Field::DeductibleCode), carrier.text(QStringLiteral("Default Deductible Code")).trimmed());
    m_rec.set(column(Field::TakeBackCode), carrier.text(QStringLiteral("Default Take Back Code")).trimmed());
}

std::optional<DepositEntry::Refusal> DepositEntry::setChart(const QString& chart)
{
    const QString c = chart.trimmed().toUpper();
    // A blank chart is accepted and clears the field; save refuses it later when the payor is a
    // patient.
    if (!c.isEmpty() && !TransactionLookup::findPatient(m_s.connection(), c))
        return Refusal{QStringLiteral("Chart number %1 does not exist.").arg(c), Field::ChartNumber};
    m_rec.set(column(Field::ChartNumber), c);
    return std::nullopt;
}

std::optional<DepositEntry::Refusal> DepositEntry::setCarrier(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty()) {
        m_rec.set(column(Field::InsuranceCode), QString());
        return std::nullopt;
    }
    const auto carrier = findByCode(m_s.connection(), QStringLiteral("KVINS"), c);
    if (!carrier)
        return Refusal{QStringLiteral("Insurance carrier %1 does not exist.").arg(c), Field::InsuranceCode};
    if (carrier->flag(QStringLiteral("Inactive")))
        return Refusal{InactiveCarrierText, Field::InsuranceCode};
    // The comparison is made before the new code is stored, ignoring case and surrounding spaces.
    const bool changed = m_rec.text(column(Field::InsuranceCode)).trimmed().toUpper() != c;
    m_rec.set(column(Field::InsuranceCode), c);
    // A new deposit takes the carrier's defaults at once. An edited one asks first, and only when
    // the carrier changed and the carrier's default payment code differs from the current one;
    // only a Yes replaces the codes.
    if (isNew()) {
        fillCarrierDefaults(*carrier);
    } else if (changed
               && carrier->text(QStringLiteral("Default Payment Code")).trimmed().toUpper()
                      != m_rec.text(column(Field::PaymentCode)).trimmed().toUpper()
               && m_s.boxes().askYesNo(DefaultCodesQuestion) == MessageBoxes::Yes) {
        fillCarrierDefaults(*carrier);
    }
    return std::nullopt;
}

std::optional<DepositEntry::Refusal> DepositEntry::setAttorney(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (!c.isEmpty() && !findByCode(m_s.connection(), QStringLiteral("KVADD"), c))
        return Refusal{QStringLiteral("Attorney %1 does not exist.").arg(c), Field::AttorneyCode};
    m_rec.set(column(Field::AttorneyCode), c);
    return std::nullopt;
}

// The code is not checked here; save checks every code against the procedure codes on file.
void DepositEntry::setCode(Field field, const QString& code) { m_rec.set(column(field), code.trimmed().toUpper()); }

// Lists the types a payment code may have: insurance and capitation allow only I, each patient
// method allows its own three, and Electronic gives an empty list, which means any type.
QStringList DepositEntry::paymentCodeTypes(const QString& payorType, const QString& method)
{
    if (payorType == Insurance || payorType == Capitation)
        return {QStringLiteral("I")};
    if (method == Check)
        return {QStringLiteral("K"), QStringLiteral("N"), QStringLiteral("Q")};
    if (method == Cash)
        return {QStringLiteral("J"), QStringLiteral("M"), QStringLiteral("Q")};
    if (method == CreditCard)
        return {QStringLiteral("L"), QStringLiteral("O"), QStringLiteral("Q")};
    return {};   // Electronic: every payment type
}

// Gives the code types offered for each code field. An unknown payment method lets the copayment
// be J, K or L, and fields with no type list, such as the chart, give an empty list.
QStringList DepositEntry::codeTypes(Field field) const
{
    const QString payor = m_rec.text(QStringLiteral("Payor Type"));
    const QString method = m_rec.text(QStringLiteral("Payment Method"));
    const bool insurance = payor == Insurance || payor == Capitation;
    switch (field) {
    case Field::PaymentCode: return paymentCodeTypes(payor, method);
    case Field::AdjustmentCode: return {insurance ? QStringLiteral("T") : QStringLiteral("S")};
    case Field::TakeBackCode: return {QStringLiteral("V")};
    case Field::WithholdCode: return {QStringLiteral("U")};
    case Field::DeductibleCode: return {QStringLiteral("P")};
    case Field::CopaymentCode:
        if (method == Check)
            return {QStringLiteral("K")};
        if (method == Cash)
            return {QStringLiteral("J")};
        if (method == CreditCard)
            return {QStringLiteral("L")};
        return {QStringLiteral("J"), QStringLiteral("K"), QStringLiteral("L")};
    default: return {};
    }
}

// Checks the first letter of a code's type against the letters the method refuses, so a K type
// fits Check but not Cash. A blank type, or a method missing from the table, always fits.
bool DepositEntry::paymentTypeFits(const QString& method, const QString& type)
{
    static const QHash<QString, QString> refused = {
        {QStringLiteral("Check"), QStringLiteral("JLMO")},
        {QStringLiteral("Cash"), QStringLiteral("KLNO")},
        {QStringLiteral("Credit Card"), QStringLiteral("JKMN")},
    };
    const QString t = type.trimmed().toUpper();
    return t.isEmpty() || !refused.value(method).contains(t.at(0));
}

QString DepositEntry::payorName() const
{
    Connection& c = m_s.connection();
    const QString payor = m_rec.text(QStringLiteral("Payor Type"));
    if (payor == Patient) {
        const QString chart = m_rec.text(column(Field::ChartNumber)).trimmed();
        // The chart DELCHART gets no name, the same as an unknown chart.
        if (chart.compare(QStringLiteral("DELCHART"), Qt::CaseInsensitive) == 0)
            return {};
        const auto p = TransactionLookup::findPatient(c, chart);
        if (!p)
            return {};
        // Builds "Last, First M", trimmed as a whole and cut to 30 characters; a missing initial
        // leaves no trailing space.
        return QStringLiteral("%1, %2 %3")
            .arg(p->text(QStringLiteral("Last Name")), p->text(QStringLiteral("First Name")), p->text(QStringLiteral("Middle Initial")))
            .trimmed()
            .left(30);
    }
    // Any payor other than a patient or an attorney is named from the carrier.
    const bool attorney = payor == Attorney;
    const auto row = findByCode(c, attorney ? QStringLiteral("KVADD") : QStringLiteral("KVINS"),
                                m_rec.text(column(attorney ? Field::AttorneyCode : Field::InsuranceCode)));
    return row ? row->text(QStringLiteral("Name")).trimmed().left(30) : QString();
}

// Returns a refusal for the first code, in field order, that is not a procedure code on file;
// blank codes are skipped.
std::optional<DepositEntry::Refusal> DepositEntry::checkCodesOnFile() const
{
    for (Field f : {Field::PaymentCode, Field::AdjustmentCode, Field::WithholdCode, Field::DeductibleCode, Field::TakeBackCode,
                    Field::CopaymentCode}) {
        const QString code = m_rec.text(column(f)).trimmed();
        if (!code.isEmpty() && !TransactionLookup::findCode(m_s.connection(), code))
            return Refusal{QStringLiteral("Procedure code %1 does not exist.").arg(code), f};
    }
    return std::nullopt;
}

std::optional<DepositEntry::Refusal> DepositEntry::save()
{
    Connection& c = m_s.connection();
    const QString payor = m_rec.text(QStringLiteral("Payor Type"));
    const QString method = m_rec.text(QStringLiteral("Payment Method"));
    const QString paymentCode = m_rec.text(column(Field::PaymentCode)).trimmed();

    // The payment type test comes first. A code that is not on file passes here and is refused
    // later by checkCodesOnFile.
    if (!paymentCode.isEmpty()) {
        const auto code = TransactionLookup::findCode(c, paymentCode);
        if (code && !paymentTypeFits(method, code->text(QStringLiteral("Type"))))
            return Refusal{TypeMismatchText, Field::PaymentCode};
    }
    // Capitation is the only payor that may be saved without a payment code.
    if (paymentCode.isEmpty() && payor != Capitation)
        return Refusal{NeedPaymentCodeText, Field::PaymentCode};
    if (payor == Patient && m_rec.isBlank(column(Field::ChartNumber)))
        return Refusal{NeedChartText, Field::ChartNumber};
    if (payor == Attorney && m_rec.isBlank(column(Field::AttorneyCode)))
        return Refusal{NeedAttorneyText, Field::AttorneyCode};
    if ((payor == Insurance || payor == Capitation) && m_rec.isBlank(column(Field::InsuranceCode)))
        return Refusal{NeedCarrierText, Field::InsuranceCode};
    // The payor and the codes must be on file (typed, or on file once and removed since).
    if (payor == Patient) {
        // Running the setters again checks that the chart or attorney is still on file; they also
        // store the code upper-cased.
        if (auto r = setChart(m_rec.text(column(Field::ChartNumber))))
            return r;
    } else if (payor == Attorney) {
        if (auto r = setAttorney(m_rec.text(column(Field::AttorneyCode))))
            return r;
    } else if (!findByCode(c, QStringLiteral("KVINS"), m_rec.text(column(Field::InsuranceCode)))) {
        return Refusal{QStringLiteral("Insurance carrier %1 does not exist.").arg(m_rec.text(column(Field::InsuranceCode)).trimmed()),
                       Field::InsuranceCode};
    }
    if (auto r = checkCodesOnFile())
        return r;

    // The saving user and the payor name as it reads now are written with the record.
    m_rec.set(QStringLiteral("User Code"), m_s.userCode());
    m_rec.set(QStringLiteral("Payor Name"), payorName());

    // All table changes from here to the commit share one transaction.
    Transaction tx(c);
    TcpTable dep(c);
    openDeposits(dep);
    const Currency payment = m_rec.money(PaymentAmount);
    QString formerChart;   // the patient the deposit came from before this save
    if (isNew()) {
        if (payor != Capitation)
            m_rec.set(Unapplied, payment);
        dep.append();
    } else {
        if (!dep.findKey({m_entry}))
            return Refusal{QStringLiteral("The deposit is no longer on file."), Field::None};
        // Payment application may have drawn on the deposit since it was loaded: the change of the
        // payment moves what is on file now, so nothing applied meanwhile is lost.
        if (payor != Capitation) {
            // If the deposit was loaded at 100.00, is now 120.00, and other applications left
            // 10.00 unapplied on file, the record gets 30.00.
            const Currency onFile = dep.field(Unapplied).value().toCurrency();
            m_rec.set(Unapplied, roundMoney(onFile + (payment - m_storedPayment)));
        }
        // The former chart is kept only when the deposit was stored with a patient as payor.
        if (dep.field(QStringLiteral("Payor Type")).asString().trimmed() == Patient)
            formerChart = dep.field(QStringLiteral("Chart Number")).asString();
        dep.edit();
    }
    // Only columns the table has are written. The entry number is left to the table, and Date
    // Modified is never copied from the record.
    for (const QString& name : m_rec.columns()) {
        if (name == EntryNumber || name == u"Date Modified" || !dep.fieldExists(name))
            continue;
        dep.setValue(name, m_rec.value(name));
    }
    dep.post();
    // A new record's entry number is read back after the post.
    if (isNew())
        m_entry = dep.field(EntryNumber).asInteger();
    // The check number is handed on only after the post, once the entry number is known.
    Deposits::copyCheckNumber(c, m_entry, m_rec.text(QStringLiteral("Check Number")), 0, &m_s.boxes());
    // A patient's deposit is the patient's last payment from the day it is received.
    const QString chart = payor == Patient ? m_rec.text(column(Field::ChartNumber)) : QString();
    if (!chart.isEmpty())
        Deposits::refreshLastPatientPayment(c, chart);
    // When the chart changed, the former patient's last payment is refreshed too; a change only in
    // case or spaces does not count.
    if (!formerChart.trimmed().isEmpty() && formerChart.trimmed().toUpper() != chart.trimmed().toUpper())
        Deposits::refreshLastPatientPayment(c, formerChart);
    tx.commit();
    // The saved amount becomes the base for the next save's unapplied change, and from now on the
    // record carries its entry number.
    m_storedPayment = payment;
    m_rec.set(EntryNumber, m_entry);
    return std::nullopt;
}

// Asks first, and returns false on No or when the deposit is no longer on file.
bool DepositEntry::remove(Session& s, std::int64_t entryNumber)
{
    if (s.boxes().askYesNo(DeleteQuestion) != MessageBoxes::Yes)
        return false;
    Connection& c = s.connection();
    Transaction tx(c);
    TcpTable dep(c);
    openDeposits(dep);
    if (!dep.findKey({entryNumber}))
        return false;
    const QString chart = dep.field(QStringLiteral("Payor Type")).asString().trimmed() == Patient
                              ? dep.field(QStringLiteral("Chart Number")).asString()
                              : QString();
    dep.remove();
    if (!chart.trimmed().isEmpty())
        Deposits::refreshLastPatientPayment(c, chart);
    // Transactions and applications drawn from the deposit are kept but unlinked by setting their
    // Deposit ID to 0, in the same transaction as the delete.
    TcpQuery::exec(c, QStringLiteral("UPDATE KVTRN SET [Deposit ID] = 0 WHERE [Deposit ID] = ?"), {entryNumber});
    TcpQuery::exec(c, QStringLiteral("UPDATE KVPAX SET [Deposit ID] = 0 WHERE [Deposit ID] = ?"), {entryNumber});
    tx.commit();
    return true;
}
