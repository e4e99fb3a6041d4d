/*
 * Keeps one text default per table and field in KVDEF and copies the defaults into new records.
 * save asks first, then inside one transaction deletes each eligible field's old row and inserts
 * its current value as text. load reads a table's rows and sets each eligible field, and remove
 * deletes a table's rows. eligible is applied on both save and load, so a field that becomes
 * ineligible stops receiving a default already stored for it.
 */
#include "FieldDefaults.h"

#include "Connection.h"
#include "MessageBoxes.h"
#include "TcpTable.h"

namespace {

// Never copied into new records: identity numbers, and amounts that only posting may set.
const QStringList neverSaved = {
    QStringLiteral("PATIENT REFERENCE BALANCE"), QStringLiteral("LAST PAYMENT AMOUNT"),
    QStringLiteral("SOCIAL SECURITY NUMBER"),
    // Also balances kept by posting; a default would give every new patient someone else's balance.
    QStringLiteral("PATIENT_REMAINDER_BALANCE"), QStringLiteral("LAST PATIENT PAYMENT AMOUNT"),
};

// Gives the upper-cased names of the fields the table's first index keys on, skipping literal
// terms. eligible refuses these fields, so a new record never inherits another record's key
// values.
QStringList firstIndexFields(const TableDef& def)
{
    QStringList names;
    if (def.indexes.isEmpty())
        return names;
    for (const IndexPart& p : def.indexes.first().parts())
        for (const IndexTerm& t : p.terms)
            if (!t.literal)
                names << t.text.toUpper();
    return names;
}

} // namespace

TableDef FieldDefaults::tableDef()
{
    TableDef def;
    def.name = QStringLiteral("KVDEF");
    def.fields = {charField(QStringLiteral("Table"), 8), charField(QStringLiteral("Field"), 40),
                  charField(QStringLiteral("Default"), 70), typedField(QStringLiteral("Date Modified"), FieldType::TimeStamp)};
    // The index keys on the upper-cased table and field names, matching the UPPER() comparisons in
    // the statements below.
    def.indexes = {IndexDef{QStringLiteral("PRIMARY"), QStringLiteral("UPPER(Table);UPPER(Field)"), true, false}};
    return def;
}

void FieldDefaults::ensureTable()
{
    if (!m_c.hasTable(QStringLiteral("KVDEF")))
        m_c.createTable(tableDef());
}

bool FieldDefaults::eligible(const TableDef& def, const FieldDef& field)
{
    const QString name = field.name.toUpper();
    // For KVINS the NAME check runs first, so NAME may keep a default even when the first index
    // keys on it; CODE never may.
    if (def.name == u"KVINS") {
        if (name == u"NAME")
            return true;
        if (name == u"CODE")
            return false;
    }
    if (field.type == FieldType::Date || field.type == FieldType::TimeStamp || field.type == FieldType::AutoInc)
        return false;
    if (neverSaved.contains(name))
        return false;
    if (def.name == u"KVPAT" && name == u"PATIENT ID #2")
        return false;
    if (def.name == u"KVPHY" && (name == u"LICENSE NUMBER" || name == u"SSN OR FED TAX ID"))
        return false;
    return !firstIndexFields(def).contains(name);
}

void FieldDefaults::save(TcpTable& table, MessageBoxes& boxes)
{
    // No is the preselected answer, so only an explicit Yes saves anything.
    if (boxes.askYesNo(QStringLiteral("Are you sure you want to save these fields as defaults for all new records?"),
                       {}, MessageBoxes::No)
        != MessageBoxes::Yes)
        return;
    ensureTable();
    const TableDef& def = table.def();
    Transaction tx(m_c);
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (!eligible(def, f))
            continue;
        const Value v = table.field(i).value();
        // The old row is deleted for every eligible field before any insert. A field whose value
        // is empty therefore ends with no row at all.
        Statement& del = m_c.cached(QStringLiteral("DELETE FROM KVDEF WHERE UPPER([Table]) = ? AND UPPER([Field]) = ?"));
        del.bind(0, def.name.toUpper());
        del.bind(1, f.name.toUpper());
        del.next();
        if (v.isEmpty())
            continue;
        // Dates are stored as ISO text and logical values as T or F. The text is cut to 70
        // characters to fit the Default column.
        QString text = v.isDate() ? v.toDate().toString(Qt::ISODate) : v.toString();
        if (f.type == FieldType::Logical)
            text = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        Statement& ins = m_c.cached(QStringLiteral(
            "INSERT INTO KVDEF ([Table], [Field], [Default], [Date Modified]) VALUES (?, ?, ?, ?)"));
        ins.bind(0, def.name.toUpper());
        ins.bind(1, f.name);
        ins.bind(2, text.left(70));
        ins.bind(3, m_c.now());
        ins.next();
    }
    tx.commit();
}

void FieldDefaults::load(TcpTable& table)
{
    if (!m_c.hasTable(QStringLiteral("KVDEF")))
        return;
    Statement& st = m_c.cached(QStringLiteral("SELECT [Field], [Default] FROM KVDEF WHERE UPPER([Table]) = ?"));
    st.bind(0, table.def().name.toUpper());
    QList<std::pair<QString, QString>> rows;
    while (st.next())
        rows.append({st.value(0, FieldType::Char).toString(), st.value(1, FieldType::Char).toString()});
    st.reset();
    for (const auto& [field, text] : rows) {
        const int i = table.fieldIndex(field);
        // Stored fields that the table no longer has, or that are no longer eligible, are skipped.
        if (i < 0 || !eligible(table.def(), table.def().fields[i]))
            continue;
        try {
            table.field(i).setValue(text);
        } catch (const std::exception&) {
            // A default that no longer fits the field is passed over.
        }
    }
}

void FieldDefaults::remove(const QString& table, MessageBoxes& boxes)
{
    if (m_c.hasTable(QStringLiteral("KVDEF"))) {
        Statement& st = m_c.cached(QStringLiteral("DELETE FROM KVDEF WHERE UPPER([Table]) = ?"));
        // The table name is derived from the given file name. The message appears even when KVDEF
        // does not exist.
        st.bind(0, tableNameFromFile(table));
        st.next();
        st.reset();
    }
    boxes.inform(QStringLiteral("Default values have been removed."));
}
