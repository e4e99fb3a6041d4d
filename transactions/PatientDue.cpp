/*
 * Builds the guarantor-due condition once as a tree of flag tests and renders it as text in two
 * dialects. The record dialect uses true/false and AND/OR; the table dialect uses .T./.F. and
 * .AND./.OR. The record text is parsed into a FilterExpression over fields(), one static per flag
 * value. That parsed form serves both the SQL rendering and in-memory matching, so every form
 * derives from the one tree.
 */
#include "PatientDue.h"

#include "RowData.h"

#include <QStringList>

namespace {

// The condition as a small tree of flags, negated flags, AND and OR; the renderers below turn it
// into text. This is the only place the condition is written.
struct Cond {
    // Flag and NotFlag test one column against the dialect's yes or no; All and Any join their
    // parts with AND or OR.
    enum Kind { Flag, NotFlag, All, Any } kind;
    QString column;
    QList<Cond> parts;
};

Cond flag(const char* column) { return {Cond::Flag, QString::fromLatin1(column), {}}; }
Cond notFlag(const char* column) { return {Cond::NotFlag, QString::fromLatin1(column), {}}; }
Cond all(QList<Cond> parts) { return {Cond::All, {}, std::move(parts)}; }
Cond any(QList<Cond> parts) { return {Cond::Any, {}, std::move(parts)}; }

Cond condition(bool enforce)
{
    // Without enforcement all three carriers' Paid flags must be true, whatever their assignment.
    if (!enforce)
        return all({flag("Guarantor Responsible"), flag("Insurance 1 Paid"), flag("Insurance 2 Paid"),
                    flag("Insurance 3 Paid"), notFlag("Guarantor Paid")});

    // Carrier n is out of the way when it has paid or does not accept assignment.
    const Cond done1 = any({flag("Insurance 1 Paid"), notFlag("Accept Assignment 1")});
    const Cond done2 = any({flag("Insurance 2 Paid"), notFlag("Accept Assignment 2")});
    const Cond done3 = any({flag("Insurance 3 Paid"), notFlag("Accept Assignment 3")});
    // Example with enforcement: when Accept Assignment 1 is false, done1 holds, and the third and
    // fourth terms hold through their NotFlag, leaving only Guarantor Responsible true and
    // Guarantor Paid false. When all three carriers accept, the condition reduces to all three
    // Paid flags.
    return all({
        flag("Guarantor Responsible"),
        done1,
        any({all({done2, done1}), notFlag("Accept Assignment 1")}),
        any({all({done3, all({done2, done1})}),
             any({notFlag("Accept Assignment 1"), notFlag("Accept Assignment 2")})}),
        notFlag("Guarantor Paid"),
    });
}

struct Dialect {
    const char* yes;
    const char* no;
    const char* andWord;
    const char* orWord;
};
constexpr Dialect RecordDialect{"true", "false", " AND ", " OR "};
constexpr Dialect TableDialect{".T.", ".F.", " .AND. ", " .OR. "};

// Only the outermost call sets top; nested groups are parenthesised, so AND and OR keep the tree's
// grouping in the text.
QString render(const Cond& c, const Dialect& d, bool top = false)
{
    switch (c.kind) {
    case Cond::Flag: return QStringLiteral("[%1] = %2").arg(c.column, QLatin1String(d.yes));
    case Cond::NotFlag: return QStringLiteral("[%1] = %2").arg(c.column, QLatin1String(d.no));
    case Cond::All:
    case Cond::Any: {
        QStringList parts;
        for (const Cond& p : c.parts)
            parts << render(p, d);
        const QString joined = parts.join(QLatin1String(c.kind == Cond::All ? d.andWord : d.orWord));
        return top ? joined : QStringLiteral("(%1)").arg(joined);
    }
    }
    return {};
}

} // namespace

namespace PatientDue {

QString recordFilter(bool enforce) { return render(condition(enforce), RecordDialect, true); }

QString tableFilter(bool enforce)
{
    // Example: with enforcement off, the result begins "[Transaction Type] <= 'H' .AND.
    // ([Guarantor Responsible] = .T. .AND. ...", with the whole condition in parentheses after the
    // charge test.
    return QStringLiteral("[Transaction Type] <= 'H'%1(%2)")
        .arg(QLatin1String(TableDialect.andWord), render(condition(enforce), TableDialect, true));
}

const QList<FieldDef>& fields()
{
    // Transaction Type is included for the table filter, although the record condition does not
    // read it.
    static const QList<FieldDef> f = {
        typedField(QStringLiteral("Guarantor Responsible"), FieldType::Logical),
        typedField(QStringLiteral("Guarantor Paid"), FieldType::Logical),
        typedField(QStringLiteral("Insurance 1 Paid"), FieldType::Logical),
        typedField(QStringLiteral("Insurance 2 Paid"), FieldType::Logical),
        typedField(QStringLiteral("Insurance 3 Paid"), FieldType::Logical),
        typedField(QStringLiteral("Accept Assignment 1"), FieldType::Logical),
        typedField(QStringLiteral("Accept Assignment 2"), FieldType::Logical),
        typedField(QStringLiteral("Accept Assignment 3"), FieldType::Logical),
        charField(QStringLiteral("Transaction Type"), 1),
    };
    return f;
}

const FilterExpression& expression(bool enforce)
{
    // Function-local statics, each parsed on first use and then shared by every caller.
    static const FilterExpression without(recordFilter(false), fields());
    static const FilterExpression with(recordFilter(true), fields());
    return enforce ? with : without;
}

FilterExpression::Sql sql(EngineKind kind, bool enforce) { return expression(enforce).toSql(kind); }

bool matches(const RowData& row, bool enforce) { return expression(enforce).matches(row.reader(fields())); }

} // namespace PatientDue
