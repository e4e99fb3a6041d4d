/*
 * Implements the entry window's shared helpers: column-name rules for diagnosis and payer columns,
 * a diagnosis description lookup cut to KVTRN's field width, a stable sort of rows, and RowReader.
 * RowReader fixes a table's column positions once, so reading and writing rows goes by index
 * without name lookups.
 */
#include "EntryRules.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TcpTable.h"
#include "TransactionTypes.h"

#include <algorithm>
#include <vector>

namespace EntryRules {

namespace {

// Nulls first, then by the value's own order; text without regard to case.
int compareValues(const Value& a, const Value& b)
{
    // Empty against non-empty gives 0 - 1 = -1, so nulls sort first; two empties compare equal.
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    if (a.isNumeric() && b.isNumeric()) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Once either side is a date, both are converted with toDate, so a date against text compares
    // as dates.
    if (a.isDate() || b.isDate()) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isDateTime() || b.isDateTime()) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isBool() && b.isBool())
        return int(a.toBool()) - int(b.toBool());
    // Anything else, including a bool against a non-bool, falls back to case-insensitive text.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace


std::int64_t entryOf(const RowData& row)
{
    const std::int64_t e = row.integer(QStringLiteral("Entry Number"));
    // An unsaved line has Entry Number 0 and is known by its New Entry Number instead.
    return e != 0 ? e : row.integer(QStringLiteral("New Entry Number"));
}

QString applicationPayer(const QString& type, const QString& whoPaid)
{
    return TransactionTypes::isPayment(type) ? whoPaid.trimmed() : QString();
}

QString paidColumnOf(const QString& payer)
{
    // A non-zero carrier number picks Insurance n Amount Paid, so 2 gives Insurance 2 Amount Paid.
    // Any payer that is not a carrier, guarantor or attorney, blank included, falls through to
    // Adjustment Amount.
    if (const int n = Payers::carrierNumber(payer))
        return QStringLiteral("Insurance %1 Amount Paid").arg(n);
    if (payer == Payers::Guarantor)
        return QStringLiteral("Guarantor Amount Paid");
    if (payer == Payers::Attorney)
        return QStringLiteral("Attorney Amount Paid");
    return QStringLiteral("Adjustment Amount");
}

QString diagnosisCodeColumn(int n)
{
    // 3 gives Diagnosis Code 3, while 6 gives Diagnosis_Code6.
    return n <= 4 ? QStringLiteral("Diagnosis Code %1").arg(n) : QStringLiteral("Diagnosis_Code%1").arg(n);
}

QString diagnosisPointerColumn(int n)
{
    return n <= 4 ? QStringLiteral("Diagnosis %1").arg(n) : QStringLiteral("Diagnosis_%1").arg(n);
}

QString diagnosisDescriptionColumn(int n)
{
    return n <= 4 ? QStringLiteral("Diagnosis %1 Description").arg(n) : QStringLiteral("Diagnosis_%1_Description").arg(n);
}

int diagnosisNumber(const QString& column)
{
    // Each of the eight names is compared without regard to case, so any other column answers 0.
    for (int n = 1; n <= 8; ++n)
        if (column.compare(diagnosisCodeColumn(n), Qt::CaseInsensitive) == 0)
            return n;
    return 0;
}

QString diagnosisDescription(Connection& c, const QString& code)
{
    if (code.trimmed().isEmpty() || !c.hasTable(QStringLiteral("KVDIA")))
        return {};
    const auto row = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Description] FROM KVDIA WHERE %1 = ?")
               .arg(RowQueries::keyColumn(c, QStringLiteral("KVDIA"), QStringLiteral("Code 1"), true)),
        {code.trimmed().toUpper()});
    if (!row)
        return {};
    // The code list's description may be longer than the transaction keeps: the line takes what
    // fits rather than failing its save.
    QString text = row->text(QStringLiteral("Description"));
    // The width comes from Diagnosis 1 Description alone; a missing field or a size of 0 leaves
    // the text whole.
    const TableDef& trn = c.tableDef(QStringLiteral("KVTRN"));
    const int field = trn.fieldIndex(diagnosisDescriptionColumn(1));
    if (field >= 0 && trn.fields[field].size > 0)
        text.truncate(trn.fields[field].size);
    return text;
}

QString joinedModifiers(const RowData& row)
{
    static const QString names[] = {QStringLiteral("modifier 1"), QStringLiteral("modifier 2"), QStringLiteral("modifier 3"),
                                    QStringLiteral("modifier 4")};
    QString joined;
    for (const QString& name : names) {
        // Blank modifiers are skipped so no doubled blanks appear: 25, blank, 59 gives "25 59".
        const QString m = row.text(name).trimmed();
        if (m.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += u' ';
        joined += m;
    }
    return joined;
}

QString personName(const RowData& p)
{
    // trimmed drops the trailing blank when Middle Initial is empty; with every part empty the
    // result is a lone comma.
    return QStringLiteral("%1, %2 %3")
        .arg(p.text(QStringLiteral("Last Name")), p.text(QStringLiteral("First Name")),
             p.text(QStringLiteral("Middle Initial")))
        .trimmed();
}

RowReader::RowReader(Connection& c, const QString& table, const QStringList& extraColumns)
{
    const TableDef& def = c.tableDef(table);
    QStringList names;
    // Both positions stay -1 when the table lacks the field, so write then skips no column for it.
    m_autoInc = def.autoIncField();
    m_dateModified = def.fieldIndex(QStringLiteral("Date Modified"));
    for (const FieldDef& f : def.fields) {
        m_types << f.type;
        m_keys << f.name.toLower();
        names << QStringLiteral("[%1]").arg(f.name);
        // Auto-increment columns start null instead of taking a default. The extra columns are
        // added after the loop, so the table's own columns hold positions 0 to n-1, which read and
        // write rely on.
        m_blank.set(f.name, f.type == FieldType::AutoInc ? Value() : f.defaultValue);
    }
    for (const QString& extra : extraColumns)
        m_blank.set(extra, Value());
    m_select = names.join(QStringLiteral(", "));
}

RowData RowReader::read(Statement& st) const
{
    // The table's columns are the blank row's first ones, in the table's order.
    RowData r = m_blank;
    for (int i = 0; i < m_types.size(); ++i)
        r.setAt(i, st.value(i, m_types[i]));
    return r;
}

void sortRows(QList<RowData>& rows, const QString& column, bool descending)
{
    // Each row's key is read once; the rows are then moved into the sorted order.
    struct Key {
        Value value;
        std::int64_t entry;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.push_back({rows[i].value(column), entryOf(rows[i]), i});
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        int c = compareValues(a.value, b.value);
        // Only the column order is reversed. Ties still go by ascending entry number, so equal
        // values with entries 9 and 4 sort 4, 9 either way.
        if (descending)
            c = -c;
        if (c != 0)
            return c < 0;
        return a.entry < b.entry;
    });
    QList<RowData> sorted;
    sorted.reserve(rows.size());
    for (const Key& k : keys)
        sorted.append(std::move(rows[k.index]));
    rows = std::move(sorted);
}

void RowReader::write(const RowData& row, TcpTable& table) const
{
    for (int i = 0; i < m_types.size(); ++i)
        if (i != m_autoInc && i != m_dateModified)
            table.field(i).setValue(row.valueAt(i));
}

} // namespace EntryRules
