/*
 * Stored procedures are kept in a name-keyed map that ignores case, with an expected argument
 * count per name. Text of the form "EXECUTE PROCEDURE name(...)" is parsed into a name plus a list
 * of literals and ? placeholders. A caller parses the text, fills the placeholders, then calls the
 * registry, which checks the name and argument count before running the function. Two
 * trigger-switch procedures are registered here, and a single global pointer holds the installer
 * hook.
 */
#include "ProcedureRegistry.h"

#include "AuditTriggers.h"

#include "Connection.h"
#include "DataError.h"

#include <QRegularExpression>

void ProcedureRegistry::add(const QString& name, int argCount, Procedure procedure)
{
    // Keys are uppercased, so call and contains ignore case. Adding a name again in any case
    // replaces the earlier entry. The original spelling is kept for messages.
    m_procs.insert(name.toUpper(), Entry{name, argCount, std::move(procedure)});
}

ProcedureResult ProcedureRegistry::call(Connection& c, const QString& name, const QList<Value>& args) const
{
    const auto it = m_procs.constFind(name.toUpper());
    if (it == m_procs.constEnd())
        throw DataError(DataError::UnknownProcedure, QStringLiteral("Unknown procedure %1.").arg(name));
    // A negative argCount skips the check; with argCount 2 and three arguments this throws
    // BadArguments.
    if (it->argCount >= 0 && it->argCount != args.size())
        throw DataError(DataError::BadArguments, QStringLiteral("Procedure %1 expects %2 argument(s), got %3.")
                                                     .arg(it->name).arg(it->argCount).arg(args.size()));
    return it->fn(c, args);
}

std::optional<ProcedureCall> parseProcedureCall(const QString& sql)
{
    // Only the head up to the opening parenthesis is matched. Text that does not match returns
    // nullopt rather than throwing, so ordinary SQL passes through; once the head matches, any
    // error after it throws.
    static const QRegularExpression head(
        QStringLiteral("^\\s*EXECUTE\\s+PROCEDURE\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    ProcedureCall call;
    call.name = m.captured(1);
    // i starts just past the opening parenthesis and is the one cursor every later step advances.
    qsizetype i = m.capturedEnd(0);
    auto bad = [&]() -> DataError {
        return DataError(DataError::BadArguments, QStringLiteral("Malformed procedure call: %1").arg(sql.trimmed()));
    };
    auto skip = [&] { while (i < sql.size() && sql[i].isSpace()) ++i; };
    skip();
    // "()" yields a call with zero arguments.
    if (i < sql.size() && sql[i] == u')') {
        ++i;
    } else {
        for (;;) {
            skip();
            if (i >= sql.size())
                throw bad();
            const QChar c = sql[i];
            if (c == u'?') {
                // Placeholders keep their position in args, so the caller can fill them in order
                // from the bound parameters.
                call.args.append(std::nullopt);
                ++i;
            } else if (c == u'\'') {
                QString s;
                ++i;
                // Inside quotes a doubled quote is one quote character, so 'O''Brien' gives
                // O'Brien. A string with no closing quote throws.
                for (;;) {
                    if (i >= sql.size())
                        throw bad();
                    if (sql[i] == u'\'') {
                        if (i + 1 < sql.size() && sql[i + 1] == u'\'') {
                            s += u'\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    s += sql[i++];
                }
                call.args.append(Value(s));
            } else {
                // An unquoted word runs to the next comma or closing parenthesis and is then
                // trimmed, so "1 2" stays one word, fails every conversion and throws. An empty
                // word, as in "(1,)", throws as well.
                const qsizetype start = i;
                while (i < sql.size() && sql[i] != u',' && sql[i] != u')')
                    ++i;
                const QString word = sql.mid(start, i - start).trimmed();
                bool ok = false;
                // Integer is tried before double, so "42" becomes an integer and "4.5" a double.
                // NULL, TRUE and FALSE match in any case.
                const qlonglong n = word.toLongLong(&ok);
                if (ok) {
                    call.args.append(Value(std::int64_t(n)));
                } else if (const double d = word.toDouble(&ok); ok) {
                    call.args.append(Value(d));
                } else if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                    call.args.append(Value());
                } else if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                    call.args.append(Value(true));
                } else if (word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                    call.args.append(Value(false));
                } else {
                    throw bad();
                }
            }
            // After each argument only a comma, which continues, or a closing parenthesis, which
            // ends the list, is accepted.
            skip();
            if (i < sql.size() && sql[i] == u',') {
                ++i;
                continue;
            }
            if (i < sql.size() && sql[i] == u')') {
                ++i;
                break;
            }
            throw bad();
        }
    }
    // One trailing semicolon and whitespace are allowed; any other trailing text throws.
    skip();
    if (i < sql.size() && sql[i] == u';')
        ++i;
    skip();
    if (i != sql.size())
        throw bad();
    return call;
}

namespace {
// Null until setPracticeProcedureInstaller is called.
ProcedureInstaller g_installer = nullptr;

ProcedureResult switchTriggers(Connection& c, const QList<Value>& args, bool enabled)
{
    // Table name, then optional further arguments the callers pass (ignored).
    const QString table = tableNameFromFile(args.value(0).toString());
    // Only the first argument is read; a missing table throws UnknownTable before any state
    // changes.
    if (!c.hasTable(table))
        throw DataError(DataError::UnknownTable, QStringLiteral("Table %1 does not exist.").arg(table));
    // When the table is already in the requested state nothing is logged or changed, so repeated
    // disables leave no audit entries.
    if (c.engine().triggersEnabled(table) != enabled) {
        // The switch itself goes into the audit log first: a silent gap in the trail is the fault.
        AuditTriggers::recordSwitch(c, table, enabled);
        c.engine().setTriggersEnabled(table, enabled);
    }
    return {};
}
} // namespace

void registerSystemProcedures(ProcedureRegistry& registry)
{
    // -1 lets these accept any number of arguments.
    registry.add(QStringLiteral("sp_DisableTriggers"), -1,
                 [](Connection& c, const QList<Value>& a) { return switchTriggers(c, a, false); });
    registry.add(QStringLiteral("sp_EnableTriggers"), -1,
                 [](Connection& c, const QList<Value>& a) { return switchTriggers(c, a, true); });
}

// Plain global pointer with no locking; the setter and getter share g_installer.
void setPracticeProcedureInstaller(ProcedureInstaller installer) { g_installer = installer; }
ProcedureInstaller practiceProcedureInstaller() { return g_installer; }
