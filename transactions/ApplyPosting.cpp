#include "ApplyPosting.h"

#include "Clock.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "PostingOptions.h"
#include "PostingRules.h"
#include "Session.h"
#include "TcpTable.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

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
        add(QStringLiteral("Insurance %1 Amount Paid").arg(n));
        after.set(QStringLiteral("Insurance %1 Paid").arg(n), r.complete);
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

Result post(Session& s, const Request& r)
{
    Result result;
    Connection& c = s.connection();
    const std::optional<RowData> code = TransactionLookup::findCode(c, r.code);
    if (!code) {
        s.boxes().warning(unknownCodeMessage(r.code.trimmed()));
        return result;
    }
    if (code->flag(QStringLiteral("Inactive"))
        && s.boxes().askYesNo(inactiveCodeQuestion(r.code.trimmed()), {}, MessageBoxes::No) != MessageBoxes::Yes)
        return result;
    const std::optional<RowData> charge = TransactionLookup::findTransaction(c, r.chargeEntry);
    if (!charge)
        return result;
    const RowData caseRow =
        TransactionLookup::findCase(c, charge->integer(QStringLiteral("Case Number"))).value_or(RowData());

    Transaction tx(c);
    const RowData line = newRow(s, r, *charge, *code, caseRow);
    const QString type = line.text(QStringLiteral("Transaction Type"));
    TcpTable trn(c);
    openTable(trn, QStringLiteral("KVTRN"), QStringLiteral("IDXENTRYNUMBER"));
    trn.append();
    line.writeTo(trn);
    trn.post();
    result.entry = trn.field(QStringLiteral("Entry Number")).asInteger();

    TcpTable pax(c);
    openTable(pax, QStringLiteral("KVPAX"), QStringLiteral("PRIMARY"));
    pax.append();
    pax.setValue(QStringLiteral("Payment Reference"), result.entry);
    pax.setValue(QStringLiteral("Charge Reference"), r.chargeEntry);
    pax.setValue(QStringLiteral("Who Paid"), isPayment(type) ? r.payer : QString());
    pax.setValue(QStringLiteral("Payment Amount"), r.amount);
    pax.setValue(QStringLiteral("Deposit ID"), r.depositId);
    pax.post();

    result.charge = chargeChanges(*charge, r, type);
    if (!trn.findKey({r.chargeEntry}))
        return {};   // the charge went away meanwhile: nothing of the posting is kept
    trn.edit();
    for (const char* column : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                               "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount",
                               "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Attorney Paid",
                               "Guarantor Paid", "Copayment_Amount_Paid", "Copayment_Paid"}) {
        const QString name = QString::fromLatin1(column);
        if (result.charge.has(name))
            trn.setValue(name, result.charge.value(name));
    }
    trn.post();

    if (const std::int64_t statement = result.charge.integer(QStringLiteral("Statement Number")))
        result.statement = StatementCompletion::check(c, statement, false, s.boxes(), s.clock().today());
    tx.commit();
    return result;
}

} // namespace ApplyPosting
