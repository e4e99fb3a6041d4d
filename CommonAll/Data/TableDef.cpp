/*
 * Helpers for table definitions: type names, JSON writing and reading of a TableDef, lookups of
 * fields and index tags by name without regard to case, validation, and parsing of index key
 * strings. KeyParser turns a key string into IndexParts, which an engine's indexPartSql turns into
 * SQL. validate parses every index key through it and checks that each named field exists. toJson
 * writes only the settings that are set, and fromJson reads missing ones as zero, false or empty.
 */
#include "TableDef.h"

#include "DataError.h"
#include "Engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct TypeName { FieldType type; const char* name; };
// Each FieldType with the name used in JSON; fieldTypeFromName matches these names without regard
// to case.
constexpr TypeName typeNames[] = {
    {FieldType::Char, "Char"},          {FieldType::Memo, "Memo"},
    {FieldType::Integer, "Integer"},    {FieldType::Short, "Short"},
    {FieldType::AutoInc, "AutoInc"},    {FieldType::Double, "Double"},
    {FieldType::CurDouble, "CurDouble"}, {FieldType::Money, "Money"},
    {FieldType::Logical, "Logical"},    {FieldType::Date, "Date"},
    {FieldType::Time, "Time"},          {FieldType::TimeStamp, "TimeStamp"},
    {FieldType::Binary, "Binary"},
};

// Integers go out as JSON numbers; kinds other than bool, int and double, such as Currency or a
// date, go out as their string forms.
QJsonValue valueToJson(const Value& v)
{
    if (v.isNull())
        return QJsonValue::Null;
    if (v.isBool())
        return v.toBool();
    if (v.isInt())
        return double(v.toInt());
    if (v.isDouble())
        return v.toDouble();
    return v.toString();
}

// The field's type, not the JSON kind, decides the Value: an Integer default of 3.0 reads as int64
// 3, Money is parsed from text and becomes a default Currency if it does not parse, and Date is
// read from ISO text.
Value valueFromJson(const QJsonValue& j, FieldType type)
{
    if (j.isNull() || j.isUndefined())
        return {};
    switch (type) {
    case FieldType::Logical: return j.toBool();
    case FieldType::Integer: case FieldType::Short: case FieldType::AutoInc:
        return std::int64_t(j.toDouble());
    case FieldType::Double: case FieldType::CurDouble: return j.toDouble();
    case FieldType::Money: return Currency::parse(j.toString()).value_or(Currency());
    case FieldType::Date: return QDate::fromString(j.toString(), Qt::ISODate);
    default: return j.toString();
    }
}

// Index key grammar: part (';' part)*, part = [UPPER '('] term ('+' term)* [')'], term = field | 'lit'.
class KeyParser
{
public:
    explicit KeyParser(const QString& key) : m_s(key) {}

    // Reads parts separated by ';' up to the end, and anything else after a part throws:
    // "UPPER(LAST+FIRST);ID" gives two parts, the first upper-cased with terms LAST and FIRST, the
    // second with the term ID.
    QList<IndexPart> parse()
    {
        QList<IndexPart> parts;
        for (;;) {
            parts.append(part());
            skipBlanks();
            if (atEnd())
                break;
            expect(u';');
        }
        return parts;
    }

private:
    IndexPart part()
    {
        IndexPart p;
        skipBlanks();
        const qsizetype save = m_pos;
        // UPPER opens a wrapper only when a '(' follows; otherwise the position goes back, so a
        // field named UPPER or UPPERCASE reads as a field name.
        if (m_s.mid(m_pos, 5).compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0) {
            m_pos += 5;
            skipBlanks();
            if (!atEnd() && m_s[m_pos] == u'(') {
                ++m_pos;
                p.upper = true;
            } else {
                m_pos = save;
            }
        }
        p.terms.append(term());
        for (;;) {
            skipBlanks();
            if (atEnd() || m_s[m_pos] != u'+')
                break;
            ++m_pos;
            p.terms.append(term());
        }
        if (p.upper) {
            skipBlanks();
            expect(u')');
        }
        return p;
    }

    IndexTerm term()
    {
        skipBlanks();
        if (atEnd())
            fail();
        const QChar q = m_s[m_pos];
        // A term in single or double quotes is a literal that runs to the next matching quote.
        // There is no escape, so a literal cannot hold its own quote, and an unclosed quote
        // throws.
        if (q == u'\'' || q == u'"') {
            const qsizetype end = m_s.indexOf(q, m_pos + 1);
            if (end < 0)
                fail();
            IndexTerm t{true, m_s.mid(m_pos + 1, end - m_pos - 1)};
            m_pos = end + 1;
            return t;
        }
        const qsizetype start = m_pos;
        // A field name runs up to + ; ( or ) and is trimmed, so a name with inner blanks such as
        // "Last Name" stays whole.
        while (!atEnd() && m_s[m_pos] != u'+' && m_s[m_pos] != u';' && m_s[m_pos] != u')'
               && m_s[m_pos] != u'(')
            ++m_pos;
        const QString name = m_s.mid(start, m_pos - start).trimmed();
        if (name.isEmpty())
            fail();
        return IndexTerm{false, name};
    }

    void skipBlanks() { while (!atEnd() && m_s[m_pos].isSpace()) ++m_pos; }
    bool atEnd() const { return m_pos >= m_s.size(); }
    void expect(QChar c)
    {
        if (atEnd() || m_s[m_pos] != c)
            fail();
        ++m_pos;
    }
    // Reports the 1-based position where parsing stopped.
    [[noreturn]] void fail()
    {
        throw DataError(DataError::BadIndex, QStringLiteral("Malformed index key \"%1\" at position %2.")
                                                 .arg(m_s).arg(m_pos + 1));
    }

    QString m_s;
    qsizetype m_pos = 0;
};

} // namespace

QString moneyTicksSql(EngineKind kind, const QString& column)
{
    // The server's cast to an integer already rounds to nearest with ties to even; SQLite's cast
    // truncates, so it rounds first (its ties go away from zero, but no stored four-decimal
    // amount lies on a half tick).
    if (kind == EngineKind::Postgres)
        return QStringLiteral("CAST(%1 * 10000 AS BIGINT)").arg(column);
    // For example, 12.3456 becomes 123456 ticks.
    return QStringLiteral("CAST(ROUND(%1 * 10000) AS BIGINT)").arg(column);
}

QString fieldTypeName(FieldType type)
{
    for (const TypeName& t : typeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    // An empty string for a type that has no entry in the table.
    return {};
}

std::optional<FieldType> fieldTypeFromName(const QString& name)
{
    for (const TypeName& t : typeNames)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
    return std::nullopt;
}

bool isTextType(FieldType type) { return type == FieldType::Char || type == FieldType::Memo; }

bool isNumberType(FieldType type)
{
    switch (type) {
    case FieldType::Integer: case FieldType::Short: case FieldType::AutoInc: case FieldType::Double:
    case FieldType::CurDouble: case FieldType::Money:
        return true;
    default:
        return false;
    }
}

QList<IndexPart> IndexDef::parts() const { return KeyParser(key).parse(); }

// A linear scan that ignores case; -1 when no field has the name.
int TableDef::fieldIndex(const QString& fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* TableDef::field(const QString& fieldName) const
{
    const int i = fieldIndex(fieldName);
    // The pointer is into fields and is no longer valid once the list changes.
    return i < 0 ? nullptr : &fields[i];
}

const IndexDef* TableDef::index(const QString& tagName) const
{
    for (const IndexDef& ix : indexes)
        if (ix.name.compare(tagName, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

int TableDef::autoIncField() const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].type == FieldType::AutoInc)
            return i;
    return -1;
}

// Throws BadIndex at the first problem, naming the table. It rejects table names with quotes or
// blanks, field names with quotes or brackets, rowid as a field name, a Char with no width, a name
// declared twice regardless of case, more than one AutoInc, and index terms naming unknown fields.
// Keys are parsed here, so a malformed key throws too.
void TableDef::validate() const
{
    auto fail = [this](const QString& what) {
        throw DataError(DataError::BadIndex, QStringLiteral("Table %1: %2").arg(name, what));
    };
    if (name.isEmpty() || name.contains(u'"') || name.contains(u' '))
        fail(QStringLiteral("invalid table name."));
    if (fields.isEmpty())
        fail(QStringLiteral("no fields."));
    int autoIncs = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        if (f.name.isEmpty() || f.name.contains(u'"') || f.name.contains(u'[') || f.name.contains(u']'))
            fail(QStringLiteral("invalid field name \"%1\".").arg(f.name));
        if (f.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("the field name rowid is reserved."));
        if (f.type == FieldType::Char && f.size <= 0)
            fail(QStringLiteral("field \"%1\" needs a width.").arg(f.name));
        if (f.type == FieldType::AutoInc)
            ++autoIncs;
        // Checking each field only against those before it reports a duplicate at its second
        // occurrence.
        for (int j = 0; j < i; ++j)
            if (fields[j].name.compare(f.name, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("field \"%1\" is declared twice.").arg(f.name));
    }
    if (autoIncs > 1)
        fail(QStringLiteral("more than one AutoInc field."));
    for (const IndexDef& ix : indexes) {
        for (const IndexPart& p : ix.parts())
            for (const IndexTerm& t : p.terms)
                if (!t.literal && !hasField(t.text))
                    fail(QStringLiteral("index %1 names the unknown field \"%2\".").arg(ix.name, t.text));
    }
}

// Size, notNull, default, unique and descending are written only when set, and fromJson reads the
// missing ones as 0, false or the empty value.
QByteArray TableDef::toJson() const
{
    QJsonArray fs;
    for (const FieldDef& f : fields) {
        QJsonObject o{{"name", f.name}, {"type", fieldTypeName(f.type)}};
        if (f.size)
            o["size"] = f.size;
        if (f.notNull)
            o["notNull"] = true;
        if (!f.defaultValue.isNull())
            o["default"] = valueToJson(f.defaultValue);
        fs.append(o);
    }
    QJsonArray ixs;
    for (const IndexDef& ix : indexes) {
        QJsonObject o{{"name", ix.name}, {"key", ix.key}};
        if (ix.unique)
            o["unique"] = true;
        if (ix.descending)
            o["descending"] = true;
        ixs.append(o);
    }
    return QJsonDocument(QJsonObject{{"name", name}, {"fields", fs}, {"indexes", ixs}})
        .toJson(QJsonDocument::Compact);
}

TableDef TableDef::fromJson(const QByteArray& json)
{
    // Malformed JSON gives an empty object, and so a TableDef with no name or fields; validate
    // rejects that later, and nothing throws here.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    TableDef def;
    def.name = root["name"].toString();
    for (const QJsonValue& v : root["fields"].toArray()) {
        const QJsonObject o = v.toObject();
        FieldDef f;
        f.name = o["name"].toString();
        // An unknown or missing type name reads as Char.
        f.type = fieldTypeFromName(o["type"].toString()).value_or(FieldType::Char);
        f.size = o["size"].toInt();
        f.notNull = o["notNull"].toBool();
        f.defaultValue = valueFromJson(o["default"], f.type);
        def.fields.append(f);
    }
    for (const QJsonValue& v : root["indexes"].toArray()) {
        const QJsonObject o = v.toObject();
        def.indexes.append(IndexDef{o["name"].toString(), o["key"].toString(), o["unique"].toBool(),
                                    o["descending"].toBool()});
    }
    return def;
}

FieldDef charField(const QString& name, int width, bool notNull, Value def)
{
    return FieldDef{name, FieldType::Char, width, notNull, std::move(def)};
}

FieldDef typedField(const QString& name, FieldType type, bool notNull, Value def)
{
    return FieldDef{name, type, 0, notNull, std::move(def)};
}

// Keeps what follows the last / or \, drops a .adt extension in any case, and upper-cases the
// rest: "data/cases.adt" gives CASES.
QString tableNameFromFile(const QString& fileOrName)
{
    QString n = fileOrName.trimmed();
    const qsizetype slash = std::max(n.lastIndexOf(u'/'), n.lastIndexOf(u'\\'));
    if (slash >= 0)
        n = n.mid(slash + 1);
    if (n.endsWith(QLatin1String(".adt"), Qt::CaseInsensitive))
        n.chop(4);
    return n.toUpper();
}
