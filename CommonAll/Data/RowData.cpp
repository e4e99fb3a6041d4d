/*
 * A row of values addressed by column name, with names and the name-to-position map held in a
 * Shape. Rows made from a prototype share that Shape and copy it on write. Column names compare
 * case-insensitively, with an ASCII fast path and a Qt fallback for other characters. value throws
 * on an unknown column when strict mode is on and the row came from a table. fromTable and writeTo
 * move data to and from a TcpTable by field name.
 */
#include "RowData.h"

#include "TcpTable.h"

#include <stdexcept>

// ASCII letters are lowered and other characters case-folded, so "Amount" and "AMOUNT" hash alike,
// as operator== requires; each character adds via h*31+u.
size_t qHash(const ColumnKey& key, size_t seed) noexcept
{
    size_t h = seed;
    for (const QChar ch : key.name) {
        char16_t u = ch.unicode();
        if (u < 0x80)
            u = (u >= 'A' && u <= 'Z') ? char16_t(u + ('a' - 'A')) : u;
        else
            u = char16_t(ch.toCaseFolded().unicode());
        h = h * 31 + u;
    }
    return h;
}

bool ColumnKey::operator==(const ColumnKey& other) const
{
    if (name.size() != other.name.size())
        return false;
    const QChar* a = name.constData();
    const QChar* b = other.name.constData();
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Any non-ASCII mismatch falls back to Qt's case-insensitive compare of the whole names.
        if (x >= 0x80 || y >= 0x80)
            return name.compare(other.name, Qt::CaseInsensitive) == 0;
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + ('a' - 'A'));
        if (x != y)
            return false;
    }
    return true;
}

namespace {

#ifdef NDEBUG
// Global and not atomic; strict by default only in debug builds.
bool strict = false;
#else
bool strict = true;
#endif

} // namespace

void RowData::setStrictColumns(bool on) { strict = on; }
bool RowData::strictColumns() { return strict; }

RowData::Shape& RowData::ownShape()
{
    // Copy-on-write: a shape shared with other rows is cloned first, so adding a column to one row
    // from withValues leaves its siblings unchanged.
    if (!m_shape)
        m_shape = std::make_shared<Shape>();
    else if (m_shape.use_count() > 1)
        m_shape = std::make_shared<Shape>(*m_shape);
    return *m_shape;
}

RowData RowData::withValues(const RowData& prototype, QList<Value> values)
{
    // The shape is shared, not copied, so values must have the prototype's column count.
    Q_ASSERT(values.size() == prototype.m_values.size());
    RowData row;
    row.m_shape = prototype.m_shape;
    row.m_values = std::move(values);
    row.m_read = prototype.m_read;
    return row;
}

Value RowData::value(const QString& column) const
{
    const int at = position(column);
    if (at >= 0)
        return m_values[at];
    // Throws only for a row marked read in strict mode; otherwise an unknown column gives a
    // default Value.
    if (strict && m_read)
        throw std::logic_error(QStringLiteral("The row has no column \"%1\" (it has: %2).")
                                   .arg(column, columns().join(QStringLiteral(", ")).left(400))
                                   .toStdString());
    return {};
}

Value RowData::valueOr(const QString& column, const Value& absent) const
{
    const int at = position(column);
    return at < 0 ? absent : m_values[at];
}

void RowData::set(const QString& column, const Value& value)
{
    const int at = position(column);
    if (at >= 0) {
        m_values[at] = value;
        return;
    }
    Shape& shape = ownShape();
    // A new column goes at the end, its slot being the current value count.
    shape.slot.insert(ColumnKey{column}, int(m_values.size()));
    shape.names.append(column);
    m_values.append(value);
}

void RowData::remove(const QString& column)
{
    const int at = position(column);
    if (at < 0)
        return;
    Shape& shape = ownShape();
    shape.names.removeAt(at);
    m_values.removeAt(at);
    // Later positions shift down, so the map is rebuilt; removing B from A,B,C moves C to 1.
    shape.slot.clear();
    for (int i = 0; i < shape.names.size(); ++i)
        shape.slot.insert(ColumnKey{shape.names[i]}, i);
}

QStringList RowData::columns() const { return m_shape ? m_shape->names : QStringList(); }

QString RowData::text(const QString& column) const
{
    QString s = value(column).toString();
    qsizetype n = s.size();
    // Only trailing whitespace is stripped; leading whitespace stays.
    while (n > 0 && s[n - 1].isSpace())
        --n;
    s.truncate(n);
    return s;
}

Currency RowData::money(const QString& column) const { return value(column).toCurrency(); }
bool RowData::flag(const QString& column) const { return value(column).toBool(); }
QDate RowData::date(const QString& column) const { return value(column).toDate(); }
std::int64_t RowData::integer(const QString& column) const { return value(column).toInt(); }
double RowData::number(const QString& column) const { return value(column).toDouble(); }

RowData RowData::fromTable(TcpTable& table)
{
    RowData row;
    const TableDef& def = table.def();
    for (int i = 0; i < def.fields.size(); ++i)
        row.set(def.fields[i].name, table.field(i).value());
    // Marking the row read turns on the strict unknown-column check in value.
    row.markRead();
    return row;
}

void RowData::writeTo(TcpTable& table) const
{
    const TableDef& def = table.def();
    const QStringList names = columns();
    for (int i = 0; i < names.size(); ++i) {
        const int f = def.fieldIndex(names[i]);
        // Columns the table lacks are skipped; AutoInc fields and "Date Modified" are never
        // written.
        if (f < 0)
            continue;
        const FieldDef& fd = def.fields[f];
        if (fd.type == FieldType::AutoInc || fd.name.compare(QLatin1String("Date Modified"), Qt::CaseInsensitive) == 0)
            continue;
        table.field(f).setValue(m_values[i]);
    }
}

FilterExpression::RowReader RowData::reader(const QList<FieldDef>& fields) const
{
    // Captures this and fields by reference, so both must outlive the returned reader.
    return [this, &fields](int i) { return value(fields[i].name); };
}
