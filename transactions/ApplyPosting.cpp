#include "ApplyPosting.h"

#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PostingOptions.h"
#include "PostingRules.h"
#include "Session.h"
#include "TcpTable.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

#include <QHash>

using namespace TransactionTypes;

namespace ApplyPosting {

namespace {

void openTable(TcpTable& t, const QString& table, const QString& index)
{
    t.setTableName(table);
    t.setIndexName(index);
    t.setExactMatch(true);
    t.open();
}

// The new row: what the charge, the code and the request give it, then the responsibility rule.
RowData newRow(Session& s, const Request& r, const RowData& charge, const RowData& code, const RowData& caseRow)
{
    RowData line;
    for (const char* column : {"Chart Number", "Case Number", "Attending Provider", "Facility", "Document Number"})
        line.set(QString::fromLatin1(column), charge.value(QString::fromLatin1(column)));
    line.set(QStringLiteral("Claim Number"), r.keepClaimNumber ? charge.integer(QStringLiteral("Claim Number")) : std::int64_t(0));
    line.set(QStringLiteral("Statement Number"), std::int64_t(0));
    line.set(QStringLiteral("Date From"), r.date);
    line.set(QStringLiteral("Date To"), r.date);
    QString type = code.text(QStringLiteral("Type")).trimmed();
    if (type.isEmpty())
        type = QStringLiteral("I");
    line.set(QStringLiteral("Transaction Type"), type);
    line.set(QStringLiteral("Procedure Code"), code.text(QStringLiteral("Code 1")));
    line.set(QStringLiteral("Procedure Description"), code.value(QStringLiteral("Description")));
    line.set(QStringLiteral("Insurance Category"), code.value(QStringLiteral("Insurance Category")));
    QString place = code.text(QStringLiteral("Default Place Service 1")).trimmed();
    if (place.isEmpty())
        place = PostingOptions::from(s.options()).defaultLocationCode;
    line.set(QStringLiteral("Place of Service"), place);
    line.set(QStringLiteral("Description"), r.description.isEmpty() ? QStringLiteral("Adjustment") : r.description);
    line.set(QStringLiteral("Units"), 1.0);
    line.set(QStringLiteral("Amount"), isDeductible(type) ? Currency() : r.amount);
    // The whole amount goes to this one charge.
    line.set(QStringLiteral("Unapplied Amount"), Currency());
    line.set(QStringLiteral("Who Paid"), r.payer);
    line.set(QStringLiteral("Deposit ID"), r.depositId);
    if (isPayment(type) && !r.checkNumber.trimmed().isEmpty())
        line.set(QStringLiteral("Check Number"), r.checkNumber.trimmed());
    line.set(QStringLiteral("Documentation Type"), r.documentationType.isEmpty() ? QStringLiteral("T") : r.documentationType);
    if (!r.documentation.isEmpty())
        line.set(QStringLiteral("Documentation"), r.documentation);
    line.set(QStringLiteral("User Code"), s.userCode());
    line.set(QStringLiteral("Date Created"), s.clock().today());
    Posting::ResponsibilityContext ctx{caseRow, &code, true};
    Posting::applyResponsibility(s.connection(), line, ctx);
    return line;
}

// The charge's amounts paid and flags after the posting, as payment application keeps them.
RowData chargeChanges(const RowData& charge, const Request& r, const QString& type)
{
    RowData after = charge;
    auto add = [&](const QString& column) { after.set(column, roundMoney(after.money(column) + r.amount)); };
    if (isDeductible(type)) {
        // A deductible records what the carrier left to the patient and pays nothing.
    } else if (!isPayment(type)) {
        add(QStringLiteral("Adjustment Amount"));
    } else if (const int n = Payers::carrierNumber(r.payer)) {
        static const QString amountPaid[] = {QStringLiteral("Insurance 1 Amount Paid"), QStringLiteral("Insurance 2 Amount Paid"),
                                             QStringLiteral("Insurance 3 Amount Paid")};
        static const QString paid[] = {QStringLiteral("Insurance 1 Paid"), QStringLiteral("Insurance 2 Paid"),
                                       QStringLiteral("Insurance 3 Paid")};
        add(amountPaid[n - 1]);
        after.set(paid[n - 1], r.complete);
    } else if (r.payer == Payers::Attorney) {
        add(QStringLiteral("Attorney Amount Paid"));
        after.set(QStringLiteral("Attorney Paid"), r.complete);
    } else if (r.payer == Payers::Guarantor) {
        add(QStringLiteral("Guarantor Amount Paid"));
        if (isCopayment(type) && after.flag(QStringLiteral("Copayment_Required"))) {
            add(QStringLiteral("Copayment_Amount_Paid"));
            after.set(QStringLiteral("Copayment_Paid"),
                      after.money(QStringLiteral("Copayment_Expected_Amount")) + after.money(QStringLiteral("Copayment_Amount_Paid"))
                          <= Currency());
        }
    }
    // A charge at a zero balance is settled by the guarantor; otherwise the guarantor still owes
    // exactly when responsible. A copay counts as paid once nothing is owed.
    const Currency balance = Posting::remainder(after);
    const bool copay = after.flag(QStringLiteral("Copayment_Required"));
    after.set(QStringLiteral("Guarantor Paid"), balance.isZero() || !after.flag(QStringLiteral("Guarantor Responsible")));
    if (copay && balance <= Currency())
        after.set(QStringLiteral("Copayment_Paid"), true);
    return after;
}

} // namespace

QString paymentDescription(const QString& checkNumber, const QString& payorName)
{
    const QString check = checkNumber.trimmed().left(15);
    return (check.isEmpty() ? QString() : QStringLiteral("#") + check + QStringLiteral(" ")) + payorName;
}

QString unknownCodeMessage(const QString& code)
{
    return QStringLiteral("Code \"") + code + QStringLiteral("\" cannot be found. No transaction can be saved");
}

QString inactiveCodeQuestion(const QString& code)
{
    return QStringLiteral("Procedure code ") + code + QStringLiteral(" is inactive.  ") + QStringLiteral("Do you wish to use it anyway?");
}

struct Poster::Tables {
    explicit Tables(Connection& c) : lines(c), charges(c), pax(c)
    {
        openTable(lines, QStringLiteral("KVTRN"), QStringLiteral("IDXENTRYNUMBER"));
        openTable(charges, QStringLiteral("KVTRN"), QStringLiteral("IDXENTRYNUMBER"));
        openTable(pax, QStringLiteral("KVPAX"), QStringLiteral("PRIMARY"));
        for (const char* column : {"Payment Reference", "Charge Reference", "Who Paid", "Payment Amount", "Deposit ID"})
            paxFields << pax.fieldIndex(QString::fromLatin1(column));
    }
    TcpTable lines;     // the new rows
    TcpTable charges;   // the charge, read and changed under its record lock
    TcpTable pax;
    QList<int> paxFields;   // the columns an application row is given, in the order post() sets them
    // The codes and cases of one run, read once: a run posts many lines with a few of each.
    QHash<QString, std::optional<RowData>> codes;
    QHash<std::int64_t, RowData> cases;
    // The charge as a row: its columns' names once, each posting copying its values in by position.
    RowData chargeShape;
    std::shared_ptr<Statement> chargeUpdate;
    QList<int> chargeColumns;   // the columns chargeUpdate sets, then Date Modified
    // KVTRN's column positions by name, found once (the table definition compares every name).
    QHash<QString, int> fields;
    int field(const QString& name)
    {
        auto it = fields.constFind(name);
        if (it == fields.constEnd())
            it = fields.insert(name, lines.def().fieldIndex(name));
        return *it;
    }
};

Poster::Poster(Session& session, Unit unit) : m_s(session), m_unit(unit) {}
Poster::~Poster() = default;

Result post(Session& s, const Request& r) { return Poster(s).post(r); }

Result Poster::post(const Request& r)
{
    Session& s = m_s;
    Result result;
    Connection& c = s.connection();
    if (!m_t)
        m_t = std::make_unique<Tables>(c);
    const QString codeKey = r.code.trimmed().toUpper();
    auto knownCode = m_t->codes.constFind(codeKey);
    if (knownCode == m_t->codes.constEnd())
        knownCode = m_t->codes.insert(codeKey, TransactionLookup::findCode(c, codeKey));
    const std::optional<RowData>& code = *knownCode;
    if (!code) {
        s.boxes().warning(unknownCodeMessage(r.code.trimmed()));
        return result;
    }
    if (code->flag(QStringLiteral("Inactive"))
        && s.boxes().askYesNo(inactiveCodeQuestion(r.code.trimmed()), {}, MessageBoxes::No) != MessageBoxes::Yes)
        return result;
    if (r.chargeEntry <= 0 || EntryNumbers::isTemporary(r.chargeEntry))
        return result;
    TcpTable& charges = m_t->charges;
    // A posting that failed midway left the charge in edit: its lock goes now.
    if (charges.state() != TcpTable::State::Browse)
        charges.cancel();
    // The second posting on a charge finds it current already.
    const int entryField = m_t->field(QStringLiteral("Entry Number"));
    const bool current = charges.hasRecord() && charges.field(entryField).asInteger() == r.chargeEntry;
    if (!current && !charges.findKey({r.chargeEntry}))
        return result;

    // A savepoint per posting costs more than the posting (the engine journals every page it
    // touches again); a caller whose whole transaction fails with a posting needs none.
    std::optional<Transaction> tx;
    if (m_unit == Unit::Own || c.transactionDepth() == 0)
        tx.emplace(c);
    // The charge is read once, under its record lock, and changed from what is stored now.
    charges.edit();
    if (m_t->chargeShape.isEmpty())
        m_t->chargeShape = RowData::fromTable(charges);
    RowData charge = m_t->chargeShape;
    for (int i = 0; i < charges.fieldCount(); ++i)
        charge.setAt(i, charges.field(i).value());
    const std::int64_t caseNumber = charge.integer(QStringLiteral("Case Number"));
    auto knownCase = m_t->cases.constFind(caseNumber);
    if (knownCase == m_t->cases.constEnd())
        knownCase = m_t->cases.insert(caseNumber, TransactionLookup::findCase(c, caseNumber).value_or(RowData()));
    const RowData line = newRow(s, r, charge, *code, *knownCase);
    const QString type = line.text(QStringLiteral("Transaction Type"));
    TcpTable& trn = m_t->lines;
    trn.append();
    const int dateModified = m_t->field(QStringLiteral("Date Modified"));
    const QStringList names = line.columns();
    for (int i = 0; i < names.size(); ++i) {
        const int f = m_t->field(names[i]);
        if (f >= 0 && f != entryField && f != dateModified)
            trn.field(f).setValue(line.valueAt(i));
    }
    trn.post();
    result.entry = trn.field(entryField).asInteger();

    TcpTable& pax = m_t->pax;
    pax.append();
    const QList<int>& pf = m_t->paxFields;
    pax.field(pf[0]).setValue(result.entry);
    pax.field(pf[1]).setValue(r.chargeEntry);
    pax.field(pf[2]).setValue(isPayment(type) ? r.payer : QString());
    pax.field(pf[3]).setValue(r.amount);
    pax.field(pf[4]).setValue(r.depositId);
    pax.post();

    result.charge = chargeChanges(charge, r, type);
    // The paid columns go through the table's conversions, then out in one statement prepared
    // once per run (the table would build its text again for every posting).
    if (!m_t->chargeUpdate) {
        QStringList sets;
        for (const char* column : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                                   "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount",
                                   "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Attorney Paid",
                                   "Guarantor Paid", "Copayment_Amount_Paid", "Copayment_Paid", "Date Modified"}) {
            const int f = m_t->field(QString::fromLatin1(column));
            if (f < 0)
                continue;
            m_t->chargeColumns << f;
            sets << QStringLiteral("[%1] = ?").arg(QString::fromLatin1(column));
        }
        m_t->chargeUpdate = c.shared(QStringLiteral("UPDATE KVTRN SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", "))));
    }
    const int dateModifiedField = m_t->field(QStringLiteral("Date Modified"));
    Statement& update = *m_t->chargeUpdate;
    update.reset();
    int p = 0;
    for (const int f : std::as_const(m_t->chargeColumns)) {
        if (f == dateModifiedField) {
            update.bind(p++, Value(c.stampNow()));
            continue;
        }
        charges.field(f).setValue(result.charge.valueAt(f));
        update.bind(p++, charges.field(f).value());
    }
    update.bind(p, Value(charges.bookmark()));
    update.next();
    const std::int64_t changed = update.affectedRows();
    update.reset();
    charges.cancel();   // lets the record lock go
    if (changed != 1)
        throw DataError(DataError::NotPositioned, QStringLiteral("The record of table KVTRN was deleted by another user."));

    if (const std::int64_t statement = result.charge.integer(QStringLiteral("Statement Number")))
        result.statement = StatementCompletion::check(c, statement, false, s.boxes(), s.clock().today());
    if (tx)
        tx->commit();
    return result;
}

} // namespace ApplyPosting
