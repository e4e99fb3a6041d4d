/*
 * Reads what the SQLite or PostgreSQL catalog actually holds for a table into a TableDef and
 * compares it with a declaration. read() picks the engine reader, which maps each catalog type to
 * a FieldType and rebuilds every tagged index key from its stored SQL through splitColumns,
 * partFromSql and formatKey. asStored() brings a declaration to the same form, passing each key
 * through canonicalKeyFor, so differences() can compare both by plain equality. Both read() and
 * asStored() sort indexes by upper-cased name, so their index lists come out in the same order.
 */
#include "PhysicalSchema.h"

#include "DataError.h"

#include <QRegularExpression>

namespace {

// Renders a column for difference messages: a not-null Char of size 30 becomes its type name
// followed by " 30 not null". The size is shown only for Char, because asStored zeroes every other
// size.
QString describe(const FieldDef& f)
{
    QString s = fieldTypeName(f.type);
    if (f.type == FieldType::Char)
        s += u' ' + QString::number(f.size);
    if (f.notNull)
        s += QStringLiteral(" not null");
    return s;
}

QString formatPart(const IndexPart& part)
{
    QStringList terms;
    for (const IndexTerm& t : part.terms)
        terms << (t.literal ? u'\'' + t.text + u'\'' : t.text);
    const QString joined = terms.join(u'+');
    return part.upper ? QStringLiteral("UPPER(%1)").arg(joined) : joined;
}

QString formatKey(const QList<IndexPart>& parts)
{
    QStringList out;
    for (const IndexPart& p : parts)
        out << formatPart(p);
    return out.join(u';');
}

// Field names in a key are written the way the table spells them.
QString canonicalKeyFor(const QString& key, const TableDef* def)
{
    // The key is split by IndexDef::parts(), with the other IndexDef members left blank.
    QList<IndexPart> parts = IndexDef{QString(), key, false, false}.parts();
    // With a null def, which canonicalKey passes, names keep their spelling and only the layout is
    // normalised.
    if (def) {
        // A field name that def->field finds is respelt the way the table writes it. Literals, and
        // names with no matching field, stay as written.
        for (IndexPart& p : parts)
            for (IndexTerm& t : p.terms)
                if (!t.literal)
                    if (const FieldDef* f = def->field(t.text))
                        t.text = f->name;
    }
    return formatKey(parts);
}

// One key column of a stored index back as an index part. Both engines write what the layer
// rendered: quoted field names, string literals between them in concatenations, UPPER around
// upper-case parts; the empty-value fallbacks, printf formats, casts and collations are scaffolding.
IndexPart partFromSql(QString expr)
{
    IndexPart part;
    // UPPER anywhere in the column expression marks the whole part as upper-case.
    part.upper = expr.contains(QLatin1String("upper("), Qt::CaseInsensitive);
    // Literals are kept only inside concatenations, and only when non-empty, so a lone or empty
    // quoted string such as an empty-value fallback yields no term.
    const bool concatenation = expr.contains(QLatin1String("||"));
    static const QRegularExpression printfFormat(QStringLiteral("printf\\s*\\(\\s*'(?:[^']|'')*'\\s*,"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression collation(QStringLiteral("COLLATE\\s+\"[^\"]*\""),
                                              QRegularExpression::CaseInsensitiveOption);
    // Printf format strings are removed first so their quoted text is not read as a literal term.
    // Collation names are double-quoted, so they are removed too, or they would become field
    // terms.
    expr.remove(printfFormat);
    expr.remove(collation);
    // Walks the quoted runs. A doubled quote inside a run is one quote character, so 'it''s'
    // yields it's.
    for (qsizetype i = 0; i < expr.size(); ++i) {
        const QChar q = expr[i];
        if (q != u'"' && q != u'\'')
            continue;
        QString text;
        qsizetype j = i + 1;
        for (; j < expr.size(); ++j) {
            if (expr[j] == q) {
                if (j + 1 < expr.size() && expr[j + 1] == q) {
                    text += q;
                    ++j;
                    continue;
                }
                break;
            }
            text += expr[j];
        }
        // i moves to the closing quote, so the scan resumes just after it.
        i = j;
        if (q == u'"')
            part.terms.append(IndexTerm{false, text});
        else if (concatenation && !text.isEmpty())
            part.terms.append(IndexTerm{true, text});
    }
    return part;
}

// The key columns of "CREATE [UNIQUE] INDEX name ON table (col, col DESC, ...)".
QStringList splitColumns(const QString& sql)
{
    // The column list is everything between the first '(' and the last ')'. Without such a pair,
    // the result is empty.
    const qsizetype open = sql.indexOf(u'(');
    const qsizetype close = sql.lastIndexOf(u')');
    QStringList cols;
    if (open < 0 || close <= open)
        return cols;
    // Commas split columns only at depth 0 and outside quotes, so "(UPPER(a||', '||b), c DESC)"
    // gives "UPPER(a||', '||b)" and "c DESC". A doubled quote simply closes and reopens the quote.
    int depth = 0;
    QChar quote;
    QString current;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            cols << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    cols << current.trimmed();
    return cols;
}

// The declared type is trimmed and upper-cased before matching. Only CHAR(n) sets size, so
// CHAR(30) gives Char with size 30 and every other type leaves size at 0. INTEGER on a primary-key
// column counts as AutoInc, and an unmatched type gives nullopt.
std::optional<FieldType> sqliteType(const QString& declared, bool primaryKey, int& size)
{
    static const QRegularExpression charType(QStringLiteral("^CHAR\\((\\d+)\\)$"));
    const QString t = declared.trimmed().toUpper();
    size = 0;
    if (const auto m = charType.match(t); m.hasMatch()) {
        size = m.captured(1).toInt();
        return FieldType::Char;
    }
    if (t == u"INTEGER")
        return primaryKey ? FieldType::AutoInc : FieldType::Integer;
    static const QHash<QString, FieldType> types = {
        {QStringLiteral("TEXT"), FieldType::Memo},          {QStringLiteral("SMALLINT"), FieldType::Short},
        {QStringLiteral("DOUBLE"), FieldType::Double},      {QStringLiteral("CURDOUBLE"), FieldType::CurDouble},
        {QStringLiteral("MONEY"), FieldType::Money},        {QStringLiteral("LOGICAL"), FieldType::Logical},
        {QStringLiteral("DATE"), FieldType::Date},          {QStringLiteral("TIME"), FieldType::Time},
        {QStringLiteral("TIMESTAMP"), FieldType::TimeStamp}, {QStringLiteral("BLOB"), FieldType::Binary},
    };
    const auto it = types.constFind(t);
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

// Matches information_schema data_type text exactly. integer on an identity column counts as
// AutoInc, and any other unmatched type gives nullopt.
std::optional<FieldType> postgresType(const QString& dataType, bool identity)
{
    static const QHash<QString, FieldType> types = {
        {QStringLiteral("character varying"), FieldType::Char},
        {QStringLiteral("text"), FieldType::Memo},
        {QStringLiteral("smallint"), FieldType::Short},
        {QStringLiteral("double precision"), FieldType::Double},
        {QStringLiteral("numeric"), FieldType::Money},
        {QStringLiteral("boolean"), FieldType::Logical},
        {QStringLiteral("date"), FieldType::Date},
        {QStringLiteral("time without time zone"), FieldType::Time},
        {QStringLiteral("timestamp without time zone"), FieldType::TimeStamp},
        {QStringLiteral("bytea"), FieldType::Binary},
    };
    if (dataType == u"integer")
        return identity ? FieldType::AutoInc : FieldType::Integer;
    const auto it = types.constFind(dataType);
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

// Always throws, so callers go on after it knowing the type was found.
[[noreturn]] void unknownType(const QString& table, const QString& column, const QString& type)
{
    throw DataError(DataError::EngineError,
                    QStringLiteral("Column %1 of table %2 has the type %3, which no declaration uses.")
                        .arg(column, table, type));
}

// The tag is the text after the first '$' of the physical name, so "T$K" gives "K". A name without
// '$' gives an empty tag, and both readers skip such indexes.
QString tagOf(const QString& physicalName)
{
    const qsizetype dollar = physicalName.indexOf(u'$');
    return dollar < 0 ? QString() : physicalName.mid(dollar + 1);
}

void readSqlite(Connection& c, TableDef& def)
{
    auto cols = c.prepare(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"));
    cols->bind(0, def.name);
    while (cols->next()) {
        FieldDef f;
        f.name = cols->value(0, FieldType::Memo).toString();
        const QString type = cols->value(1, FieldType::Memo).toString();
        const auto t = sqliteType(type, cols->value(3, FieldType::Integer).toInt() > 0, f.size);
        if (!t)
            unknownType(def.name, f.name, type);
        f.type = *t;
        // AutoInc is forced not-null here, just as asStored does for declarations.
        f.notNull = cols->value(2, FieldType::Integer).toInt() != 0 || f.type == FieldType::AutoInc;
        def.fields.append(f);
    }
    // Only indexes with SQL text are read, since SQLite stores NULL sql for the indexes it makes
    // itself for constraints.
    auto ixs = c.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND UPPER(tbl_name) = ? AND sql IS NOT NULL "
        "ORDER BY name"));
    ixs->bind(0, def.name);
    while (ixs->next()) {
        IndexDef ix;
        ix.name = tagOf(ixs->value(0, FieldType::Memo).toString());
        if (ix.name.isEmpty())
            continue;
        const QString sql = ixs->value(1, FieldType::Memo).toString();
        ix.unique = sql.trimmed().startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive);
        QList<IndexPart> parts;
        bool allDescending = true;
        // A trailing " DESC" is stripped from each column before parsing. The index counts as
        // descending only when every column has one, and never when it has no columns.
        for (QString col : splitColumns(sql)) {
            const bool desc = col.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive);
            if (desc)
                col.chop(5);
            allDescending = allDescending && desc;
            parts.append(partFromSql(col));
        }
        ix.descending = !parts.isEmpty() && allDescending;
        ix.key = formatKey(parts);
        def.indexes.append(ix);
    }
}

void readPostgres(Connection& c, TableDef& def)
{
    auto cols = c.prepare(QStringLiteral(
        "SELECT column_name, data_type, character_maximum_length, is_nullable, is_identity "
        "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = lower(?) "
        "ORDER BY ordinal_position"));
    cols->bind(0, def.name);
    while (cols->next()) {
        FieldDef f;
        f.name = cols->value(0, FieldType::Memo).toString();
        // rowid is skipped here, and again as the trailing column of non-unique indexes.
        if (f.name == u"rowid")
            continue;   // the layer's own row identity
        const QString type = cols->value(1, FieldType::Memo).toString();
        // is_identity is "YES" for identity columns, which become AutoInc.
        const auto t = postgresType(type, cols->value(4, FieldType::Memo).toString() == u"YES");
        if (!t)
            unknownType(def.name, f.name, type);
        f.type = *t;
        if (f.type == FieldType::Char)
            f.size = int(cols->value(2, FieldType::Integer).toInt());
        // PostgreSQL identity columns are always NOT NULL, so AutoInc needs no forcing here.
        f.notNull = cols->value(3, FieldType::Memo).toString() == u"NO";
        def.fields.append(f);
    }
    // Yields one row per key column of each index, via generate_series over indnatts. Rows are
    // ordered by index name, then position, so each index's columns arrive together and in order.
    // pg_get_indexdef with a column number returns just that column's expression.
    auto ixs = c.prepare(QStringLiteral(
        "SELECT ic.relname, i.indisunique, i.indoption::text, k, pg_get_indexdef(i.indexrelid, k, true) "
        "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_class tc ON tc.oid = i.indrelid "
        "JOIN pg_namespace n ON n.oid = tc.relnamespace "
        "CROSS JOIN LATERAL generate_series(1, i.indnatts) AS k "
        "WHERE n.nspname = current_schema() AND tc.relname = lower(?) ORDER BY ic.relname, k"));
    ixs->bind(0, def.name);
    // These hold the index being assembled. flush appends it when the name changes and once more
    // after the loop.
    QString current;
    QStringList options;
    QList<IndexPart> parts;
    QList<bool> descending;
    IndexDef ix;
    auto flush = [&] {
        if (ix.name.isEmpty())
            return;
        // Non-unique keys end in the row id; that column is the layer's, not the declaration's.
        if (!ix.unique && !parts.isEmpty() && parts.last().terms.isEmpty()) {
            parts.removeLast();
            descending.removeLast();
        }
        ix.descending = !descending.isEmpty() && !descending.contains(false);
        ix.key = formatKey(parts);
        def.indexes.append(ix);
    };
    while (ixs->next()) {
        const QString physical = ixs->value(0, FieldType::Memo).toString();
        if (physical != current) {
            flush();
            current = physical;
            // A new index starts with its tag and unique flag. The indoption text is a
            // space-separated list with one flag per column.
            ix = IndexDef{tagOf(physical), QString(), ixs->value(1, FieldType::Logical).toBool(), false};
            options = ixs->value(2, FieldType::Memo).toString().split(u' ', Qt::SkipEmptyParts);
            parts.clear();
            descending.clear();
        }
        if (ix.name.isEmpty())
            continue;
        const int k = int(ixs->value(3, FieldType::Integer).toInt());
        const QString expr = ixs->value(4, FieldType::Memo).toString();
        // rowid becomes an empty IndexPart so flush can recognise and remove it.
        parts.append(expr == u"rowid" ? IndexPart{} : partFromSql(expr));
        // k counts from 1. The low bit of PostgreSQL's per-column indoption is set for a
        // descending column, and a missing entry reads as 0.
        descending.append((options.value(k - 1).toInt() & 1) != 0);
    }
    flush();
}

} // namespace

namespace PhysicalSchema {

TableDef read(Connection& c, const QString& table)
{
    TableDef def;
    def.name = tableNameFromFile(table);
    // A missing table throws UnknownTable before any catalog query runs.
    if (!c.engine().tableExists(def.name))
        throw DataError(DataError::UnknownTable, QStringLiteral("Table %1 does not exist in %2.").arg(def.name, c.location()));
    if (c.kind() == EngineKind::Sqlite)
        readSqlite(c, def);
    else
        readPostgres(c, def);
    // Sorts the indexes the same way as asStored, so both index lists follow the same order.
    std::sort(def.indexes.begin(), def.indexes.end(),
              [](const IndexDef& a, const IndexDef& b) { return a.name.toUpper() < b.name.toUpper(); });
    return def;
}

QString canonicalKey(const QString& key) { return canonicalKeyFor(key, nullptr); }

// Upper-cases the table name. It clears defaults, because read() does not return them, and zeroes
// sizes of non-Char columns. AutoInc becomes not-null, and on PostgreSQL CurDouble becomes Double.
// Keys are respelt with the declaration's field names.
TableDef asStored(const TableDef& declared, EngineKind kind)
{
    TableDef def = declared;
    def.name = def.name.toUpper();
    for (FieldDef& f : def.fields) {
        f.defaultValue = Value();
        if (f.type != FieldType::Char)
            f.size = 0;
        if (f.type == FieldType::AutoInc)
            f.notNull = true;
        if (kind == EngineKind::Postgres && f.type == FieldType::CurDouble)
            f.type = FieldType::Double;
    }
    for (IndexDef& ix : def.indexes)
        ix.key = canonicalKeyFor(ix.key, &declared);
    std::sort(def.indexes.begin(), def.indexes.end(),
              [](const IndexDef& a, const IndexDef& b) { return a.name.toUpper() < b.name.toUpper(); });
    return def;
}

QStringList differences(const TableDef& declared, const TableDef& stored, EngineKind kind, bool ignoreColumnOrder)
{
    const TableDef want = asStored(declared, kind);
    QStringList out;
    for (int i = 0; i < want.fields.size(); ++i) {
        const FieldDef& w = want.fields[i];
        // The found column's spelling can differ from the declared one; that is reported as its
        // own line.
        const int at = stored.fieldIndex(w.name);
        if (at < 0) {
            out << QStringLiteral("column %1 is missing").arg(w.name);
            continue;
        }
        const FieldDef& s = stored.fields[at];
        if (s.name != w.name)
            out << QStringLiteral("column %1 is stored as %2").arg(w.name, s.name);
        if (s.type != w.type || s.size != w.size || s.notNull != w.notNull)
            out << QStringLiteral("column %1 is declared %2, stored %3").arg(w.name, describe(w), describe(s));
        // Positions in the message count from 1: a column declared third and stored fifth gives
        // "at position 5, declared at 3".
        if (!ignoreColumnOrder && at != i)
            out << QStringLiteral("column %1 is at position %2, declared at %3").arg(w.name).arg(at + 1).arg(i + 1);
    }
    // Stored columns that the declaration lacks are reported after all declared columns.
    for (const FieldDef& s : stored.fields)
        if (!want.hasField(s.name))
            out << QStringLiteral("column %1 is not declared").arg(s.name);
    // Indexes are matched by tag name. Key, uniqueness and direction are each reported separately.
    for (const IndexDef& w : want.indexes) {
        const IndexDef* s = stored.index(w.name);
        if (!s) {
            out << QStringLiteral("index %1 is missing").arg(w.name);
            continue;
        }
        if (s->key != w.key)
            out << QStringLiteral("index %1 has the key %2, declared %3").arg(w.name, s->key, w.key);
        if (s->unique != w.unique)
            out << QStringLiteral("index %1 is %2unique").arg(w.name, s->unique ? QString() : QStringLiteral("not "));
        if (s->descending != w.descending)
            out << QStringLiteral("index %1 is %2descending").arg(w.name, s->descending ? QString() : QStringLiteral("not "));
    }
    // Stored indexes with no declared counterpart come last.
    for (const IndexDef& s : stored.indexes)
        if (!want.index(s.name))
            out << QStringLiteral("index %1 is not declared").arg(s.name);
    return out;
}

} // namespace PhysicalSchema
