/*
 * Fills an empty practice database with a synthetic history. It writes the reference tables first,
 * then households of patients. Each household's visits, claims, remittances, statements and
 * payments are posted in memory through the posting rules and then appended in bulk. generate
 * checks that the practice is empty and writes the reference data in one transaction. It then
 * makes households in batches of HouseholdsPerBatch; each Household runs makePeople, simulate and
 * write in that order. write maps temporary case, entry, claim, statement and deposit numbers to
 * the ones the database assigns. Appender turns each row into a prepared INSERT for its shape of
 * columns. Reference holds what every household reads, RuleLines caches lines the rules made, and
 * each household draws from its own stream of the seed.
 */
#include "SampleGenerator.h"

#include "Applications.h"
#include "Balances.h"
#include "BatchRun.h"
#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PatientDue.h"
#include "PostingOptions.h"
#include "PostingRules.h"
#include "RowData.h"
#include "SampleCatalog.h"
#include "SampleRandom.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <vector>

using namespace SampleCatalog;

namespace {

// Households are written in batches, one database transaction each, of the same size whatever the
// practice's: two batches are in memory at a time (one written, the next posted), so this is what
// bounds the generator's memory. Larger batches spare the local engine some copying of pages from
// its log into the database after each commit, but their rows are held until written.
constexpr int HouseholdsPerBatch = 100;
// The local engine's page cache during generation (KiB): room for the hot pages of the big tables'
// indexes, the same for every size so that memory stays flat as the practice grows.
constexpr int GenerationCacheKiB = 24576;

// Parts of the practice that draw their own streams of chance.
enum Stream : std::uint64_t { ReferenceStream = 1, HouseholdStreams = 1000 };

// Logic that would speak to the user has nobody to speak to here.
class QuietBoxes final : public MessageBoxes
{
public:
    // The base gets an empty string, and none of the overrides shows anything, so posting rules
    // called from a worker thread never open a window.
    QuietBoxes() : MessageBoxes(QString()) {}
    void inform(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    void error(const QString&, const QString&) override {}
    // A question answers with the caller's default button and a choice with the default index, so
    // a rule that would ask goes on as if the user accepted its default.
    Button ask(const QString&, const QString&, Buttons, Button defaultButton) override { return defaultButton; }
    int choose(const QString&, const QString&, const QStringList&, int defaultIndex) override { return defaultIndex; }

protected:
    // The silenceable question also takes the default, and it leaves the silence flag as the
    // caller passed it.
    Button askSilenceable(int, const QString&, const QString&, Buttons, Button defaultButton, bool&) override
    {
        return defaultButton;
    }
};

// Converts a catalog literal from UTF-8. It makes a new QString on each call, which is why the
// busiest column names sit ready in Col.
QString text(const char* s) { return QString::fromUtf8(s); }

// Column names of the rows written most, in lower case: a row finds its columns without regard to
// case, and a name already in lower case is found without making a lower-case copy first.
namespace Col {
// stamp, postCharge and postPayment pass these ready-made names to RowData on every line. That
// skips col's per-thread lookup for the columns written millions of times in a large practice.
const QString dateFrom = QStringLiteral("date from");
const QString dateTo = QStringLiteral("date to");
const QString dateCreated = QStringLiteral("date created");
const QString documentNumber = QStringLiteral("document number");
const QString description = QStringLiteral("description");
const QString checkNumber = QStringLiteral("check number");
const QString amount = QStringLiteral("amount");
const QString unappliedAmount = QStringLiteral("unapplied amount");
const QString transactionType = QStringLiteral("transaction type");
const QString caseNumber = QStringLiteral("case number");
const QString chartNumber = QStringLiteral("chart number");
const QString claimNumber = QStringLiteral("claim number");
const QString statementNumber = QStringLiteral("statement number");
const QString depositId = QStringLiteral("deposit id");
const QString guarantorPaid = QStringLiteral("guarantor paid");
const QString guarantorResponsible = QStringLiteral("guarantor responsible");
const QString copaymentRequired = QStringLiteral("copayment_required");
const QString copaymentPaid = QStringLiteral("copayment_paid");
const QString copaymentExpected = QStringLiteral("copayment_expected_amount");
const QString copaymentAmountPaid = QStringLiteral("copayment_amount_paid");
const QString allowedAmount = QStringLiteral("allowed amount");
const QString procedureCode = QStringLiteral("procedure code");
const QString attendingProvider = QStringLiteral("attending provider");
const QString assignedProvider = QStringLiteral("assigned provider");
const QString facility = QStringLiteral("facility");
// Indexed 0 to 3, one entry per diagnosis slot of a charge line, in step with diagnosisCode and
// diagnosisDescription.
const QString diagnosisPointer[] = {QStringLiteral("diagnosis 1"), QStringLiteral("diagnosis 2"),
                                    QStringLiteral("diagnosis 3"), QStringLiteral("diagnosis 4")};
const QString diagnosisCode[] = {QStringLiteral("diagnosis code 1"), QStringLiteral("diagnosis code 2"),
                                 QStringLiteral("diagnosis code 3"), QStringLiteral("diagnosis code 4")};
const QString diagnosisDescription[] = {QStringLiteral("diagnosis 1 description"), QStringLiteral("diagnosis 2 description"),
                                        QStringLiteral("diagnosis 3 description"), QStringLiteral("diagnosis 4 description")};
} // namespace Col

// A column name in lower case, made once per name (keyed by the literal's address): rows find
// their columns without regard to case, and a lower-case name is found without converting it
// first. One table per thread, as households are posted on a worker thread.
const QString& col(const char* name)
{
    // Keyed by the literal's address, not its text. A name built at run time would add a new entry
    // on every call, so callers pass string literals only. Because the table is thread_local, the
    // worker thread that simulates households fills its own copy.
    thread_local QHash<const void*, QString> names;
    auto it = names.constFind(name);
    if (it == names.constEnd())
        it = names.insert(name, QString::fromUtf8(name).toLower());
    return *it;
}

// Money of a share: amount × percent / 100, by the money rounding rule.
Currency share(Currency amount, int percent) { return amount.percent(Factor::fromInt(percent)); }

// Month and day without leading zeros and a four-digit year. makeCases writes the injury date into
// the case in this form.
QString mdy(const QDate& d) { return d.toString(QStringLiteral("M/d/yyyy")); }

// Appends the generated rows. Each shape of row (its list of columns) gets one prepared INSERT of
// those columns and Date Modified, answering the auto-increment value as the table layer's own
// insert does; values are brought to their column's type, width-checked, and an empty text stored
// as null, as the layer stores them. Columns a row does not set take their defaults. Going past the
// table component's edit buffer (a buffer of every column, filled and bound for every row) keeps a
// million-row practice to minutes.
class Appender
{
public:
    // SQLite answers an auto-increment column's value as the row id of the insert; asking for it
    // with RETURNING would make every insert keep an undo copy of each page it changes.
    explicit Appender(Connection& c) : m_c(c), m_returning(c.kind() != EngineKind::Sqlite) {}

    // The auto-increment value of the new row (0 when the table has none).
    std::int64_t insert(const QString& table, const RowData& row)
    {
        // open reads a table's definition only the first time the table is used. The Table entry
        // then lives in m_tables for the Appender's lifetime.
        Table& t = open(table);
        const QStringList columns = row.columns();
        // Rows of one kind usually repeat the same column list, so the shape used last is tried
        // first by comparing lists. Only a different list pays for the joined key and the map
        // lookup.
        if (!t.last || columns != t.last->columns)
            t.last = &shape(t, columns);
        const Shape& sh = *t.last;
        Statement& st = *sh.statement;
        // The shared statement is reused for every row of its shape. Resetting before binding
        // starts each row from a statement that is not mid-step.
        st.reset();
        int p = 0;
        // Columns are bound in the order the shape listed them, skipping those marked -1. This
        // keeps p in step with the question marks shape wrote into the SQL.
        for (int i = 0; i < sh.fields.size(); ++i) {
            if (sh.fields[i] < 0)
                continue;
            const FieldDef& f = t.def->fields[sh.fields[i]];
            const Value v = stored(*t.def, f, row.value(sh.lower[i]));
            // The extra flag is true only for an empty value bound to a NOT NULL text field.
            // Statement decides what to store for it.
            st.bind(p++, v, f.notNull && isTextType(f.type) && v.isEmpty());
        }
        // Date Modified always takes the last mark, matching the order shape appended it, and gets
        // the connection's current stamp.
        if (t.dateModified >= 0)
            st.bind(p++, Value(m_c.stampNow()));
        std::int64_t autoInc = 0;
        // Off SQLite, the statement's RETURNING row carries the new value. A step that yields no
        // row is reported as an engine error naming the table.
        if (m_returning && t.autoInc >= 0) {
            if (!st.next())
                throw DataError(DataError::EngineError, QStringLiteral("The record was not added to table %1.").arg(table));
            autoInc = st.value(0, FieldType::Integer).toInt();
            st.next();   // to the statement's end
        } else {
            // On SQLite one step runs the insert, and the engine's last row id gives the
            // auto-increment value. Tables without one answer 0.
            st.next();
            if (t.autoInc >= 0)
                autoInc = m_c.engine().lastInsertRowid();
        }
        // Reset again, so no statement of this Appender stays mid-step between rows.
        st.reset();
        return autoInc;
    }

private:
    // One prepared insert for each distinct column list of a table. fields and lower hold one
    // entry per column, in step with columns.
    struct Shape {
        QStringList columns;
        QList<int> fields;       // field of each column; -1: not stored (unknown, auto-increment, Date Modified)
        QList<QString> lower;    // the column names in lower case, found in a row without a copy
        std::shared_ptr<Statement> statement;
    };
    // autoInc and dateModified are field indexes into the definition, or -1 when the table has no
    // such field.
    struct Table {
        std::shared_ptr<const TableDef> def;
        int autoInc = -1, dateModified = -1;
        std::map<QString, Shape> shapes;   // by the columns joined; entries stay where they are
        // Points into shapes. It stays valid because std::map never moves its nodes when entries
        // are added.
        const Shape* last = nullptr;
    };

    // Looks a table up by the name the caller passes. The same table under two spellings gets two
    // entries.
    Table& open(const QString& table)
    {
        auto it = m_tables.find(table);
        if (it == m_tables.end()) {
            Table t;
            t.def = m_c.tableDefPtr(table);
            t.autoInc = t.def->autoIncField();
            t.dateModified = t.def->fieldIndex(QStringLiteral("Date Modified"));
            it = m_tables.emplace(table, std::move(t)).first;
        }
        return it->second;
    }

    const Shape& shape(Table& t, const QStringList& columns)
    {
        // The columns joined with U+001F form the map key, so two different lists of names do not
        // run together into one key.
        const QString key = columns.join(QChar(0x1f));
        auto it = t.shapes.find(key);
        if (it != t.shapes.end())
            return it->second;
        Shape sh;
        sh.columns = columns;
        QStringList names, marks;
        QSet<int> seen;
        for (const QString& column : columns) {
            int f = t.def->fieldIndex(column);
            // The row never binds the auto-increment field or Date Modified. A column that names a
            // field already listed is also dropped: names match without regard to case, so another
            // spelling can reach the same field. Each field appears once in the INSERT.
            if (f == t.autoInc || f == t.dateModified || seen.contains(f))
                f = -1;
            if (f >= 0) {
                seen.insert(f);
                // Field names come from the definition, in the definition's spelling, and are put
                // in brackets because names such as "Don't Print on Insurance" hold spaces and an
                // apostrophe.
                names << u'[' + t.def->fields[f].name + u']';
                marks << QStringLiteral("?");
            }
            sh.fields << f;
            // lower is filled for every column, dropped ones too, so its indexes match fields and
            // insert can read sh.lower[i] directly.
            sh.lower << column.toLower();
        }
        if (t.dateModified >= 0) {
            names << QStringLiteral("[Date Modified]");
            marks << QStringLiteral("?");
        }
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(t.def->name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // Only engines other than SQLite add RETURNING, which the constructor decided through
        // m_returning.
        if (t.autoInc >= 0 && m_returning)
            sql += QStringLiteral(" RETURNING [%1]").arg(t.def->fields[t.autoInc].name);
        // The connection prepares the SQL once. The statement stays in the shape and serves every
        // later row of these columns.
        sh.statement = m_c.shared(sql);
        return t.shapes.emplace(key, std::move(sh)).first->second;
    }

    // A value as its column stores it.
    static Value stored(const TableDef& def, const FieldDef& f, const Value& v)
    {
        // An empty value becomes a null Value, whatever the field type.
        if (v.isEmpty())
            return {};
        switch (f.type) {
        case FieldType::Char:
        case FieldType::Memo: {
            // A date given to a text field is written as M/d/yyyy. Trailing white space is cut
            // before the width check, so padding alone never makes a value too wide.
            QString s = v.isDate() ? v.toDate().toString(QStringLiteral("M/d/yyyy")) : v.toString();
            qsizetype n = s.size();
            while (n > 0 && s[n - 1].isSpace())
                --n;
            s.truncate(n);
            // Only Char fields have a width; Memo takes any length. A 35-character text in a
            // 30-character field throws ValueTooWide, naming both sizes.
            if (f.type == FieldType::Char && s.size() > f.size)
                throw DataError(DataError::ValueTooWide,
                                QStringLiteral("The value \"%1\" is too long for field %2 of table %3 (%4 characters; the field holds %5).")
                                    .arg(s, f.name, def.name).arg(s.size()).arg(f.size));
            // A text of nothing but white space ends up null, like an empty one.
            return s.isEmpty() ? Value() : Value(s);
        }
        case FieldType::Integer:
        case FieldType::Short:
        case FieldType::AutoInc:
            return Value(v.toInt());
        case FieldType::Double:
        case FieldType::CurDouble:
            return Value(v.toDouble());
        case FieldType::Money:
            return Value(v.toCurrency());
        case FieldType::Logical:
            return Value(v.toBool());
        case FieldType::Date:
            return Value(v.toDate());
        case FieldType::Time:
            return Value(v.toTime());
        case FieldType::TimeStamp:
            return Value(v.toDateTime());
        case FieldType::Binary:
            return Value(v.toBytes());
        }
        // A type outside the switch passes the value through unchanged.
        return v;
    }

    Connection& m_c;
    bool m_returning;
    // Keyed by the table name exactly as callers pass it.
    std::map<QString, Table> m_tables;
};

// ---- the reference data held while households are made

struct Reference {
    // The KVPRO rows as insertReference built them. postCharge and postPayment hand the posting
    // rules these rows as the code's record.
    QHash<QString, RowData> codes;                  // by code, as stored
    // Points into the static catalog list, so the entries outlive the Reference.
    QHash<QString, const Code*> codeInfo;           // by code
    QHash<QString, QString> diagnoses;              // code -> description
    // Keyed by int(Use), and filled in catalog order, so a Preventive list runs from the youngest
    // age range to the oldest.
    QHash<int, QList<const Code*>> byUse;           // SampleCatalog::Use -> codes
    QHash<QString, const Carrier*> carriers;
    QList<const Carrier*> commercial;        // plans of employers, for primary policies
    // The codes of the rows insertReference wrote. Cases and people draw their provider, referring
    // doctor, employer, attorney and referral source from these.
    QStringList providers, referring, employers, attorneys, facilities, referralSources;
    // Filled only after the reference data is committed, from what the database then holds.
    PostingOptions options;
    QString user;

    // Precondition: the code must be in the map. There is no fallback for a missing one, so
    // callers pass only codes of the catalog.
    const RowData& code(const QString& c) const { return *codes.find(c); }
    // Precondition: the use must have at least one code. Every Use value of the catalog does.
    const QList<const Code*>& uses(Use u) const { return *byUse.find(int(u)); }
};

// The fee of a code on price schedule `letter` (0 = A): clinical services follow the schedule,
// fees of the desk (forms, supplies, charges on balances) are the same on every schedule.
Currency scheduleFee(const Code& code, int letter)
{
    // Percent of the schedule A fee for each letter, A to Z. A is 100, B 62, C 50 and D 80; E to Z
    // run from 85 to 106, one step each. For 99213 at 120.00, schedule B gives 120.00 × 62 / 100 =
    // 74.40.
    static const int factor[26] = {100, 62, 50, 80, 85, 86, 87, 88, 89, 90, 91, 92, 93,
                                   94,  95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106};
    // The catalog's double fee becomes Currency once, before either branch uses it.
    const Currency a = Currency::fromDouble(code.fee);
    switch (code.use) {
    case Use::Supply:
    case Use::Forms:
    case Use::Missed:
    case Use::FinanceCharge:
    case Use::Tax:
    case Use::Payment:
        // Desk fees, tax and payment codes keep their schedule A amount on all 26 schedules.
        return a;
    default:
        // letter must be 0 to 25. insertReference passes exactly that range.
        return share(a, factor[letter]);
    }
}

// Supplies count as clinical here, so a caller that wants services only also leaves out
// Use::Supply, as the allowed amounts and settleClaim do.
bool clinical(const Code& c)
{
    switch (c.use) {
    case Use::Forms:
    case Use::Missed:
    case Use::FinanceCharge:
    case Use::Tax:
    case Use::Payment:
        return false;
    default:
        return true;
    }
}

QString phone(SampleRandom& r, const QString& area)
{
    // Every number uses the 555 exchange with four digits from 1000 to 9999. The caller chooses
    // the area code.
    return QStringLiteral("(%1)555-%2").arg(area).arg(r.between(1000, 9999));
}

QString digits(SampleRandom& r, int n)
{
    // Makes n draws, one decimal digit each. An n of 0 gives an empty string and draws nothing.
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + r.below(10));
    return s;
}

// A valid NPI: the last of the ten digits is the check digit of the first nine (so that claims
// of the sample practice pass the billing checks). Draws as many numbers as before.
QString npi(SampleRandom& r)
{
    // A leading 1 and nine drawn digits make ten characters. The last of them is replaced by the
    // check digit below.
    QString n = QStringLiteral("1") + digits(r, 9);
    int sum = 24;   // the 80840 prefix
    // Walks the first nine digits from the right, n[8] first, and doubles every other one,
    // starting with the rightmost. A doubled digit above 9 has 9 taken off, which equals the sum
    // of its two digits.
    for (int i = 0; i < 9; ++i) {
        int d = n[8 - i].digitValue();
        if (i % 2 == 0)
            d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    // The check digit brings the total to a multiple of ten. A total of 67 gives (10 − 7) % 10 =
    // 3, and a total of 70 gives 0 rather than 10.
    n[9] = QChar(u'0' + (10 - sum % 10) % 10);
    return n;
}

// Writes the practice record, the options and every reference table through out, and fills ref
// with what households read. It runs inside the caller's transaction. All of its chance comes from
// the reference stream, and the numbers of providers, referring doctors and employers grow with
// the number of patients.
void insertReference(Connection& c, Appender& out, Reference& ref, std::uint64_t seed, int patients, const QDate& start)
{
    SampleRandom r = SampleRandom::stream(seed, ReferenceStream);
    const QString user = ref.user;
    // Reference rows are dated 30 days before the history starts, so every person, case and visit
    // comes after them.
    const QDate created = start.addDays(-30);

    // The practice record.
    {
        TcpTable pra(c);
        pra.setTableName(QStringLiteral("KVPRA"));
        pra.open();
        pra.first();
        // The practice table keeps a single record. The first one is edited when it exists;
        // otherwise one is added.
        if (pra.hasRecord())
            pra.edit();
        else
            pra.append();
        RowData p;
        p.set(col("Practice Name"), QStringLiteral("Riverside Medical Group"));
        p.set(col("Street 1"), QStringLiteral("2400 Riverside Dr"));
        p.set(col("Street 2"), QStringLiteral("Suite 300"));
        p.set(col("City"), QStringLiteral("Columbus"));
        p.set(col("State"), QStringLiteral("OH"));
        p.set(col("Zip Code"), QStringLiteral("43221"));
        p.set(col("Phone"), QStringLiteral("(614)555-0100"));
        p.set(col("Fax"), QStringLiteral("(614)555-0101"));
        p.set(col("Practice Type"), QStringLiteral("Medical"));
        // The tax ID and NPI are the first draws of the reference stream, so they come out the
        // same for a given seed.
        p.set(col("Federal Tax ID"), QStringLiteral("31-") + digits(r, 7));
        p.set(col("EntityType"), 2);
        p.set(col("National Provider Identifier"), npi(r));
        p.writeTo(pra);
        pra.post();
    }

    // Options the sample practice works with: its tax, payment and write-off codes.
    {
        TcpTable opt(c);
        opt.setTableName(QStringLiteral("KVOPT"));
        opt.open();
        opt.first();
        // Options are changed only when the record already exists; none is created here.
        // Households later read the result through PostingOptions::read.
        if (opt.hasRecord()) {
            opt.edit();
            RowData o;
            o.set(col("Sales Tax Rate"), TaxRate);
            o.set(col("Default Tax Code"), Codes::Tax);
            o.set(col("Auto Calculate Tax"), true);
            o.set(col("Default Cash Payment Code"), Codes::Cash);
            o.set(col("Default Check Paymnt Code"), Codes::Check);
            o.set(col("Credit Card Payment Code"), Codes::Card);
            o.set(col("Patient Write Off Code"), Codes::PatientWriteOff);
            o.set(col("Cash_Copayment_Code"), Codes::CashCopay);
            o.set(col("Check_Copayment_Code"), Codes::CheckCopay);
            o.set(col("Credit_Card_Copayment_Code"), Codes::CardCopay);
            o.set(col("Patient_Small_Balance_Write-off_Code"), Codes::SmallBalance);
            // Five currency units, the same limit billGuarantors uses when it writes off a small
            // balance.
            o.set(col("Patient_Small_Balance_Amount"), Currency::fromUnits(5));
            o.set(col("Billing Note Code"), Codes::BillingNote);
            o.set(col("Statement Bill Note"), Codes::BillingNote);
            o.set(col("Use Patient Flags"), true);
            o.set(col("Flag 1 Description"), QStringLiteral("Payment plan"));
            o.set(col("Flag 2 Description"), QStringLiteral("Address unknown"));
            o.writeTo(opt);
            opt.post();
        }
    }

    for (const Named& n : insuranceClasses()) {
        RowData row;
        row.set(col("Code"), text(n.code));
        row.set(col("Description"), text(n.description));
        row.set(col("Inactive"), false);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        out.insert(QStringLiteral("KVINC"), row);
    }
    for (const Named& n : billingCodes()) {
        RowData row;
        row.set(col("Code"), text(n.code));
        row.set(col("Description"), text(n.description));
        row.set(col("Inactive"), false);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        out.insert(QStringLiteral("KVBCO"), row);
    }
    {
        // Each plan gives an amount in whole currency units and the days between payments. No case
        // made here is put on a plan.
        const struct { const char* code; const char* description; int amount; int days; } plans[] = {
            {"P25", "Monthly $25", 25, 30}, {"P50", "Monthly $50", 50, 30}, {"B50", "Every two weeks $50", 50, 14}};
        for (const auto& p : plans) {
            RowData row;
            row.set(col("Code"), text(p.code));
            row.set(col("Description"), text(p.description));
            row.set(col("Amount Due"), Currency::fromUnits(p.amount));
            row.set(col("Days Between Payments"), p.days);
            row.set(col("Grace Days"), 10);
            row.set(col("Inactive"), false);
            row.set(col("User Code"), user);
            row.set(col("Date Created"), created);
            out.insert(QStringLiteral("KVPPL"), row);
        }
    }

    for (const Receiver& e : receivers()) {
        RowData row;
        row.set(col("Code"), text(e.code));
        row.set(col("Name"), text(e.name));
        // The box number, zip ending and phone are drawn in that order for each receiver, before
        // any code or carrier row.
        row.set(col("Street 1"), QStringLiteral("PO Box %1").arg(r.between(1000, 9999)));
        row.set(col("City"), QStringLiteral("Columbus"));
        row.set(col("State"), QStringLiteral("OH"));
        row.set(col("Zip Code"), QStringLiteral("432%1").arg(r.between(10, 99)));
        row.set(col("Phone"), phone(r, QStringLiteral("800")));
        row.set(col("Submitter ID 1"), text(e.submitter));
        row.set(col("Submitter ID 2"), text(e.code) + QStringLiteral("RCV"));
        row.set(col("Maximum Transactions"), e.maximumTransactions);
        row.set(col("Transmission Mode"), QStringLiteral("Production"));
        row.set(col("GroupPractice"), true);
        row.set(col("Receiver_Type"), QStringLiteral("C"));
        row.set(col("Participating"), true);
        row.set(col("Is_Claims_Manager"), false);
        row.set(col("Inactive"), false);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        out.insert(QStringLiteral("KVECR"), row);
    }

    // Codes: fee schedules A to Z.
    for (const Code& code : codes()) {
        RowData row;
        row.set(col("Code 1"), text(code.code));
        row.set(col("Type"), QString(QChar(code.type)));
        row.set(col("Description"), text(code.description));
        row.set(col("Type of Service"), text(code.typeOfService));
        // A category of '\0' marks a payment code. Those rows leave Insurance Category unset, so
        // it takes the column's default.
        if (code.category)
            row.set(col("Insurance Category"), QString(QChar(code.category)));
        row.set(col("Patient Only Responsible"), code.patientOnly);
        // Builds the column names Amount A to Amount Z at run time. They do not go through col,
        // whose cache is keyed by a literal's address.
        for (int letter = 0; letter < 26; ++letter)
            row.set(QStringLiteral("Amount ") + QChar(u'A' + letter), scheduleFee(code, letter));
        row.set(col("Taxable"), code.taxable);
        // Only the tax code carries the rate; every other code gets 0.
        row.set(col("Tax Rate"), code.use == Use::Tax ? TaxRate : 0.0);
        row.set(col("Inactive"), false);
        row.set(col("Adjustment Amount Negativ"), code.negative);
        row.set(col("Default Modifier 1"), text(code.modifier));
        // Payment codes default to zero units, every other code to one.
        row.set(col("Default Units"), code.use == Use::Payment ? 0 : 1);
        row.set(col("Require_Copayment"), code.copay);
        row.set(col("Global_Period_Days"), code.globalDays);
        row.set(col("Approved"), true);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        if (code.use == Use::Supply)   // the state plan does not pay for desk supplies
            row.set(col("Don't Print on Insurance"), QStringLiteral("MCD01"));
        // Only the check-up for 65 and over has a minAge of 65, so it alone is limited to the
        // listed carriers.
        if (code.use == Use::Preventive && code.minAge >= 65)
            row.set(col("Only Print on Insurance"), QStringLiteral("MCR01,MCA01,HSS01,MCD01"));
        out.insert(QStringLiteral("KVPRO"), row);
        // ref keeps the row just written, the catalog pointer and the code's place in its Use
        // list. byUse is filled in catalog order.
        ref.codes.insert(text(code.code), row);
        ref.codeInfo.insert(text(code.code), &code);
        ref.byUse[int(code.use)].append(&code);
    }

    // Carriers with their default codes and billing methods.
    for (const Carrier& k : carriers()) {
        RowData row;
        row.set(col("Code"), text(k.code));
        row.set(col("Name"), text(k.name));
        row.set(col("Street 1"), text(k.street));
        row.set(col("City"), text(k.city));
        row.set(col("State"), text(k.state));
        row.set(col("Zip Code"), text(k.zip));
        row.set(col("Phone"), text(k.phone));
        row.set(col("Contact"), QStringLiteral("Provider Services"));
        row.set(col("Practice ID Number"), digits(r, 9));
        row.set(col("Plan Name"), text(k.name).left(30));
        row.set(col("Type"), text(k.type));
        row.set(col("Procedure Code Set"), QStringLiteral("1"));
        row.set(col("Diagnosis Code Set"), QStringLiteral("1"));
        row.set(col("Signature on File"), QStringLiteral("Signature on File"));
        row.set(col("Delay Secondary Billing"), false);
        row.set(col("Default Billing Method"), text(k.billing));
        row.set(col("Default Billing Method 2"), text(k.billing));
        row.set(col("Default Billing Method 3"), QStringLiteral("Paper"));
        row.set(col("EMC Receiver"), text(k.receiver));
        // Tests for an empty receiver string. Paper carriers get no EMC payor number and so draw
        // no digits for one.
        if (*k.receiver)
            row.set(col("EMC Payor Number"), digits(r, 5));
        row.set(col("Default Payment Code"), Codes::InsurancePayment);
        row.set(col("Default Write Off Code"), Codes::InsuranceWriteOff);
        row.set(col("Default Withhold Code"), Codes::Withhold);
        row.set(col("Default Deductible Code"), Codes::Deductible);
        row.set(col("Default Take Back Code"), Codes::TakeBack);
        row.set(col("Insurance Class"), text(k.insuranceClass));
        row.set(col("Physician Signature on File"), QStringLiteral("Signature on File"));
        row.set(col("Insured Signature on File"), QStringLiteral("Signature on File"));
        row.set(col("Inactive"), false);
        row.set(col("NPIOnly"), true);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        out.insert(QStringLiteral("KVINS"), row);
        ref.carriers.insert(text(k.code), &k);
        // Employers' plans; the Medicare plan of an insurer goes to seniors only.
        const QByteArray type(k.type);
        // Carriers sold only as supplements, and MCA01, stay out of the list that primary policies
        // of working-age households are drawn from.
        if (!k.secondaryOnly && (type == "Group Health Plan" || type == "PPO" || type == "HMO") && QByteArray(k.code) != "MCA01")
            ref.commercial.append(&k);
    }

    // Allowed amounts of the carriers that send them; paper carriers without a fee list pay on the
    // charge.
    for (const Carrier& k : carriers()) {
        const QByteArray kc(k.code);
        // Allowed amounts are skipped for the same two codes that settleClaim passes over. For
        // those carriers the remittance's allowed amount equals the charge.
        if (kc == "PRA01" || kc == "RED01")
            continue;
        for (const Code& code : codes()) {
            // Desk fees, tax, payment codes and supplies get no allowed amount.
            if (!clinical(code) || code.use == Use::Supply)
                continue;
            RowData row;
            row.set(col("Insurance Code"), text(k.code));
            row.set(col("Procedure"), text(code.code));
            row.set(col("Modifiers"), text(code.modifier));
            // 99213 at 120.00 with an allowed percent of 80 stores 96.00.
            row.set(col("Amount"), share(Currency::fromDouble(code.fee), k.allowedPercent));
            // Check-ups are marked not covered only for the workers compensation and auto
            // carriers.
            const bool notCovered = (code.use == Use::Preventive && (kc == "NGC01" || kc == "PAI01"));
            row.set(col("Non_Covered"), notCovered);
            out.insert(QStringLiteral("KVALL"), row);
        }
    }

    for (const Diagnosis& d : diagnoses()) {
        RowData row;
        row.set(col("Code 1"), text(d.code));
        row.set(col("Description"), text(d.description));
        row.set(col("Codes_On_Disk"), false);
        row.set(col("Approved"), true);
        row.set(col("Inactive"), false);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        out.insert(QStringLiteral("KVDIA"), row);
        // Descriptions are kept at 40 characters, the text that charge lines and claims copy.
        ref.diagnoses.insert(text(d.code), text(d.description).left(40));
    }

    // People of the practice and around it, more of them for a larger practice.
    const QList<Place>& towns = places();
    // Fills the name, address, identifier and audit columns shared by providers and referring
    // doctors. The caller adds the code, specialty and credentials. Each call makes its draws from
    // r in a fixed order, so the order of calls decides which person gets which values.
    auto person = [&](RowData& row, bool female) {
        row.set(col("Last Name"), text(r.pick(lastNames())));
        row.set(col("First Name"), text(female ? r.pick(femaleNames()) : r.pick(maleNames())));
        row.set(col("Middle Initial"), QString(QChar(u'A' + r.below(26))));
        const Place& p = r.pick(towns);
        row.set(col("Street 1"), QStringLiteral("%1 %2 %3")
                                                .arg(r.between(100, 9800))
                                                .arg(text(r.pick(streets())), text(r.pick(streetKinds()))));
        row.set(col("City"), text(p.city));
        row.set(col("State"), text(p.state));
        row.set(col("Zip Code"), text(p.zip) + QString::number(r.between(10, 99)));
        row.set(col("Phone"), phone(r, text(p.area)));
        row.set(col("Fax"), phone(r, text(p.area)));
        row.set(col("SSN or Fed Tax ID"), QStringLiteral("9%1-%2-%3").arg(digits(r, 2), digits(r, 2), digits(r, 4)));
        row.set(col("Signature on File"), true);
        row.set(col("National Provider Identifier"), npi(r));
        row.set(col("License Number"), QStringLiteral("OH") + digits(r, 6));
        row.set(col("EntityType"), 1);
        row.set(col("Inactive"), false);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
    };

    // 10,000 patients give 3 + 2 = 5 providers. The count stays between 3 and 30 and reaches 30 at
    // 108,000 patients.
    const int providerCount = std::clamp(3 + patients / 4000, 3, 30);
    for (int i = 1; i <= providerCount; ++i) {
        RowData row;
        // Codes DR01, DR02 and so on, two digits padded with zeros.
        const QString code = QStringLiteral("DR%1").arg(i, 2, 10, QLatin1Char('0'));
        row.set(col("Code"), code);
        person(row, r.percent(50));
        const QString specialty = text(r.pick(specialties()));
        row.set(col("Specialty"), specialty);
        // NP and PA-C follow from the specialty. The others draw MD 80 percent of the time and DO
        // otherwise.
        row.set(col("Credentials"), specialty == u"Nurse Practitioner" ? QStringLiteral("NP")
                                                : specialty == u"Physician Assistant" ? QStringLiteral("PA-C")
                                                : r.percent(80) ? QStringLiteral("MD") : QStringLiteral("DO"));
        row.set(col("Medicare Particp Provider"), true);
        row.set(col("Taxonomy_Code"), QStringLiteral("207Q00000X"));
        row.set(col("SOF Date"), created);
        row.set(col("EDI_Receiver"), QStringLiteral("ECR01"));
        out.insert(QStringLiteral("KVPHY"), row);
        ref.providers << code;
    }
    // 3,000 patients give 5 + 2 = 7 referring doctors, with a floor of 5 and a cap of 80.
    const int referringCount = std::clamp(5 + patients / 1500, 5, 80);
    for (int i = 1; i <= referringCount; ++i) {
        RowData row;
        const QString code = QStringLiteral("RF%1").arg(i, 3, 10, QLatin1Char('0'));
        row.set(col("Code"), code);
        person(row, r.percent(50));
        row.set(col("Credentials"), QStringLiteral("MD"));
        // The specialty list is built on each pass of the loop, and pick draws from it like any
        // catalog list.
        row.set(col("Specialty"), text(r.pick(QList<const char*>{"Cardiology", "Orthopedics", "Dermatology",
                                                                            "Neurology", "Endocrinology",
                                                                            "Gastroenterology", "Urgent Care"})));
        out.insert(QStringLiteral("KVRPH"), row);
        ref.referring << code;
    }

    // Writes one KVADD row with the name cut to 30 characters. Employers, attorneys, facilities
    // and referral sources all go through this and differ only in code, name and Type.
    auto address = [&](const QString& code, const QString& name, const QString& type) {
        RowData row;
        const Place& p = r.pick(towns);
        row.set(col("Code"), code);
        row.set(col("Name"), name.left(30));
        row.set(col("Street 1"), QStringLiteral("%1 %2 %3")
                                                .arg(r.between(10, 9900))
                                                .arg(text(r.pick(streets())), text(r.pick(streetKinds()))));
        row.set(col("City"), text(p.city));
        row.set(col("State"), text(p.state));
        row.set(col("Zip Code"), text(p.zip) + QString::number(r.between(10, 99)));
        row.set(col("Phone"), phone(r, text(p.area)));
        row.set(col("Type"), type);
        row.set(col("Inactive"), false);
        row.set(col("User Code"), user);
        row.set(col("Date Created"), created);
        out.insert(QStringLiteral("KVADD"), row);
    };
    // 4,000 patients give 8 + 5 = 13 employers, with a floor of 8 and a cap of 150.
    const int employerCount = std::clamp(8 + patients / 800, 8, 150);
    const QList<const char*>& employerNames = employers();
    for (int i = 0; i < employerCount; ++i) {
        const QString code = QStringLiteral("E%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        QString name = text(employerNames[i % employerNames.size()]);
        // Names repeat once all of them are used. With 30 names, i = 30 gives the first name with
        // " #2" and i = 61 the second with " #3".
        if (i >= employerNames.size())
            name += QStringLiteral(" #%1").arg(i / employerNames.size() + 1);
        address(code, name, QStringLiteral("Employer"));
        ref.employers << code;
    }
    // Exactly three attorneys, three facilities and five referral sources are written, whatever
    // the size of the practice.
    const char* const attorneyNames[] = {"Hale and Brandt, Attorneys", "Morrow Legal Group", "Castellan Law Office"};
    for (int i = 0; i < 3; ++i) {
        const QString code = QStringLiteral("ATT%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        address(code, text(attorneyNames[i]), QStringLiteral("Attorney"));
        ref.attorneys << code;
    }
    const char* const facilityNames[] = {"Riverside General Hospital", "Northside Surgery Center",
                                         "Olentangy Imaging Center"};
    for (int i = 0; i < 3; ++i) {
        const QString code = QStringLiteral("FAC%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        address(code, text(facilityNames[i]), QStringLiteral("Facility"));
        ref.facilities << code;
    }
    const char* const sourceNames[] = {"Web site", "Yellow pages", "Friend or family", "Employer referral",
                                       "Hospital referral"};
    for (int i = 0; i < 5; ++i) {
        const QString code = QStringLiteral("REF%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        address(code, text(sourceNames[i]), QStringLiteral("Referral Source"));
        ref.referralSources << code;
    }
}

// ---- chart numbers

// Name-based chart numbers as the patient window makes them, kept in memory so that making one
// costs no query: the base of the name, then its first 5 characters and a 3-digit counter from 001,
// then its first 4 characters and a 4-digit counter.
//
// What is kept grows with the names, not with the patients: a base is its name's first 5
// characters padded with "000", so the 3-digit numbers given out for a base are those up to its
// counter, and only the rare 4-digit numbers (a thousand patients of one base before) are kept
// one by one.
class ChartNumbers
{
public:
    // Smith, Mary gives SMIMA000 the first time. The next Smith, Mary gets SMIMA001 as the counter
    // moves to 9001, and after SMIMA999 (counter 9999) comes SMIM0000 from counter 10000. Only one
    // counter is kept per base, and names are handed out one call at a time.
    QString next(const QString& last, const QString& first)
    {
        // Three letters of the last name and two of the first, padded with zeros to eight
        // characters. Short names leave zeros in their place, so "Li" with "Al" gives LIAL0000.
        QString base = (last.left(3) + first.left(2) + QStringLiteral("00000000")).toUpper().left(8);
        // Any character that is not A–Z or 0–9 becomes '0', after upper-casing, so lower-case
        // letters survive as capitals.
        for (QChar& ch : base)
            if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')))
                ch = u'0';
        // A free base is given out as it stands. Every base ends in 000, because at most five
        // characters come from the names.
        if (!taken(base)) {
            m_bases.insert(base);
            return base;
        }
        // operator[] inserts a counter of 0 for a base seen once before. The next line turns that
        // into 9000.
        int& counter = m_counter[base];
        // Starting at 9000 makes the first number 9001, whose last three digits give 001. Counters
        // of 10000 and above give the 4-digit form.
        if (counter == 0)
            counter = 9000;
        for (;;) {
            const int next = counter + 1;
            const QString candidate = next < 10000
                                          ? base.left(5) + QStringLiteral("%1").arg(next % 1000, 3, 10, QLatin1Char('0'))
                                          : base.left(4) + QStringLiteral("%1").arg(next % 10000, 4, 10, QLatin1Char('0'));
            // A 4-digit candidate can equal another base, or a 3-digit number of another base.
            // taken catches both, and the loop then moves the counter past it.
            const bool free = !taken(candidate);
            counter = next;
            if (free) {
                // Only numbers from 10000 on are stored one by one. A 3-digit number is implied by
                // its base's counter.
                if (next >= 10000)
                    m_long.insert(candidate);
                return candidate;
            }
        }
    }

private:
    // Whether a number was given out: as a base, as a 4-digit number, or as a 3-digit number of
    // the base it starts (those up to the base's counter; one passed over was taken otherwise).
    bool taken(const QString& number) const
    {
        // Bases and 4-digit numbers are found in their sets. A 3-digit number is worked out from
        // its base's counter below.
        if (m_bases.contains(number) || m_long.contains(number))
            return true;
        const QStringView digits = QStringView(number).mid(5, 3);
        // A number ending in 000 is a base or nothing, and m_bases has already answered for it.
        if (number.size() != 8 || digits == u"000")
            return false;
        for (QChar ch : digits)
            if (!ch.isDigit())
                return false;
        // SMIMA007 counts as taken once the counter of SMIMA000 reaches 9007. Every 3-digit number
        // at or below the counter is treated as given out.
        return m_counter.value(number.left(5) + QStringLiteral("000")) >= 9000 + digits.toInt();
    }

    QSet<QString> m_bases;          // bases given out
    QHash<QString, int> m_counter;   // base -> last counter used (from 9001)
    QSet<QString> m_long;            // 4-digit numbers given out
};

// ---- one household, made in memory and then written

struct Person {
    RowData row;
    QString chart;
    bool female = false;
    // False for a guarantor who pays but is not seen, and for anyone beyond the number of patients
    // still wanted.
    bool patient = true;
    int age = 0;                 // at the end of the history
    QDate birth;
    // Never before birth nor after the end of the history. It also dates the person's cases and
    // first visit.
    QDate since;                 // first seen
    QString employer;
    // A guarantor sent to collections: when, and for which statement (index into the statements).
    QDate collectionsSince;
    // -1 when the guarantor was never sent to collections.
    int collectionsStatement = -1;
};

struct Policy {
    const Carrier* carrier = nullptr;
    int holder = 0;              // person index of the insured
    // Copied from the carrier's coveredPercent. makeCases writes it into each insurance category
    // except B.
    int covered = 80;
    // Zero for supplements and for carrier types without a copay.
    Currency copay;
    // Zero unless the carrier has a deductible and the 55 percent draw gave the policy one.
    Currency deductible;
};

struct CaseSim {
    RowData row;
    int person = 0;
    int guarantor = 0;           // person index
    QList<Policy> policies;
    bool cash = false;
    // The case's global surgical period as the posting rules keep it. simulate reads it to tell
    // follow-ups and to bring patients back, and copies it into the case at the end.
    Posting::GlobalPeriod held;
    QDate opened, closed;        // visits fall between
    QHash<int, Currency> deductibleUsed;   // by year
    // Zero until write inserts the case and learns the number the database assigned.
    std::int64_t number = 0;     // the real case number once written
    // Built lazily by Household::profile and empty until then.
    QString profile;             // what the posting rules read from the case, as a key
};

// Lines the posting rules made, by what the rules read to make them: the code, the payer, and the
// case's price code, carriers, assignment, cash and copay settings. Shared by the households of a
// run, which are posted one after another. The kinds of case grow with the practice, so the lines
// are let go of when there are many: a line made again is the same line.
struct RuleLines {
    // When either map reaches 500 entries, it is emptied whole before the next entry goes in. This
    // bounds memory while the kinds of case multiply.
    static constexpr int MaxLines = 500;
    bool reuse = true;   // off: the rules run for every line
    QHash<QString, RowData> charges, payments;

    // Lines are only ever added or dropped all together; an entry is never changed once kept.
    void keep(QHash<QString, RowData>& lines, const QString& key, const RowData& line)
    {
        if (lines.size() >= MaxLines)
            lines.clear();
        lines.insert(key, line);
    }
};

struct Txn {
    RowData row;
    // Taken from m_temp when the line is added. Applications refer to the line by this number
    // until write swaps in the real one.
    std::int64_t temp = 0;       // temporary entry number until written
    // The index of the line's case in m_cases, not the case number.
    int caseIndex = 0;
    // Indexes into the household's claims, statements and deposits; -1 means none.
    int claim = -1, statement = -1, deposit = -1;
    QDate date;
    int sequence = 0;            // order of creation, for the order of writing
    bool charge = false;
    // Set for payment-side lines whose transaction type is a deductible. Their applications stay
    // out of the amounts paid, and their unapplied amount is written as zero.
    bool deductible = false;
    // Charges: when the carriers finished and the guarantor's part became due.
    QDate dueDate;
};

struct ClaimSim {
    RowData row;
    int caseIndex = 0;
    // Indexes into m_txns, in the order the visit posted them. The first one gives the claim's
    // service date and diagnoses.
    QList<int> charges;
    // The real claim number, set by write before any transaction needs it.
    std::int64_t number = 0;
};

struct DepositSim {
    RowData row;
    std::int64_t number = 0;
};

struct StatementSim {
    RowData row;
    int guarantor = 0;
    QList<int> charges;
    QDate created;
    // Times sent, from 0 to 3.
    int sent = 0;
    std::int64_t number = 0;
};

// One family of the practice, made, posted and written in that order. makePeople needs the shared
// ChartNumbers, so households are made one after another. simulate posts every visit and bill
// through the rules, and write then maps the temporary numbers to real ones. Every draw comes from
// the household's own m_r.
class Household
{
public:
    // The random stream is taken by value, so the household advances its own copy.
    Household(const Reference& ref, SampleRandom r, QDate start, QDate asOf)
        : m_ref(ref), m_r(r), m_start(start), m_asOf(asOf)
    {
    }

    // Makes people and cases; at most `limit` patients.
    void makePeople(ChartNumbers& charts, int limit);
    // Counts people marked patient. A guarantor who is not seen counts for nothing.
    int patientCount() const
    {
        int n = 0;
        for (const Person& p : m_people)
            n += p.patient;
        return n;
    }
    // Posts the household's history in memory; `c` answers the rules' reads of the codes.
    void simulate(Connection& c, RuleLines& lines);
    // Writes it all into the practice, through `c`.
    void write(Connection& c, Appender& out, SampleGenerator::Counts& counts);

private:
    // People and cases.
    Person makePerson(const QString& last, bool female, int age, const Person* sharesAddress);
    void makeCases(int personIndex, const QList<Policy>& familyPolicies, int guarantor);
    QList<Policy> familyPolicies(int head, int spouse, bool senior);
    Policy policy(const Carrier* carrier, int holder, bool supplement);

    // Posting.
    RowData lineFor(int caseIndex, const QDate& date, const QString& document);
    int postCharge(int caseIndex, const QDate& date, const QString& document, const QString& code,
                   const QStringList& diagnoses);
    int postPayment(int caseIndex, const QDate& date, const QString& document, const QString& code,
                    Currency typed, const QString& whoPaid, int deposit, const QString& description,
                    const QString& check);
    const QString& profile(int caseIndex);
    void stamp(RowData& line, int caseIndex, const QDate& date, const QString& document);
    int addTxn(RowData&& row, int caseIndex, const QDate& date, bool charge, int deposit);
    void apply(int payment, int charge, Currency amount, const QString& whoPaid);
    void refreshCharge(int charge);
    // A charge's open amount as Posting::remainder reports it from the line's stored amounts.
    Currency remainder(int charge) const { return Posting::remainder(m_txns[charge].row); }

    void visit(int personIndex, int caseIndex, const QDate& date, bool first, bool followUp);
    void settleClaim(int claim);
    void billGuarantors();
    int newDeposit(const QDate& date, const QString& payorType, const QString& method, const QString& payor,
                   const QString& payorName, const QString& check, bool insurance);

    const Reference& m_ref;
    // Set by simulate. postCharge and postPayment use it to read the codes for the rules.
    Connection* m_c = nullptr;   // while simulating
    RuleLines* m_lines = nullptr;
    SampleRandom m_r;
    QDate m_start, m_asOf;
    // Passed to afterChargePosted, so any question the tax rules would ask takes its default.
    QuietBoxes m_boxes;

    // The family name every member of the household shares.
    QString m_last;
    QList<Person> m_people;
    QList<CaseSim> m_cases;
    std::deque<Txn> m_txns;   // references stay valid while rows are added
    // Every application of the household in the order made; write rewrites their references to the
    // real numbers.
    QList<ApplicationRow> m_apps;
    QHash<std::int64_t, QList<int>> m_appsOfCharge;   // temp entry -> indexes into m_apps
    QList<ClaimSim> m_claims;
    QList<DepositSim> m_deposits;
    QList<StatementSim> m_statements;
    // Hands out the temporary entry numbers that applications refer to before the lines are
    // written.
    EntryNumbers::TemporaryCounter m_temp;
    int m_sequence = 0;
    // Counts visits for document numbers; visit wraps it at 10000.
    int m_documents = 0;
};

Person Household::makePerson(const QString& last, bool female, int age, const Person* home)
{
    Person p;
    p.female = female;
    p.age = age;
    // The birth date lies 0 to 364 days before the date exactly age years back from asOf, so the
    // person is age years old at asOf.
    p.birth = m_asOf.addYears(-age).addDays(-m_r.below(365));
    const QString first = text(female ? m_r.pick(femaleNames()) : m_r.pick(maleNames()));
    RowData& row = p.row;
    row.set(col("Last Name"), last);
    row.set(col("First Name"), first);
    if (m_r.percent(70))
        row.set(col("Middle Initial"), QString(QChar(u'A' + m_r.below(26))));
    // Column names built with text() here make a new QString for each column of each shared
    // address.
    if (home) {
        // The home's address as it is: a second street line it lacks is copied as empty.
        for (const char* column : {"Street 1", "Street 2", "City", "State", "Zip Code", "Phone 1"})
            row.set(text(column), home->row.valueOr(text(column), Value()));
    } else {
        const Place& place = m_r.pick(places());
        row.set(col("Street 1"), QStringLiteral("%1 %2 %3")
                                                .arg(m_r.between(100, 9899))
                                                .arg(text(m_r.pick(streets())), text(m_r.pick(streetKinds()))));
        // Twelve percent of heads get an apartment line, numbered 1 to 30 with a letter A to F.
        if (m_r.percent(12))
            row.set(col("Street 2"), QStringLiteral("Apt %1%2").arg(m_r.between(1, 30)).arg(QChar(u'A' + m_r.below(6))));
        row.set(col("City"), text(place.city));
        row.set(col("State"), text(place.state));
        // The two zip digits are padded with a zero, so 7 becomes 07.
        row.set(col("Zip Code"), text(place.zip) + QStringLiteral("%1").arg(m_r.between(1, 99), 2, 10, QLatin1Char('0')));
        row.set(col("Phone 1"), phone(m_r, text(place.area)));
    }
    if (age >= 14 && m_r.percent(75))
        row.set(col("Phone 3"), phone(m_r, QStringLiteral("614")));
    if (age >= 18)
        row.set(col("Social Security Number"),
                QStringLiteral("9%1-%2-%3").arg(digits(m_r, 2), digits(m_r, 2), digits(m_r, 4)));
    row.set(col("Sex"), female ? QStringLiteral("Female") : QStringLiteral("Male"));
    row.set(col("Date of Birth"), p.birth);
    row.set(col("Country"), QStringLiteral("USA"));
    row.set(col("Billing Code"), QStringLiteral("A"));
    row.set(col("EntityType"), 1);
    row.set(col("Inactive"), false);
    row.set(col("In Collections"), false);
    row.set(col("Flag"), 0);
    row.set(col("User Code"), m_ref.user);
    row.set(col("Patient Reference Balance"), Currency());
    row.set(col("Patient_Remainder_Balance"), Currency());
    row.set(col("Last Payment Amount"), Currency());
    row.set(col("Last Patient Payment Amount"), Currency());
    // Adults from 18 to 66 have an employer 78 percent of the time. 67 and over are retired, and
    // other adults are not employed.
    if (age >= 18 && age < 67 && m_r.percent(78)) {
        p.employer = m_r.pick(m_ref.employers);
        row.set(col("Employment Status"), m_r.percent(85) ? QStringLiteral("Full time") : QStringLiteral("Part time"));
        row.set(col("Employer"), p.employer);
        row.set(col("Work Phone"), phone(m_r, QStringLiteral("614")));
    } else if (age >= 67) {
        row.set(col("Employment Status"), QStringLiteral("Retired"));
    } else if (age >= 18) {
        row.set(col("Employment Status"), QStringLiteral("Not employed"));
    }
    if (age >= 18 && m_r.percent(45))
        row.set(col("EMail"), QStringLiteral("%1.%2@example.com").arg(first.toLower(), last.toLower().remove(u' ').remove(u'\'')).left(35));
    row.set(col("Medical Record Number"), QStringLiteral("MR") + digits(m_r, 7));
    return p;
}

// A supplement gets only its carrier, holder and covered percent, never a copay or deductible.
// This holds for the secondary plans, the injury carriers and the state plan on top of Medicare.
Policy Household::policy(const Carrier* carrier, int holder, bool supplement)
{
    Policy p;
    p.carrier = carrier;
    p.holder = holder;
    p.covered = carrier->coveredPercent;
    if (supplement)
        return p;
    const QByteArray type(carrier->type);
    if (type == "Group Health Plan" || type == "PPO" || type == "HMO" || type == "Military") {
        // The copay in whole units, drawn by position: 20 and 25 each fill two of the eight
        // places.
        static const int copays[] = {0, 10, 20, 20, 25, 25, 30, 40};
        p.copay = Currency::fromUnits(m_r.pick(copays));
    } else if (type == "Medicaid") {
        p.copay = m_r.percent(50) ? Currency::fromUnits(3) : Currency();
    }
    // The draw is made only when the carrier has a deductible, so carriers with none leave the
    // stream untouched here.
    if (carrier->deductible > 0 && m_r.percent(55))
        p.deductible = Currency::fromUnits(carrier->deductible);
    return p;
}

QList<Policy> Household::familyPolicies(int head, int spouse, bool senior)
{
    QList<Policy> list;
    // The weights are for employer plan, state plan, Medicare and no insurance. A senior household
    // draws 5, 0, 85 and 10, so it never gets the state plan as primary; a younger one draws 80,
    // 7, 2 and 10.
    const int kind = m_r.weighted({senior ? 5 : 80, senior ? 0 : 7, senior ? 85 : 2, 10});
    if (kind == 3)
        return list;   // no insurance: the household pays itself
    if (kind == 2) {
        // Medicare, or its managed-care plan; often a supplement, rarely the state plan on top.
        const bool managed = m_r.percent(18);
        list << policy(m_ref.carriers.value(managed ? QStringLiteral("MCA01") : QStringLiteral("MCR01")), head, false);
        if (!managed && m_r.percent(55))
            list << policy(m_ref.carriers.value(QStringLiteral("HSS01")), head, true);
        if (m_r.percent(6))
            list << policy(m_ref.carriers.value(QStringLiteral("MCD01")), head, true);
        return list;
    }
    if (kind == 1) {
        list << policy(m_ref.carriers.value(QStringLiteral("MCD01")), head, false);
        return list;
    }
    // The primary employer plan is held by the head, index 0.
    list << policy(m_r.pick(m_ref.commercial), head, false);
    // A spouse has a second plan 30 percent of the time. Drawing the same carrier as the primary
    // adds no second policy. The spouse's percent draw is made only when there is a spouse.
    if (spouse >= 0 && m_r.percent(30)) {
        const Carrier* second = m_r.pick(m_ref.commercial);
        if (second != list.front().carrier)
            list << policy(second, spouse, true);
    } else if (m_r.percent(4)) {
        list << policy(m_ref.carriers.value(QStringLiteral("GRS01")), head, true);
    }
    // A household that ended with exactly two plans adds GRS01 as a third 8 percent of the time.
    if (list.size() == 2 && m_r.percent(8))
        list << policy(m_ref.carriers.value(QStringLiteral("GRS01")), head, true);
    return list;
}

void Household::makeCases(int personIndex, const QList<Policy>& family, int guarantor)
{
    const Person& p = m_people[personIndex];
    // Builds the case row, appends it, and returns a reference to the stored case. That reference
    // is good only until the next append to m_cases.
    auto addCase = [&](const QString& description, QList<Policy> policies, bool cash) -> CaseSim& {
        CaseSim cs;
        cs.person = personIndex;
        cs.guarantor = guarantor;
        cs.policies = policies;
        cs.cash = cash;
        cs.opened = p.since;
        cs.closed = m_asOf;
        RowData& row = cs.row;
        row.set(col("Chart Number"), p.chart);
        // The position in m_cases plus one. write maps it to the real number, and lineFor copies
        // it onto every line until then.
        row.set(col("Case Number"), std::int64_t(m_cases.size() + 1));   // temporary until written
        row.set(col("Description"), description);
        row.set(col("Guarantor"), m_people[guarantor].chart);
        row.set(col("Print Patient Statements"), true);
        // Married only for the first two people of the household, and only when the second is an
        // adult; everyone else is single.
        row.set(col("Marital Status"), p.age < 18 ? QStringLiteral("Single")
                                                  : personIndex <= 1 && m_people.size() > 1 && m_people[1].age >= 18
                                                      ? QStringLiteral("Married")
                                                      : QStringLiteral("Single"));
        row.set(col("Student Status"), p.age >= 5 && p.age < 23 ? QStringLiteral("Full time") : QStringLiteral("Non-student"));
        row.set(col("Employment Status"), p.row.value(col("Employment Status")));
        row.set(col("Employer"), p.employer);
        const QString provider = m_r.pick(m_ref.providers);
        row.set(col("Assigned Provider"), provider);
        row.set(col("Primary Care Provider"), provider);
        if (m_r.percent(25))
            row.set(col("Referring Provider"), m_r.pick(m_ref.referring));
        if (m_r.percent(30))
            row.set(col("Referral Source"), m_r.pick(m_ref.referralSources));
        row.set(col("Billing Code"), cash ? QStringLiteral("D") : QStringLiteral("A"));
        row.set(col("Date Created"), p.since);
        row.set(col("Cash Case"), cash);
        row.set(col("Case Closed"), false);
        row.set(col("Deductible Met"), false);
        row.set(col("Related to Employment"), false);
        row.set(col("Related to Accident"), QStringLiteral("No"));
        row.set(col("Eligibility Verified"), QStringLiteral("3"));
        row.set(col("Eligibility Verified Date"), p.since);
        row.set(col("User Code"), m_ref.user);
        QString priceCode = QStringLiteral("A");
        if (cash)
            priceCode = QStringLiteral("D");
        for (int n = 1; n <= policies.size(); ++n) {
            const Policy& pol = policies[n - 1];
            const QString sfx = QStringLiteral(" #%1").arg(n);
            const int holder = pol.holder;
            // Self when the person holds the policy, Child when under 18, Spouse otherwise. The
            // relationship codes 18, 19 and 01 follow from that.
            const QString relationship = holder == personIndex ? QStringLiteral("Self")
                                         : m_people[personIndex].age < 18 ? QStringLiteral("Child")
                                                                          : QStringLiteral("Spouse");
            const QString code = relationship == u"Self" ? QStringLiteral("18")
                                 : relationship == u"Child" ? QStringLiteral("19")
                                                            : QStringLiteral("01");
            row.set(QStringLiteral("Insured") + sfx, m_people[holder].chart);
            row.set(QStringLiteral("Insured Relationship") + sfx, relationship);
            row.set(QStringLiteral("Insured Relationship Code") + sfx, code);
            row.set(QStringLiteral("Insurance Carrier") + sfx, text(pol.carrier->code));
            row.set(QStringLiteral("Accept Assignment") + sfx, true);
            row.set(QStringLiteral("Policy Number") + sfx, QChar(u'A' + m_r.below(26)) + digits(m_r, 9));
            if (QByteArray(pol.carrier->type) == "Group Health Plan" || QByteArray(pol.carrier->type) == "PPO")
                row.set(QStringLiteral("Group Number") + sfx, QStringLiteral("G") + digits(m_r, 6));
            for (char cat = 'A'; cat <= 'H'; ++cat) {
                // Category B, the check-ups, is covered in full; the other categories A to H take
                // the policy's percent.
                const int pct = cat == 'B' ? 100 : pol.covered;
                row.set(QStringLiteral("Percent Covered %1").arg(QChar(cat)) + sfx, double(pct));
            }
            // sfx.trimmed() yields "#1", so the column is "Policy #1 Start Date". The policy
            // starts up to 899 days before the person was first seen.
            row.set(QStringLiteral("Policy %1 Start Date").arg(sfx.trimmed()), p.since.addDays(-m_r.below(900)));
            // Only the first policy sets copay, deductible and price code. MCR01 and MCA01 give
            // price code B and MCD01 gives C; 12 percent of other cases get one of E to H. A cash
            // case has no policies and keeps D.
            if (n == 1) {
                row.set(col("Copayment Amount"), pol.copay);
                row.set(col("Annual Deductible"), pol.deductible);
                const QByteArray c(pol.carrier->code);
                if (c == "MCR01" || c == "MCA01")
                    priceCode = QStringLiteral("B");
                else if (c == "MCD01")
                    priceCode = QStringLiteral("C");
                else if (m_r.percent(12))
                    priceCode = QString(QChar(u'E' + m_r.below(4)));
            }
        }
        // The second policy is marked as a crossover claim only when it is HSS01.
        if (policies.size() >= 2)
            row.set(col("Policy #2 Crossover Claim"), QByteArray(policies[1].carrier->code) == "HSS01");
        row.set(col("Price Code"), priceCode);
        // An empty Policy Type is stored as null by Appender.
        row.set(col("Policy Type"), policies.isEmpty() ? QString() : QStringLiteral("A"));
        m_cases.append(cs);
        return m_cases.back();
    };

    // The main case: the family's policies, or cash now and then.
    const bool cash = family.isEmpty() ? m_r.percent(75) : m_r.percent(4);
    QList<Policy> policies = cash ? QList<Policy>() : family;
    // Adult children and spouses on their own plan are rare; keep the family's.
    addCase(p.age < 18 ? QStringLiteral("Pediatric care") : QStringLiteral("General care"), policies, cash);

    // Now and then an injury with its own payer.
    if (p.age >= 18 && p.age < 67 && m_r.percent(7)) {
        // It is a work injury only for someone with an employer, half the time; otherwise an auto
        // accident.
        const bool work = !p.employer.isEmpty() && m_r.percent(50);
        const QString carrier = work ? QStringLiteral("NGC01") : QStringLiteral("PAI01");
        Policy pol = policy(m_ref.carriers.value(carrier), personIndex, true);
        // The injury falls between the start of the history and 60 days before its end, with a
        // range of at least one day.
        const QDate injury = m_start.addDays(m_r.below(std::max<qint64>(1, m_start.daysTo(m_asOf) - 60)));
        // An injury before the person was first seen adds no case. The draws for it are used up
        // all the same.
        if (injury < p.since)
            return;
        // cs is used at once, before any further append to m_cases could move it.
        CaseSim& cs = addCase(work ? QStringLiteral("Work injury") : QStringLiteral("Auto accident"), {pol}, false);
        cs.opened = injury;
        // An injury case stays open for at most 150 days.
        cs.closed = std::min(m_asOf, injury.addDays(150));
        RowData& row = cs.row;
        row.set(col("Date Created"), injury);
        row.set(col("Date of Injury/Illness"), mdy(injury));
        row.set(col("Date First Consulted"), injury);
        row.set(col("Illness Indicator"), QStringLiteral("Injury"));
        row.set(col("Billing Code"), work ? QStringLiteral("C") : QStringLiteral("E"));
        if (work) {
            row.set(col("Related to Employment"), true);
            row.set(col("Nature of Accident"), QStringLiteral("Work Injury/Non-collision"));
        } else {
            row.set(col("Related to Accident"), QStringLiteral("Auto"));
            row.set(col("Accident State"), QStringLiteral("OH"));
            row.set(col("Nature of Accident"), QStringLiteral("Work Injury/Collision"));
            if (m_r.percent(40))
                row.set(col("Attorney"), m_r.pick(m_ref.attorneys));
        }
        // The case's diagnosis heads the list of every visit of this case.
        row.set(col("Diagnosis 1"), m_r.percent(50) ? QStringLiteral("M54.50") : QStringLiteral("S93.401A"));
    }
}

void Household::makePeople(ChartNumbers& charts, int limit)
{
    m_last = text(m_r.pick(lastNames()));
    const int kind = m_r.weighted({30, 22, 30, 10, 8});   // single, couple, family, single parent, children only
    // Only single people and couples can be seniors, 38 percent of them.
    const bool senior = (kind == 0 || kind == 1) && m_r.percent(38);
    const int headAge = senior ? m_r.between(65, 92) : m_r.between(22, 64);
    const bool headFemale = m_r.percent(52);

    m_people.append(makePerson(m_last, headFemale, headAge, nullptr));
    int spouse = -1;
    if (kind == 1 || kind == 2) {
        spouse = int(m_people.size());
        // The spouse's age lies within six years of the head's, clamped to 20 to 95. The address
        // comes from the head.
        m_people.append(makePerson(m_last, !headFemale, std::clamp(headAge + m_r.between(-6, 6), 20, 95), &m_people[0]));
    }
    if (kind >= 2) {
        // The zero weight at index 0 gives a family 1 to 4 children, never none.
        const int children = m_r.weighted({0, 35, 40, 18, 7});
        for (int i = 0; i < children; ++i) {
            // A child is at most 17 and at most the head's age minus 20, less up to 11 years. A
            // head of 30 gives ages 0 to 10.
            const int age = std::clamp(std::min(headAge - 20, 17) - m_r.below(12), 0, 17);
            m_people.append(makePerson(m_last, m_r.percent(50), age, &m_people[0]));
        }
    }
    // The head pays for a household of children only, but is no patient of the practice.
    if (kind == 4)
        m_people[0].patient = false;
    // Keep to the number of patients still wanted.
    int patients = 0;
    // People past the limit stop being patients, in order, the head first.
    for (Person& p : m_people) {
        if (!p.patient)
            continue;
        if (patients >= limit)
            p.patient = false;
        else
            ++patients;
    }
    // Trailing non-patients are dropped, but the head always stays as guarantor, even when not a
    // patient.
    while (m_people.size() > 1 && !m_people.back().patient)
        m_people.removeLast();

    const qint64 span = m_start.daysTo(m_asOf);
    // Forty-five percent of households start on the first day of the history; the rest start a
    // drawn number of days in, up to span − 20.
    const QDate householdSince = m_start.addDays(m_r.below(int(std::max<qint64>(1, span - 20))) * (m_r.percent(45) ? 0 : 1));
    for (int i = 0; i < m_people.size(); ++i) {
        Person& p = m_people[i];
        // Chart numbers come from the one ChartNumbers of the run, so numbers are unique across
        // households.
        p.chart = charts.next(p.row.text(col("Last Name")), p.row.text(col("First Name")));
        p.row.set(col("Chart Number"), p.chart);
        // Each person is first seen up to 59 days after the household, but never before birth nor
        // after asOf.
        p.since = std::max(householdSince.addDays(m_r.below(60)), p.birth);
        p.since = std::min(p.since, m_asOf);
        p.row.set(col("Date Created"), p.since);
        p.row.set(col("Patient Type"), p.patient ? QStringLiteral("Patient") : QStringLiteral("Guarantor"));
        p.row.set(col("Signature on File"), m_r.percent(92));
        p.row.set(col("SOF Date"), p.since);
        p.row.set(col("Assigned Provider"), m_r.pick(m_ref.providers));
    }

    // The head, index 0, holds the family's policies.
    const QList<Policy> family = familyPolicies(0, spouse, senior);
    for (int i = 0; i < m_people.size(); ++i) {
        if (!m_people[i].patient)
            continue;
        // A spouse on Medicare of his own is the common case for seniors; share the family's plans.
        makeCases(i, family, 0);
    }
}

// A blank line for the case, with the zero references, false flags and zero amounts the posting
// rules start from. The rules fill in the code's part.
RowData Household::lineFor(int caseIndex, const QDate& date, const QString& document)
{
    const CaseSim& cs = m_cases[caseIndex];
    RowData line;
    line.set(col("Chart Number"), cs.row.value(col("Chart Number")));
    line.set(col("Case Number"), cs.row.value(col("Case Number")));
    line.set(col("Claim Number"), 0);
    line.set(col("Statement Number"), 0);
    line.set(col("Deposit ID"), 0);
    line.set(col("CC Entry Number"), 0);
    line.set(col("Date From"), date);
    line.set(col("Date To"), date);
    line.set(col("Document Number"), document);
    line.set(col("Attending Provider"), cs.row.value(col("Assigned Provider")));
    line.set(col("Facility"), cs.row.value(col("Facility")));
    line.set(col("Units"), 1.0);
    line.set(col("Date Created"), date);
    line.set(col("User Code"), m_ref.user);
    line.set(col("Documentation Type"), QStringLiteral("T"));
    line.set(col("Claim Item Rejected"), false);
    for (int n = 1; n <= 3; ++n)
        line.set(QStringLiteral("Billed to Insured %1").arg(n), false);
    line.set(col("Attorney Paid"), false);
    line.set(col("Attorney Responsible"), false);
    for (const char* column : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                               "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"})
        line.set(text(column), Currency());
    return line;
}

// The rules fill a line from its code and what they read of its case, except around a global
// surgical period (a code that opens one, a date inside one). Elsewhere the line they make is made
// once for each code and kind of case and reused with each line's own patient, case, provider,
// date, document, diagnoses and amount: the same rules, not run again on the same inputs.
const QString& Household::profile(int caseIndex)
{
    // Price code A, no cash, one assigned carrier HRB01 and no others give "A|-|" followed by the
    // copay's raw value, then "|HRB01+|-|-".
    CaseSim& cs = m_cases[caseIndex];
    if (cs.profile.isEmpty()) {
        const RowData& r = cs.row;
        QString p = r.text(col("Price Code")) + u'|' + (r.flag(col("Cash Case")) ? u'C' : u'-') + u'|'
                    + QString::number(r.money(col("Copayment Amount")).raw());
        for (int n = 1; n <= 3; ++n)
            p += u'|' + r.text(QStringLiteral("Insurance Carrier #%1").arg(n))
                 + (r.flag(QStringLiteral("Accept Assignment #%1").arg(n)) ? u'+' : u'-');
        // Cached on first use. The case's price code, cash flag, copay and carriers do not change
        // after makeCases, so the key stays valid.
        cs.profile = p;
    }
    return cs.profile;
}

// Lays one line's own values over a line made or reused: the case's chart, case number, provider
// and facility, the date three times, and the document.
void Household::stamp(RowData& line, int caseIndex, const QDate& date, const QString& document)
{
    const RowData& cs = m_cases[caseIndex].row;
    line.set(Col::chartNumber, cs.value(Col::chartNumber));
    line.set(Col::caseNumber, cs.value(Col::caseNumber));
    line.set(Col::attendingProvider, cs.value(Col::assignedProvider));
    line.set(Col::facility, cs.value(Col::facility));
    line.set(Col::dateFrom, date);
    line.set(Col::dateTo, date);
    line.set(Col::dateCreated, date);
    line.set(Col::documentNumber, document);
}

int Household::addTxn(RowData&& row, int caseIndex, const QDate& date, bool charge, int deposit)
{
    Txn t;
    t.row = std::move(row);
    // Applications made before write refer to this temporary number.
    t.temp = m_temp.next();
    t.caseIndex = caseIndex;
    t.date = date;
    // Sequence starts at 1 and grows with each line. It orders lines of the same date when write
    // sorts them.
    t.sequence = ++m_sequence;
    t.charge = charge;
    t.deposit = deposit;
    // Only payment-side lines can be deductibles.
    t.deductible = !charge && TransactionTypes::isDeductible(t.row.text(Col::transactionType));
    m_txns.push_back(std::move(t));
    // The index into the deque, which stays valid as more lines are added.
    return int(m_txns.size()) - 1;
}

int Household::postCharge(int caseIndex, const QDate& date, const QString& document, const QString& codeText,
                          const QStringList& diagnoses)
{
    CaseSim& cs = m_cases[caseIndex];
    const RowData& code = m_ref.code(codeText);
    const Code* info = m_ref.codeInfo.value(codeText);
    // A line is made fresh instead of reused when reuse is off, when the code opens a global
    // period, or when the date lies inside the case's held period.
    const bool dated = !m_lines->reuse || (info && info->globalDays > 0) || cs.held.covers(date);
    const QString key = codeText + u'|' + profile(caseIndex);
    RowData line;
    // A cached line is taken only when the line is not dated; a dated key is looked up but never
    // used.
    if (auto it = m_lines->charges.constFind(key); !dated && it != m_lines->charges.constEnd()) {
        line = *it;
    } else {
        line = lineFor(caseIndex, date, document);
        line.set(col("Procedure Code"), codeText);
        // cs.held reaches the rules with the context. simulate later finds there a period that
        // began on the visit's date.
        Posting::ChargeContext ctx{cs.row, m_ref.options, cs.held, true};
        Posting::applyChargeDefaults(*m_c, line, code, ctx);
        Posting::ResponsibilityContext resp{cs.row, &code, true, {}, &cs.held};
        Posting::applyResponsibility(*m_c, line, resp);
        // Only undated lines are kept for reuse.
        if (!dated)
            m_lines->keep(m_lines->charges, key, line);
    }
    // The line's own values overwrite whatever the cached line carried over from an earlier case.
    stamp(line, caseIndex, date, document);
    // Four slots, each flagged, coded and described. Unused slots are cleared, so a reused line
    // keeps no diagnoses of its own.
    for (int i = 0; i < 4; ++i) {
        const bool has = i < diagnoses.size();
        line.set(Col::diagnosisPointer[i], has);
        line.set(Col::diagnosisCode[i], has ? diagnoses[i] : QString());
        line.set(Col::diagnosisDescription[i], has ? m_ref.diagnoses.value(diagnoses[i]) : QString());
    }
    const int index = addTxn(std::move(line), caseIndex, date, true, -1);

    // The automatic tax line of a taxable product.
    if (info && info->taxable) {
        Currency taxable;
        Posting::TaxContext tax{m_ref.options, taxable};
        // A tax line comes back only when the rules find tax due on the product line just added.
        if (auto taxLine = Posting::afterChargePosted(*m_c, m_boxes, m_txns[index].row, &code, true, Currency(), tax)) {
            RowData line2 = lineFor(caseIndex, date, document);
            // The rules' tax columns are copied onto a fresh blank line, which the tax code's
            // responsibility then fills.
            for (const QString& column : taxLine->columns())
                line2.set(column, taxLine->value(column));
            const RowData& taxCode = m_ref.code(Codes::Tax);
            Posting::ResponsibilityContext taxResp{cs.row, &taxCode, true, {}, &cs.held};
            Posting::applyResponsibility(*m_c, line2, taxResp);
            addTxn(std::move(line2), caseIndex, date, true, -1);
        }
    }
    // Returns the product line's index. A tax line, when one is made, is the very next entry,
    // which visit relies on.
    return index;
}

int Household::postPayment(int caseIndex, const QDate& date, const QString& document, const QString& codeText,
                           Currency typed, const QString& whoPaid, int deposit, const QString& description,
                           const QString& check)
{
    CaseSim& cs = m_cases[caseIndex];
    const RowData& code = m_ref.code(codeText);
    // Who paid is part of the key, so the same code gets separate lines for the guarantor and each
    // carrier.
    const QString key = codeText + u'|' + whoPaid + u'|' + profile(caseIndex);
    const RowData* made = nullptr;
    // Payment lines are reused whenever reuse is on. Unlike charges, a global period does not stop
    // it.
    if (m_lines->reuse)
        if (auto it = m_lines->payments.constFind(key); it != m_lines->payments.constEnd())
            made = &*it;
    RowData line;
    if (made) {
        line = *made;
    } else {
        // The code fills the line (its amount from the code's fee, which the typing replaces).
        line = lineFor(caseIndex, date, document);
        line.set(col("Procedure Code"), codeText);
        line.set(col("Who Paid"), whoPaid);
        Posting::PaymentContext ctx{cs.row, m_ref.options, true};
        Posting::applyPaymentDefaults(*m_c, line, code, ctx);
        Posting::ResponsibilityContext resp{cs.row, &code, true, {}, &cs.held};
        Posting::applyResponsibility(*m_c, line, resp);
        m_lines->keep(m_lines->payments, key, line);
    }
    stamp(line, caseIndex, date, document);
    // The description is cut to 30 characters. An empty one clears any description left from the
    // cached line.
    line.set(Col::description, description.left(30));
    if (!check.isEmpty())
        line.set(Col::checkNumber, check);

    // Then the amount is typed.
    const QString type = line.text(Col::transactionType);
    const Currency before = line.money(Col::amount);
    // typedPaymentAmount turns the typed amount into the stored one, by transaction type and the
    // code's negative flag. Callers apply the stored Amount, not what they typed.
    const Currency amount = Posting::typedPaymentAmount(typed, type, code.flag(col("Adjustment Amount Negativ")));
    line.set(Col::amount, amount);
    // The unapplied amount moves by the same change as the amount, from the line's earlier amount
    // to the typed one.
    line.set(Col::unappliedAmount, Posting::unappliedAfterAmountChange(line.money(Col::unappliedAmount), before, amount));
    return addTxn(std::move(line), caseIndex, date, false, deposit);
}

// One application of a payment or adjustment to a charge, and the charge's amounts paid rebuilt
// from its applications. A deductible's application records the amount the carrier left to the
// patient; it pays nothing, so it stays out of the amounts paid.
void Household::apply(int payment, int charge, Currency amount, const QString& whoPaid)
{
    Txn& p = m_txns[payment];
    ApplicationRow a;
    a.paymentReference = p.temp;
    a.chargeReference = m_txns[charge].temp;
    a.paymentAmount = amount;
    // Adjustments carry no who-paid on their application.
    a.whoPaid = TransactionTypes::isAdjustment(p.row.text(col("Transaction Type"))) ? QString() : whoPaid;
    a.depositId = p.deposit;   // mapped to the real deposit when written
    m_apps.append(a);
    // A deductible's application is recorded but not listed under the charge, so refreshCharge
    // never counts it as paid.
    if (!p.deductible)
        m_appsOfCharge[a.chargeReference].append(int(m_apps.size()) - 1);
    // The charge's amounts paid are rebuilt at once, so remainder reads the new balance straight
    // after.
    refreshCharge(charge);
}

// Sums by payer over all of the charge's applications each time, so the order of applying does not
// matter. The cost grows with the number of applications on the charge.
void Household::refreshCharge(int charge)
{
    QList<ApplicationRow> rows;
    for (int i : m_appsOfCharge.value(m_txns[charge].temp))
        rows.append(m_apps[i]);
    Applications::writePaidSums(m_txns[charge].row, Applications::sumByPayer(rows));
}

// Starts with a zero payment amount. settleClaim and billGuarantors set the real total once the
// applications are known.
int Household::newDeposit(const QDate& date, const QString& payorType, const QString& method, const QString& payor,
                          const QString& payorName, const QString& check, bool insurance)
{
    DepositSim d;
    RowData& row = d.row;
    row.set(col("Deposit Date"), date);
    // An insurance deposit's description is the carrier's name, which settleClaim later replaces
    // with name and date. A patient deposit's description starts with "Payment".
    row.set(col("Description"), (insurance ? payorName : QStringLiteral("Payment ") + payorName).left(30));
    row.set(col("Payor Type"), payorType);
    row.set(col("Payment Method"), method);
    row.set(col("Copay"), false);
    if (insurance)
        row.set(col("Insurance Code"), payor);
    else
        row.set(col("Chart Number"), payor);
    row.set(col("Check Number"), check);
    row.set(col("Payor Name"), payorName.left(30));
    row.set(col("Deposit Code"), insurance ? QStringLiteral("I") : QStringLiteral("P"));
    if (insurance) {
        row.set(col("Payment Code"), Codes::InsurancePayment);
        row.set(col("Adjustment Code"), Codes::InsuranceWriteOff);
        row.set(col("Withhold Code"), Codes::Withhold);
        row.set(col("Deductible Code"), Codes::Deductible);
        row.set(col("Take Back Code"), Codes::TakeBack);
    } else {
        row.set(col("Payment Code"), method == u"Cash" ? Codes::Cash
                                                : method == u"Check" ? Codes::Check
                                                                     : Codes::Card);
        row.set(col("Adjustment Code"), Codes::PatientWriteOff);
        // Patient deposits always name the check copay code, whatever the method.
        row.set(col("Copayment_Code"), Codes::CheckCopay);
    }
    row.set(col("User Code"), m_ref.user);
    row.set(col("Date Created"), date);
    row.set(col("CC Entry Number"), 0);
    row.set(col("Payment Amount"), Currency());
    row.set(col("Unapplied Amount"), Currency());
    m_deposits.append(d);
    return int(m_deposits.size()) - 1;
}

// The guarantor's part of a charge after an application, as payment application leaves it: settled
// at a zero balance, otherwise owed when the guarantor is responsible.
void settleGuarantor(RowData& charge)
{
    // The balance is read after the application has been rebuilt into the line.
    const Currency balance = Posting::remainder(charge);
    const bool copay = charge.flag(col("Copayment_Required"));
    // A zero balance settles the guarantor's part, and the copay too when the line required one.
    if (balance.isZero()) {
        charge.set(col("Guarantor Paid"), true);
        if (copay)
            charge.set(col("Copayment_Paid"), true);
        return;
    }
    // With a balance left, Guarantor Paid is true only when the guarantor is not responsible.
    charge.set(col("Guarantor Paid"), !charge.flag(col("Guarantor Responsible")));
    // A credit balance, from overpaying, also marks the copay paid.
    if (copay && balance < Currency())
        charge.set(col("Copayment_Paid"), true);
}

void Household::visit(int personIndex, int caseIndex, const QDate& date, bool first, bool followUp)
{
    CaseSim& cs = m_cases[caseIndex];
    const Person& p = m_people[personIndex];
    // The age at the visit: one year off for each whole 365 days before asOf.
    const int age = p.age - int(date.daysTo(m_asOf) / 365);
    // The document number is the date as yyMMdd, then a four-digit counter starting at 0001 that
    // wraps at 10000. Every line of the visit shares it.
    const QString document = date.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(++m_documents % 10000, 4, 10, QLatin1Char('0'));

    // Diagnoses of the visit: the case's own first, then what brought the patient in.
    QStringList dx;
    // The case's own diagnosis comes first, as on an injury case.
    if (!cs.row.isBlank(col("Diagnosis 1")))
        dx << cs.row.text(col("Diagnosis 1"));
    const QList<Diagnosis>& all = diagnoses();
    // The target count is drawn again at each check, and duplicates are passed over. dx ends with
    // one to three codes.
    while (dx.size() < 1 + m_r.below(3)) {
        const QString d = text(all[m_r.below(int(all.size()))].code);
        if (!dx.contains(d))
            dx << d;
    }

    QList<int> charges;
    auto charge = [&](const QString& code) {
        const int i = postCharge(caseIndex, date, document, code, dx);
        charges << i;
        // A tax line follows its product.
        if (i + 1 < int(m_txns.size()))
            charges << i + 1;
        return i;
    };
    auto pickUse = [&](Use u) { return text(m_r.pick(m_ref.uses(u))->code); };

    // The main service.
    bool preventive = false;
    // A first visit always starts with a new-patient code.
    if (first && !followUp) {
        charge(pickUse(Use::NewVisit));
    } else if (!followUp && m_r.percent(18) && cs.policies.size() + cs.cash > 0) {
        for (const Code* c : m_ref.uses(Use::Preventive))
            if (age >= c->minAge && age <= c->maxAge) {
                charge(text(c->code));
                preventive = true;
                break;
            }
        if (!preventive)
            charge(pickUse(Use::Visit));
    } else {
        // 99213 fills three of the seven places and 99214 two. Follow-ups are charged from this
        // list too.
        static const char* const weights[] = {"99212", "99213", "99213", "99213", "99214", "99214", "99215"};
        charge(text(m_r.pick(weights)));
    }
    if (!followUp) {
        // Labs come with a venipuncture and an outside test, or else 14 percent of the time an
        // inside test. Check-ups draw labs and immunizations more often.
        if (m_r.percent(preventive ? 45 : 18)) {
            charge(QStringLiteral("36415"));
            charge(pickUse(Use::OutsideLab));
        } else if (m_r.percent(14)) {
            charge(pickUse(Use::InsideLab));
        }
        if (m_r.percent(preventive ? 40 : 8)) {
            charge(QStringLiteral("90471"));
            charge(m_r.percent(60) ? QStringLiteral("90686") : QStringLiteral("90715"));
        } else if (m_r.percent(5)) {
            charge(QStringLiteral("96372"));
            charge(m_r.percent(50) ? QStringLiteral("J1030") : QStringLiteral("J3301"));
        }
        if (m_r.percent(6))
            charge(pickUse(Use::Xray));
        if (m_r.percent(4))
            charge(pickUse(Use::Minor));
        if (m_r.percent(3))
            charge(pickUse(Use::Supply));
        if (m_r.percent(2))
            charge(QStringLiteral("FORMS"));
    }

    // The copay is taken at the desk, on the first charge that asks for one.
    for (int i : charges) {
        RowData& c = m_txns[i].row;
        const Currency expected = c.money(col("Copayment_Expected_Amount"));
        // Skips lines that need no copay, expect none, or have nothing left.
        if (!c.flag(col("Copayment_Required")) || expected <= Currency() || Posting::remainder(c) <= Currency())
            continue;
        if (m_r.percent(8))
            break;   // forgot the wallet: the copay goes on the statement
        // Cash 30, check 25, card 45; only a check draws a check number.
        const int how = m_r.weighted({30, 25, 45});
        const QString code = how == 0 ? Codes::CashCopay : how == 1 ? Codes::CheckCopay : Codes::CardCopay;
        const QString check = how == 1 ? QString::number(m_r.between(1001, 9999)) : QString();
        // Now and then a little more is left on account.
        const Currency typed = m_r.percent(3) ? expected + Currency::fromUnits(10) : expected;
        const int pay = postPayment(caseIndex, date, document, code, typed, QStringLiteral("G"), -1, QString(), check);
        // The copay applied is the expected copay or the charge's remainder, whichever is smaller,
        // made negative, unless the stored payment is smaller in size. With expected 20.00,
        // remainder 12.00 and the payment stored as −20.00, the application is −12.00.
        const Currency applied = std::max(-std::min(expected, Posting::remainder(c)), m_txns[pay].row.money(col("Amount")));
        apply(pay, i, applied, QStringLiteral("G"));
        // The copay amount paid builds up with each copay application.
        c.set(col("Copayment_Amount_Paid"), roundMoney(c.money(col("Copayment_Amount_Paid")) + applied));
        c.set(col("Copayment_Paid"), Posting::copaySettled(c));
        settleGuarantor(c);
        // Only one copay is taken per visit.
        break;
    }

    // A cash case pays at the desk most of the time.
    if (cs.cash || cs.policies.isEmpty()) {
        Currency total;
        for (int i : charges)
            total += Posting::remainder(m_txns[i].row);
        // Seventy percent pay the whole remainder of the visit's charges at once.
        if (total > Currency() && m_r.percent(70)) {
            const int how = m_r.weighted({25, 25, 50});
            const QString code = how == 0 ? Codes::Cash : how == 1 ? Codes::Check : Codes::Card;
            const QString check = how == 1 ? QString::number(m_r.between(1001, 9999)) : QString();
            const int pay = postPayment(caseIndex, date, document, code, total, QStringLiteral("G"), -1, QString(), check);
            for (int i : charges) {
                const Currency due = Posting::remainder(m_txns[i].row);
                if (due > Currency()) {
                    // Each charge with something due gets that amount applied, negative, so it
                    // ends at zero.
                    apply(pay, i, -due, QStringLiteral("G"));
                    settleGuarantor(m_txns[i].row);
                }
            }
        }
    }

    if (m_r.percent(2)) {
        const int note = postPayment(caseIndex, date, document, Codes::Comment, Currency(), QString(), -1,
                                     m_r.percent(50) ? QStringLiteral("Asked for an itemized bill") : QStringLiteral("Updated insurance card"),
                                     QString());
        // The comment's Unapplied Amount is cleared, so write leaves it out when it works out
        // unapplied amounts.
        m_txns[note].row.set(col("Unapplied Amount"), Value());
    }

    // The charges a carrier is responsible for go on a claim of the case.
    QList<int> billable;
    for (int i : charges) {
        const RowData& c = m_txns[i].row;
        // Only charges with a positive amount that some insurance is responsible for go on the
        // claim.
        if (c.money(col("Amount")) > Currency()
            && (c.flag(col("Insurance 1 Responsible")) || c.flag(col("Insurance 2 Responsible"))
                || c.flag(col("Insurance 3 Responsible"))))
            billable << i;
    }
    if (!billable.isEmpty()) {
        ClaimSim claim;
        claim.caseIndex = caseIndex;
        claim.charges = billable;
        m_claims.append(claim);
        for (int i : billable)
            m_txns[i].claim = int(m_claims.size()) - 1;
        // Each visit gets at most one claim, settled at once with what happens to it up to asOf.
        settleClaim(int(m_claims.size()) - 1);
    }
    // Without a carrier to wait for, the guarantor's part is due at once.
    for (int i : charges)
        if (!m_txns[i].dueDate.isValid())
            m_txns[i].dueDate = date;
}

// Bills the claim's payers one after the other and posts what each pays, the way a deposit of the
// carrier is applied: a payment per charge, the contractual write-off, the deductible, a withhold.
void Household::settleClaim(int claimIndex)
{
    ClaimSim& claim = m_claims[claimIndex];
    CaseSim& cs = m_cases[claim.caseIndex];
    RowData& row = claim.row;
    const QDate service = m_txns[claim.charges.front()].date;
    // The claim is created one to four days after the service.
    const QDate created = service.addDays(m_r.between(1, 4));

    row.set(col("Chart Number"), cs.row.value(col("Chart Number")));
    row.set(col("Billing Code"), cs.row.value(col("Billing Code")));
    row.set(col("Provider"), cs.row.value(col("Assigned Provider")));
    row.set(col("Facility"), cs.row.value(col("Facility")));
    row.set(col("Date Created"), created);
    row.set(col("User Code"), m_ref.user);
    // The claim copies the first charge's four diagnosis codes.
    for (int d = 0; d < 4; ++d)
        row.set(QStringLiteral("Diagnosis Code %1").arg(d + 1),
                m_txns[claim.charges.front()].row.value(QStringLiteral("Diagnosis Code %1").arg(d + 1)));
    static const char* const billingMethod[] = {"Primary Billing Method", "Secondary Billing Method", "Tertiary Billing Method"};
    static const char* const billingDate[] = {"Primary Billing Date", "Secondary Billing Date", "Tertiary Billing Date"};
    static const char* const submissions[] = {"Primary Submission Count", "Secondary Submission Cnt", "Tertiary Submission Count"};
    static const char* const sent[] = {"Primary Sent", "Secondary Sent", "Tertiary Sent"};
    Currency amount;
    for (int i : claim.charges)
        amount += m_txns[i].row.money(col("Amount"));
    row.set(col("Amount"), roundMoney(amount));
    row.set(col("First Date of Service"), QDateTime(service, QTime(0, 0), Qt::UTC));
    // Every payer slot starts at status 6, unsent, with no batch. Slots with a payer are reset to
    // 1 below.
    for (int n = 1; n <= 3; ++n) {
        row.set(QStringLiteral("Batch Number %1").arg(n), 0);
        row.set(QStringLiteral("Claim Status %1").arg(n), QStringLiteral("6"));
        row.set(text(submissions[n - 1]), 0);
        row.set(text(sent[n - 1]), false);
    }
    row.set(text(billingMethod[1]), QStringLiteral("P"));
    for (int n = 1; n <= cs.policies.size(); ++n) {
        const Carrier* k = cs.policies[n - 1].carrier;
        row.set(QStringLiteral("Insurance Carrier %1").arg(n), text(k->code));
        row.set(QStringLiteral("EMC Receiver %1").arg(n), text(k->receiver));
        // The tertiary slot always bills on paper; the others follow the carrier's billing method.
        row.set(text(billingMethod[n - 1]), QByteArray(n == 3 ? "Paper" : k->billing) == "Paper" ? QStringLiteral("P")
                                                                                                   : QStringLiteral("E"));
        row.set(QStringLiteral("Claim Status %1").arg(n), QStringLiteral("1"));
    }

    QDate billed = created;
    for (int n = 1; n <= cs.policies.size(); ++n) {
        const Policy& pol = cs.policies[n - 1];
        const QString who = QString::number(n);
        const QString responsible = QStringLiteral("Insurance %1 Responsible").arg(n);
        const QString paid = QStringLiteral("Insurance %1 Paid").arg(n);
        QList<int> mine;
        // A payer's lines are the charges it is responsible for and has not yet paid.
        for (int i : claim.charges)
            if (m_txns[i].row.flag(responsible) && !m_txns[i].row.flag(paid))
                mine << i;
        if (mine.isEmpty())
            continue;
        // A claim not yet sent by asOf stops here, and later payers are not billed either.
        if (billed > m_asOf)
            return;   // waiting to be sent

        // Sent.
        const int resubmitted = m_r.percent(4) ? 1 : 0;
        row.set(QStringLiteral("Claim Status %1").arg(n), QStringLiteral("2"));
        row.set(QStringLiteral("Initial Billing Date %1").arg(n), billed);
        row.set(text(billingDate[n - 1]), billed.addDays(resubmitted * 35));
        row.set(text(submissions[n - 1]), 1 + resubmitted);
        row.set(text(sent[n - 1]), true);
        // The batch number is the count of days from the code's base date to billing, times ten,
        // plus the payer number.
        row.set(QStringLiteral("Batch Number %1").arg(n), int(QDate(2000, 1, 1).daysTo(billed)) * 10 + n);
        for (int i : mine)
            m_txns[i].row.set(QStringLiteral("Billed to Insured %1").arg(n), true);

        // Payment comes 12 to 40 days after billing.
        const QDate paidOn = billed.addDays(m_r.between(12, 40) + resubmitted * 35);
        // Payments that would come after asOf stay out, as do three percent of the rest. Thirty
        // percent of those due by asOf are turned back.
        if (paidOn > m_asOf || m_r.percent(3)) {
            // Still out with the carrier; a few were turned back.
            if (paidOn <= m_asOf && m_r.percent(30))
                row.set(QStringLiteral("Claim Status %1").arg(n), QStringLiteral("3"));
            return;
        }

        // The carrier's remittance: one deposit, applied to each charge.
        const bool eft = *pol.carrier->receiver != '\0';
        const QString check = eft ? QStringLiteral("EFT") + digits(m_r, 8) : QString::number(m_r.between(100000, 999999));
        const int deposit = newDeposit(paidOn, QStringLiteral("Insurance"), eft ? QStringLiteral("Electronic") : QStringLiteral("Check"),
                                       text(pol.carrier->code), text(pol.carrier->name), check, true);
        const QString payorText = (QStringLiteral("#") + check + u' ').left(16) + text(pol.carrier->name);
        Currency depositTotal;
        // The deductible is counted against the year of the first charge on the claim.
        const int year = m_txns[mine.front()].date.year();
        for (int i : mine) {
            RowData& c = m_txns[i].row;
            const Currency charged = c.money(col("Amount"));
            Currency pay, writeOff, deductible, withhold;
            const bool notCovered = n == 1 && c.flag(col("Primary_UB_Not_Covered"));
            if (!notCovered) {
                if (n == 1) {
                    // The allowed amount of the remittance: the carrier's fee list where it keeps
                    // one; it goes into a charge that has none yet.
                    Currency allowed = charged;
                    const Code* info = m_ref.codeInfo.value(c.text(col("Procedure Code")));
                    const QByteArray carrier(pol.carrier->code);
                    if (info && clinical(*info) && info->use != Use::Supply && carrier != "PRA01" && carrier != "RED01")
                        allowed = std::min(charged, share(Currency::fromDouble(info->fee), pol.carrier->allowedPercent));
                    if (c.money(col("Allowed Amount")).isZero())
                        c.set(col("Allowed Amount"), allowed);
                    writeOff = charged - allowed;
                    Currency base = allowed;
                    const QString category = c.text(col("Insurance Category"));
                    // Office visits with a copay and check-ups are outside the deductible.
                    const bool copayVisit = c.flag(col("Copayment_Required"))
                                            && c.money(col("Copayment_Expected_Amount")) > Currency();
                    // A deductible of 500 with 420 used and a base of 96 takes 80, so used becomes
                    // 500 and the base 16.
                    if (pol.deductible > Currency() && category != u"B" && !copayVisit) {
                        Currency& used = cs.deductibleUsed[year];
                        deductible = std::min(pol.deductible - used, base);
                        if (deductible < Currency())
                            deductible = Currency();
                        used += deductible;
                        base -= deductible;
                    }
                    const Currency copay = c.money(col("Copayment_Expected_Amount"));
                    // Allowed 96 with a copay of 20 pays 76.
                    if (c.flag(col("Copayment_Required")) && copay > Currency())
                        pay = std::max(Currency(), base - copay);
                    else
                        pay = share(base, category == u"B" ? 100 : pol.covered);
                    // A withholding carrier keeps back five percent: a payment of 76.00 becomes
                    // 72.20 with 3.80 withheld.
                    if (pol.carrier->withholds && pay > Currency()) {
                        withhold = share(pay, 5);
                        pay -= withhold;
                    }
                } else {
                    // A later payer pays its covered share of what the earlier payers left.
                    pay = share(std::max(Currency(), Posting::remainder(c)), pol.covered);
                }
                // Never more than what is left on the charge.
                const Currency left = Posting::remainder(c) - writeOff - withhold;
                // The payment is held between zero and the remainder less write-off and withhold.
                pay = std::clamp(pay, Currency(), std::max(Currency(), left));
            }
            const QString document = c.text(col("Document Number"));
            // A payment line is posted even when the amount is zero.
            const int payment = postPayment(claim.caseIndex, paidOn, document, Codes::InsurancePayment, pay, who, deposit,
                                            payorText, check);
            m_txns[payment].claim = claimIndex;
            apply(payment, i, m_txns[payment].row.money(col("Amount")), who);
            // The deposit adds up the typed amounts.
            depositTotal += pay;
            if (deductible > Currency()) {
                // The deductible line is typed as zero. Its application carries the deductible,
                // negative, and does not count as paid.
                const int d = postPayment(claim.caseIndex, paidOn, document, Codes::Deductible, Currency(), who, deposit,
                                          QStringLiteral("Carrier %1 Deductible $%2").arg(who, QString::number(deductible.toDouble(), 'f', 2)),
                                          QString());
                m_txns[d].claim = claimIndex;
                apply(d, i, -deductible, who);
            }
            if (writeOff > Currency()) {
                const int w = postPayment(claim.caseIndex, paidOn, document, Codes::InsuranceWriteOff, writeOff, QString(),
                                          deposit, QStringLiteral("Adjustment"), QString());
                m_txns[w].claim = claimIndex;
                apply(w, i, m_txns[w].row.money(col("Amount")), QString());
            }
            if (withhold > Currency()) {
                const int w = postPayment(claim.caseIndex, paidOn, document, Codes::Withhold, withhold, QString(), deposit,
                                          QStringLiteral("Adjustment"), QString());
                m_txns[w].claim = claimIndex;
                apply(w, i, m_txns[w].row.money(col("Amount")), QString());
            }
            // Marked paid by this payer, so a later run of the payer loop leaves the charge out.
            c.set(paid, true);
            settleGuarantor(c);
        }
        m_deposits[deposit].row.set(col("Payment Amount"), depositTotal);
        // Replaces the carrier's full name with 20 characters of it plus the payment date.
        m_deposits[deposit].row.set(col("Description"), (text(pol.carrier->name).left(20) + u' ' + paidOn.toString(QStringLiteral("MM/dd/yy"))));
        row.set(QStringLiteral("Claim Status %1").arg(n), QStringLiteral("6"));

        // Rarely the carrier takes part of its payment back later; the patient owes it then.
        if (m_r.permille(6)) {
            const int first = mine.front();
            const Currency back = share(-m_txns[first].row.money(QStringLiteral("Insurance %1 Amount Paid").arg(n)), 25);
            const QDate on = paidOn.addDays(m_r.between(30, 90));
            if (back > Currency() && on <= m_asOf) {
                const int tb = postPayment(claim.caseIndex, on, m_txns[first].row.text(col("Document Number")),
                                           Codes::TakeBack, back, QString(), -1, QStringLiteral("Adjustment"), QString());
                apply(tb, first, m_txns[tb].row.money(col("Amount")), QString());
                settleGuarantor(m_txns[first].row);
            }
        }
        // The guarantor's part falls due when the last carrier paid.
        for (int i : mine)
            m_txns[i].dueDate = paidOn;
        // The next payer is billed one to three days after the previous one paid.
        billed = paidOn.addDays(m_r.between(1, 3));
    }
}

// Statements to the guarantors once the carriers are done, their payments, small write-offs,
// finance charges on what stays unpaid.
void Household::billGuarantors()
{
    const bool enforce = m_ref.options.enforceAcceptAssignment;
    // Each guarantor's charges, in posting order.
    QHash<int, QList<int>> byGuarantor;   // guarantor person -> charges
    for (int i = 0; i < int(m_txns.size()); ++i)
        if (m_txns[i].charge)
            byGuarantor[m_cases[m_txns[i].caseIndex].guarantor].append(i);

    for (auto it = byGuarantor.begin(); it != byGuarantor.end(); ++it) {
        const int guarantor = it.key();
        const QList<int>& charges = it.value();
        QDate firstDue;
        for (int i : charges)
            if (m_txns[i].dueDate.isValid() && (!firstDue.isValid() || m_txns[i].dueDate < firstDue))
                firstDue = m_txns[i].dueDate;
        // A guarantor with nothing due gets no statement and draws nothing.
        if (!firstDue.isValid())
            continue;
        // How this guarantor pays: at the first statement, after a reminder or two, or not at all.
        const int habit = m_r.weighted({62, 14, 8, 16});
        // A cycle day of 1 to 28 exists in every month.
        const int cycleDay = m_r.between(1, 28);
        QDate run(firstDue.year(), firstDue.month(), cycleDay);
        // The first run comes after the first due date.
        if (run <= firstDue)
            run = run.addMonths(1);
        // Charges in the order they fall due; each is looked at once, when it does.
        QList<int> pending;
        for (int i : charges)
            if (m_txns[i].dueDate.isValid() && m_txns[i].statement < 0)
                pending << i;
        // A stable sort keeps posting order among charges due the same day.
        std::stable_sort(pending.begin(), pending.end(), [&](int a, int b) { return m_txns[a].dueDate < m_txns[b].dueDate; });
        qsizetype next = 0;
        QList<int> open;   // statements with a balance
        bool financeCharged = false, collections = false;
        const Person& g = m_people[guarantor];
        for (; run <= m_asOf; run = run.addMonths(1)) {
            // What became due since the last run.
            QList<int> fresh;
            // Each pending charge is looked at once, on the first run on or after its due date.
            for (; next < pending.size() && m_txns[pending[next]].dueDate <= run; ++next) {
                const Txn& t = m_txns[pending[next]];
                // Only charges with something left that PatientDue counts as the guarantor's go on
                // a statement.
                if (Posting::remainder(t.row) > Currency() && PatientDue::matches(t.row, enforce))
                    fresh << pending[next];
            }
            if (!fresh.isEmpty()) {
                StatementSim s;
                s.guarantor = guarantor;
                s.charges = fresh;
                s.created = run;
                RowData& row = s.row;
                row.set(col("Statement Type"), QStringLiteral("S"));
                row.set(col("Chart Number"), g.chart);
                row.set(col("Phone Number"), g.row.value(col("Phone 1")));
                // Twenty percent of statements are billed electronically.
                row.set(col("Billing Method"), m_r.percent(20) ? QStringLiteral("E") : QStringLiteral("P"));
                row.set(col("Date Created"), run);
                row.set(col("User Code"), m_ref.user);
                row.set(col("Batch Number"), 0);
                row.set(col("Submission Count"), 0);
                row.set(col("Status"), QStringLiteral("1"));
                m_statements.append(s);
                const int si = int(m_statements.size()) - 1;
                for (int i : fresh) {
                    m_txns[i].statement = si;
                    m_txns[i].row.set(col("Date of First Statement"), run);
                }
                open << si;
            }
            // Send what is open, and see what the guarantor does about it.
            for (int k = 0; k < open.size(); ++k) {
                StatementSim& s = m_statements[open[k]];
                Currency balance;
                for (int i : s.charges)
                    balance += Posting::remainder(m_txns[i].row);
                // A paid-off statement leaves the open list and draws nothing more.
                if (balance <= Currency()) {
                    open.removeAt(k--);
                    continue;
                }
                // A statement is sent at most three times, and not within the last three days of
                // the history.
                if (s.sent < 3 && run.daysTo(m_asOf) >= 3) {
                    ++s.sent;
                    RowData& row = s.row;
                    row.set(col("Status"), QStringLiteral("2"));
                    if (s.sent == 1)
                        row.set(col("Initial Billing Date"), run);
                    if (s.sent == 2)
                        row.set(col("Second Billing Date"), run);
                    row.set(col("Last Billing Date"), run);
                    row.set(col("Submission Count"), s.sent);
                    row.set(col("Batch Number"), int(QDate(2000, 1, 1).daysTo(run)));
                    row.set(col("Next Statement Date"), run.addMonths(1));
                    for (int i : s.charges) {
                        if (s.sent == 2)
                            m_txns[i].row.set(col("Date of Second Statement"), run);
                        m_txns[i].row.set(col("Date of Last Statement"), run);
                    }
                }
                if (s.sent == 0)
                    continue;
                // The payment or write-off comes 6 to 24 days after the run.
                const QDate payDay = run.addDays(m_r.between(6, 24));
                // Pays only by asOf, and only once the statement has been sent often enough for
                // the habit.
                const bool pays = payDay <= m_asOf && habit < 3 && s.sent >= habit + 1;
                if (pays) {
                    // A check, a card or cash by mail, from a deposit of the guarantor; applied to
                    // each charge of the statement.
                    const int how = m_r.weighted({60, 30, 10});
                    const QString method = how == 0 ? QStringLiteral("Check") : how == 1 ? QStringLiteral("Credit Card") : QStringLiteral("Cash");
                    const QString code = how == 0 ? Codes::Check : how == 1 ? Codes::Card : Codes::Cash;
                    const QString check = how == 0 ? QString::number(m_r.between(1001, 9999)) : QString();
                    const QString name = g.row.text(col("First Name")) + u' ' + g.row.text(col("Last Name"));
                    const int deposit = newDeposit(payDay, QStringLiteral("Patient"), method, g.chart, name, check, false);
                    const bool partial = habit == 2 && s.sent == 3 ? false : habit == 2;
                    Currency budget = partial ? balance.dividedBy(Factor::fromInt(2)) : balance;
                    // Now and then a round sum that leaves a little on the deposit.
                    Currency received = budget;
                    // Four percent of full payments are a round sum: the balance's whole units
                    // plus 5, so 87.40 becomes 92.00.
                    if (!partial && m_r.percent(4))
                        received = Currency::fromUnits(balance.raw() / Currency::Scale + 5);
                    for (int i : s.charges) {
                        const Currency due = Posting::remainder(m_txns[i].row);
                        if (due <= Currency() || budget <= Currency())
                            continue;
                        // Each charge takes at most what is left of the budget.
                        const Currency part = std::min(due, budget);
                        budget -= part;
                        const int pay = postPayment(m_txns[i].caseIndex, payDay, m_txns[i].row.text(col("Document Number")),
                                                    code, part, QStringLiteral("G"), deposit,
                                                    (check.isEmpty() ? QString() : (QStringLiteral("#") + check + u' ')) + name, check);
                        apply(pay, i, m_txns[pay].row.money(col("Amount")), QStringLiteral("G"));
                        settleGuarantor(m_txns[i].row);
                    }
                    DepositSim& d = m_deposits[deposit];
                    d.row.set(col("Payment Amount"), received);
                    // What is left on the deposit: received 92.00 against a balance of 87.40 with
                    // the budget spent leaves 4.60.
                    d.row.set(col("Unapplied Amount"), received - (partial ? balance.dividedBy(Factor::fromInt(2)) : balance) + budget);
                    continue;
                }
                // Left unpaid: small balances are written off, larger ones draw a finance charge and
                // end in collections.
                if (s.sent >= 2 && balance <= Currency::fromUnits(5) && payDay <= m_asOf) {
                    for (int i : s.charges) {
                        const Currency due = Posting::remainder(m_txns[i].row);
                        if (due <= Currency())
                            continue;
                        const int w = postPayment(m_txns[i].caseIndex, run, m_txns[i].row.text(col("Document Number")),
                                                  Codes::SmallBalance, due, QString(), -1, QStringLiteral("Adjustment"), QString());
                        apply(w, i, m_txns[w].row.money(col("Amount")), QString());
                        settleGuarantor(m_txns[i].row);
                    }
                    continue;
                }
                // A never-paying guarantor draws one finance charge at the third sending of a
                // statement.
                if (s.sent >= 3 && !financeCharged && habit == 3) {
                    financeCharged = true;
                    const int on = s.charges.front();
                    const int fc = postCharge(m_txns[on].caseIndex, run, run.toString(QStringLiteral("yyMMdd")) + QStringLiteral("9000"),
                                              Codes::FinanceCharge, {});
                    m_txns[fc].dueDate = run;
                    // The finance charge joins pending at next, so the next run finds it due and
                    // puts it on a fresh statement.
                    pending.insert(next, fc);
                } else if (s.sent >= 3 && financeCharged && habit == 3) {
                    // At the next third sending after that, the guarantor goes to collections
                    // once. The statement is then dropped from the open list.
                    if (!collections) {
                        collections = true;
                        m_people[guarantor].row.set(col("In Collections"), true);
                        m_people[guarantor].row.set(col("Billing Code"), QStringLiteral("B"));
                        m_people[guarantor].collectionsSince = run;
                        m_people[guarantor].collectionsStatement = open[k];
                    }
                    open.removeAt(k--);   // nothing more happens to it
                }
            }
        }
    }
}

void Household::simulate(Connection& c, RuleLines& lines)
{
    // Kept for postCharge and postPayment for the rest of the household's posting.
    m_c = &c;
    m_lines = &lines;
    // Visits of each patient, from when they were first seen to the end of the history.
    struct Visit {
        QDate date;
        int person, caseIndex;
        bool first, followUp;
    };
    QList<Visit> visits;
    for (int pi = 0; pi < m_people.size(); ++pi) {
        const Person& p = m_people[pi];
        if (!p.patient)
            continue;
        const qint64 span = p.since.daysTo(m_asOf);
        // Visits a year, in tenths: the old and the very young come more often; some come once and
        // never again.
        const int rate = p.age >= 65 ? 10 : p.age < 5 ? 9 : p.age < 18 ? 4 : 3;
        // Seven hundred thirty days at rate 10 with a factor of 100 give 1 + 730·10·100 / 365000 =
        // 3 visits. Twenty percent come only once.
        const int count = m_r.percent(20) ? 1 : 1 + int(span * rate * m_r.between(40, 130) / (365 * 10 * 100));
        QList<QDate> dates;
        for (int k = 0; k < count; ++k)
            dates << p.since.addDays(k == 0 ? 0 : m_r.below(int(std::max<qint64>(1, span))));
        std::sort(dates.begin(), dates.end());
        // The person's first case, made first by makeCases, is the main case.
        int main = -1;
        for (int ci = 0; ci < m_cases.size(); ++ci)
            if (m_cases[ci].person == pi) {
                main = ci;
                break;
            }
        for (int k = 0; k < dates.size(); ++k)
            visits.append({dates[k], pi, main, k == 0, false});
        // Injury cases: a first visit soon after the injury and a few more.
        for (int ci = 0; ci < m_cases.size(); ++ci) {
            const CaseSim& cs = m_cases[ci];
            if (cs.person != pi || ci == main)
                continue;
            // An injury case's first visit comes zero to three days after the injury. Up to five
            // visits follow, 7 to 30 days apart, while the case is open.
            QDate d = cs.opened.addDays(m_r.between(0, 3));
            for (int k = 0, n = m_r.between(1, 5); k < n && d <= cs.closed; ++k, d = d.addDays(m_r.between(7, 30)))
                visits.append({d, pi, ci, false, false});
        }
    }
    std::stable_sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) { return a.date < b.date; });

    for (int k = 0; k < visits.size(); ++k) {
        // Copied, because visits.insert below can move the list's elements.
        const Visit v = visits[k];
        CaseSim& cs = m_cases[v.caseIndex];
        // A visit inside the held period is a follow-up, charged as an office visit only.
        const bool followUp = cs.held.covers(v.date);
        visit(v.person, v.caseIndex, v.date, v.first, followUp);
        // A minor procedure brings the patient back within its global period.
        if (!followUp && cs.held.isHeld() && cs.held.start == v.date && m_r.percent(60)) {
            const QDate back = v.date.addDays(m_r.between(5, 9));
            if (back <= m_asOf) {
                Visit f{back, v.person, v.caseIndex, false, true};
                // upper_bound after k keeps the list sorted and puts the return after visits of
                // the same date.
                auto at = std::upper_bound(visits.begin() + k + 1, visits.end(), f,
                                           [](const Visit& a, const Visit& b) { return a.date < b.date; });
                visits.insert(at, f);
            }
        }
        // Missed appointments cost a fee now and then.
        if (m_r.permille(8)) {
            const QDate missed = v.date.addDays(m_r.between(20, 60));
            if (missed <= m_asOf) {
                const int fee = postCharge(v.caseIndex, missed, missed.toString(QStringLiteral("yyMMdd")) + QStringLiteral("8000"),
                                           Codes::Missed, {});
                m_txns[fee].dueDate = missed;
            }
        }
    }
    // Runs after every visit, so every due date is known before any statement is made.
    billGuarantors();

    // The global period the entry window held goes back to its case.
    for (CaseSim& cs : m_cases) {
        if (cs.held.isHeld()) {
            cs.row.set(col("Global_Coverage_Start_Date"), cs.held.start);
            cs.row.set(col("Global_Coverage_End_Date"), cs.held.end);
        }
        int lastYear = 0;
        for (auto it = cs.deductibleUsed.begin(); it != cs.deductibleUsed.end(); ++it)
            lastYear = std::max(lastYear, it.key());
        // Deductible Met is set only for the current year, when the first policy's deductible is
        // used up.
        if (lastYear == m_asOf.year() && !cs.policies.isEmpty() && cs.policies.front().deductible > Currency()
            && cs.deductibleUsed.value(lastYear) >= cs.policies.front().deductible)
            cs.row.set(col("Deductible Met"), true);
    }
}

void Household::write(Connection& c, Appender& out, SampleGenerator::Counts& counts)
{
    QHash<std::int64_t, std::int64_t> caseNumber;   // temporary -> real
    for (CaseSim& cs : m_cases) {
        const std::int64_t temp = cs.row.integer(col("Case Number"));
        // The case number returned by the insert replaces the temporary one.
        cs.number = out.insert(QStringLiteral("KVCAS"), cs.row);
        caseNumber.insert(temp, cs.number);
        ++counts.cases;
    }
    // Deposits, claims and statements go in before the transactions that refer to them.
    for (DepositSim& d : m_deposits) {
        d.number = out.insert(QStringLiteral("KVDEP"), d.row);
        ++counts.deposits;
    }
    for (ClaimSim& claim : m_claims) {
        claim.row.set(col("Case Number"), m_cases[claim.caseIndex].number);
        claim.number = out.insert(QStringLiteral("KVCLA"), claim.row);
        ++counts.claims;
    }
    for (StatementSim& s : m_statements) {
        // The completion check's verdict, worked out on the rows in hand: a statement whose charges
        // are paid off is Done.
        Currency balance;
        for (int i : s.charges)
            balance = roundMoney(balance + Posting::remainder(m_txns[i].row));
        s.row.set(col("Remainder Balance"), balance);
        // A statement with nothing left is written as done, status 4.
        if (balance.isZero())
            s.row.set(col("Status"), QStringLiteral("4"));
        s.number = out.insert(QStringLiteral("KVSTA"), s.row);
        ++counts.statements;
    }

    // Unapplied amounts of the payments and adjustments: what their applications leave.
    QHash<std::int64_t, Currency> applied;
    // The sums include deductible applications, but deductible lines are written as zero below
    // anyway.
    for (const ApplicationRow& a : m_apps)
        applied[a.paymentReference] += a.paymentAmount;
    for (Txn& t : m_txns) {
        if (t.charge || t.row.value(col("Unapplied Amount")).isNull())
            continue;
        // A line of Amount A with applications adding up to S keeps A − S as unapplied.
        const Currency unapplied = t.deductible ? Currency() : t.row.money(col("Amount")) - applied.value(t.temp);
        t.row.set(col("Unapplied Amount"), unapplied);
    }

    // Rows go in the order they were posted; the applications take the real entry numbers.
    std::vector<int> order(m_txns.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    // Lines go in by date, then by the order they were posted.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return m_txns[a].date != m_txns[b].date ? m_txns[a].date < m_txns[b].date : m_txns[a].sequence < m_txns[b].sequence;
    });
    QHash<std::int64_t, std::int64_t> entry;   // temporary -> real
    for (int i : order) {
        Txn& t = m_txns[i];
        RowData& row = t.row;
        row.set(col("Case Number"), caseNumber.value(row.integer(col("Case Number"))));
        if (t.claim >= 0)
            row.set(col("Claim Number"), m_claims[t.claim].number);
        if (t.statement >= 0)
            row.set(col("Statement Number"), m_statements[t.statement].number);
        if (t.deposit >= 0)
            row.set(col("Deposit ID"), m_deposits[t.deposit].number);
        // The real entry number replaces the temporary one for the applications.
        entry.insert(t.temp, out.insert(QStringLiteral("KVTRN"), row));
        ++counts.transactions;
    }
    for (ApplicationRow& a : m_apps) {
        a.paymentReference = entry.value(a.paymentReference);
        a.chargeReference = entry.value(a.chargeReference);
        // An application with no deposit gets 0.
        a.depositId = a.depositId >= 0 ? m_deposits[a.depositId].number : 0;
    }
    // Every application here is new: appended without looking for a stored twin first.
    for (const ApplicationRow& a : m_apps) {
        RowData row;
        row.set(col("Payment Reference"), a.paymentReference);
        row.set(col("Charge Reference"), a.chargeReference);
        row.set(col("Who Paid"), a.whoPaid);
        row.set(col("Payment Amount"), a.paymentAmount);
        row.set(col("Deposit ID"), a.depositId);
        out.insert(QStringLiteral("KVPAX"), row);
    }
    counts.applications += m_apps.size();

    // The people last: their balance fields are what the posting rules compute from the
    // transactions just written, stored with the row rather than by editing it afterwards.
    QSet<QString> charts;
    for (const Txn& t : m_txns)
        charts.insert(t.row.text(Col::chartNumber));
    // A patient deposit is the patient's last payment too, posted or not.
    for (const DepositSim& d : m_deposits)
        if (const QString chart = d.row.text(col("Chart Number")); !chart.isEmpty())
            charts.insert(chart);
    for (Person& p : m_people) {
        if (charts.contains(p.chart)) {
            // Balances are computed from the transactions just written in this same transaction.
            const Balances::PatientBalances b = Balances::patientBalances(c, p.chart, m_ref.options.enforceAcceptAssignment);
            p.row.set(col("Patient Reference Balance"), b.accountTotal);
            p.row.set(col("Patient_Remainder_Balance"), b.patientRemainder);
            p.row.set(col("Date of Last Payment"), b.lastPaymentDate);
            p.row.set(col("Last Payment Amount"), b.lastPaymentAmount);
            p.row.set(col("Last Patient Payment Date"), b.lastPatientPaymentDate);
            p.row.set(col("Last Patient Payment Amount"), b.lastPatientPaymentAmount);
        }
        out.insert(QStringLiteral("KVPAT"), p.row);
        // In collections means an open guarantor item on the collection list with a letter (a
        // tracer) about it: the practice check holds the flag to that.
        if (p.collectionsSince.isValid() && c.hasTable(QStringLiteral("KVWRK")) && c.hasTable(QStringLiteral("KVWTR"))) {
            const Currency balance = p.row.money(col("Patient_Remainder_Balance"));
            RowData item;
            item.set(col("Responsible Type"), QStringLiteral("P"));
            item.set(col("Responsible Party"), p.chart);
            item.set(col("Guarantor"), p.chart);
            item.set(col("Patient"), p.chart);
            item.set(col("Status"), QStringLiteral("0"));
            item.set(col("User ID"), m_ref.user);
            item.set(col("Follow Up Date"), p.collectionsSince.addDays(30));
            item.set(col("Date Created"), p.collectionsSince);
            item.set(col("Balance"), balance);
            item.set(col("Claim"), 0);
            item.set(col("Statement_Number"),
                     p.collectionsStatement >= 0 ? m_statements[p.collectionsStatement].number : std::int64_t(0));
            item.set(col("Office Notes"), QStringLiteral("Sent to collections."));
            item.set(col("Modified By"), m_ref.user);
            // The tracer refers to the item by the number the insert returned.
            const std::int64_t number = out.insert(QStringLiteral("KVWRK"), item);
            RowData tracer;
            tracer.set(col("Item Number"), number);
            tracer.set(col("Responsible Party"), p.chart);
            tracer.set(col("Patient Chart"), p.chart);
            tracer.set(col("Balance"), balance);
            tracer.set(col("Date Letter Sent"), p.collectionsSince);
            tracer.set(col("Letter"), QStringLiteral("Collection letter"));
            tracer.set(col("User Code"), m_ref.user);
            tracer.set(col("Date Created"), p.collectionsSince);
            out.insert(QStringLiteral("KVWTR"), tracer);
        }
        if (p.patient)
            ++counts.patients;
        else
            ++counts.guarantors;
    }
}

// Empty when none of the patient, code and transaction tables holds a row. A table that does not
// exist counts as empty.
bool practiceIsEmpty(Connection& c)
{
    for (const char* table : {"KVPAT", "KVPRO", "KVTRN"}) {
        const QString name = text(table);
        if (c.hasTable(name) && TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM ") + name).toInt() > 0)
            return false;
    }
    return true;
}

} // namespace

// "tutorial", in any case, gives TutorialPatients. Otherwise a whole number from 1 to MaxPatients
// is accepted, and anything else gives nullopt.
std::optional<int> SampleGenerator::parseSize(const QString& text)
{
    if (text.compare(QLatin1String("tutorial"), Qt::CaseInsensitive) == 0)
        return TutorialPatients;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > MaxPatients)
        return std::nullopt;
    return n;
}

// Clamps the patient count to 1 to MaxPatients.
SampleGenerator::SampleGenerator(std::uint64_t seed, int patients)
    : m_seed(seed), m_patients(std::clamp(patients, 1, MaxPatients))
{
}

SampleGenerator::Counts SampleGenerator::generate(Connection& c, BatchProgress* progress)
{
    QElapsedTimer timer;
    timer.start();
    // Both tables must exist before anything is written.
    if (!c.hasTable(QStringLiteral("KVTRN")) || !c.hasTable(QStringLiteral("KVOPT")))
        throw DataError(DataError::UnknownTable, QStringLiteral("The database holds no practice."));
    // A first check outside the transaction fails fast.
    if (!practiceIsEmpty(c))
        throw DataError(DataError::BadState, notEmptyMessage());

    // A bulk load touches every index of the big tables all over. The local engine gets room to
    // keep them in memory while it runs, and keeps the per-statement undo copies of the pages each
    // insert changes in memory rather than in a temporary file (with two dozen indexes on the
    // transaction table, writing those out costs more than the inserts themselves).
    struct LocalTuning {
        Connection& c;
        std::optional<Value> cacheSize, tempStore;
        // Restores the engine's own settings, swallowing errors, so the destructor never throws
        // while an exception unwinds.
        ~LocalTuning()
        {
            try {
                if (cacheSize)
                    c.execDirect(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize->toInt()));
                if (tempStore)
                    c.execDirect(QStringLiteral("PRAGMA temp_store = %1").arg(tempStore->toInt()));
            } catch (...) {
            }
        }
    } tuning{c, {}, {}};
    if (c.kind() == EngineKind::Sqlite) {
        tuning.cacheSize = TcpQuery::scalar(c, QStringLiteral("PRAGMA cache_size"));
        tuning.tempStore = TcpQuery::scalar(c, QStringLiteral("PRAGMA temp_store"));
        // A negative cache_size is read by SQLite as KiB rather than pages.
        c.execDirect(QStringLiteral("PRAGMA cache_size = -%1").arg(GenerationCacheKiB));
        c.execDirect(QStringLiteral("PRAGMA temp_store = MEMORY"));
    }

    Counts counts;
    // The history starts m_years before asOf, plus one day.
    const QDate start = m_asOf.addYears(-m_years).addDays(1);
    Reference ref;
    ref.user = m_user;
    {
        // The emptiness check and the first write are one unit, so of two runs started together on
        // one practice the second waits and then gets the message rather than a duplicate key.
        // SQLite's write transaction is exclusive already; the server needs a table lock for it.
        Transaction tx(c);
        if (c.kind() == EngineKind::Postgres)
            c.execDirect(QStringLiteral("LOCK TABLE kvpro IN SHARE ROW EXCLUSIVE MODE"));
        // Checked again inside the transaction, and under the lock on the server, before the first
        // write.
        if (!practiceIsEmpty(c))
            throw DataError(DataError::BadState, notEmptyMessage());
        Appender out(c);
        insertReference(c, out, ref, m_seed, m_patients, start);
        tx.commit();
    }
    // Options are read after the reference data is committed, so they include what insertReference
    // set.
    ref.options = PostingOptions::read(c);
    counts.codes = ref.codes.size();
    counts.carriers = ref.carriers.size();

    // Households go in batches, each batch one database transaction. With a second connection
    // the next batch is posted in memory on a worker thread while this one writes the current.
    ChartNumbers charts;
    Appender out(c);
    std::int64_t prepared = 0, written = 0;
    std::uint64_t household = 0;
    using Batch = std::vector<std::unique_ptr<Household>>;
    auto prepare = [&] {
        Batch batch;
        while (prepared < m_patients && int(batch.size()) < HouseholdsPerBatch) {
            // Each household gets the next stream number, even one later dropped for having no
            // patients.
            auto h = std::make_unique<Household>(ref, SampleRandom::stream(m_seed, HouseholdStreams + household++), start, m_asOf);
            h->makePeople(charts, int(m_patients - prepared));
            if (h->patientCount() == 0)
                continue;
            prepared += h->patientCount();
            batch.push_back(std::move(h));
        }
        return batch;
    };
    // A second connection, when a factory is set, answers the rules on the worker thread.
    std::unique_ptr<Connection> reader = m_readerFactory ? m_readerFactory() : nullptr;
    Connection& rules = reader ? *reader : c;
    RuleLines lines;
    lines.reuse = m_reuseRuleLines;
    auto simulate = [&rules, &lines](Batch& batch) {
        for (auto& h : batch)
            h->simulate(rules, lines);
    };

    SilentProgress silent;
    BatchRun run(c, progress ? *progress : silent);
    run.start(caption(), m_patients);
    Batch current = prepare();
    simulate(current);
    while (!current.empty()) {
        Batch upcoming = prepare();
        std::future<void> ahead;
        // The next batch is posted on the worker only when there is a reader connection.
        if (reader && !upcoming.empty())
            ahead = std::async(std::launch::async, [&] { simulate(upcoming); });
        std::int64_t patients = 0;
        for (auto& h : current)
            patients += h->patientCount();
        const bool goOn = run.unit(QStringLiteral("Patients %1 to %2").arg(written + 1).arg(written + patients),
                                   [&] {
                                       for (auto& h : current)
                                           h->write(c, out, counts);
                                   },
                                   patients);
        // The worker must finish before lines or the next batch are touched again.
        if (ahead.valid())
            ahead.get();
        // A failed write throws with the run's failure code and message.
        if (run.outcome().failed > 0)
            throw DataError(run.outcome().failureCode, run.outcome().lastFailure);
        written += patients;
        if (!goOn)
            break;
        // Without a reader, the next batch is posted here, after the write.
        if (!reader)
            simulate(upcoming);
        current = std::move(upcoming);
    }
    // Stopped is true when the user cancelled the run.
    counts.stopped = run.outcome().aborted;
    counts.milliseconds = timer.elapsed();
    return counts;
}
