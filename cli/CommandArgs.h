#pragma once

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The arguments of a tollmarkctl subcommand: one practice folder and `--name [value]` options,
// each at most once.
namespace CommandArgs {

struct Parsed {
    QString folder;                    // absolute and clean
    QHash<QString, QString> options;   // a flag maps to the empty string
};

// `valued` options take the next argument, `flags` none. Nothing, with `problem` set to what is
// wrong ("create: unknown option '--x'"), when the arguments do not parse.
inline std::optional<Parsed> parse(const QString& command, const QStringList& args, const QStringList& valued,
                                   const QStringList& flags, QString& problem)
{
    Parsed p;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!p.folder.isEmpty()) {
                problem = QStringLiteral("%1: unexpected argument '%2'").arg(command, arg);
                return std::nullopt;
            }
            p.folder = arg;
            continue;
        }
        const QString name = arg.mid(2);
        if (p.options.contains(name)) {
            problem = QStringLiteral("%1: option '%2' given twice").arg(command, arg);
            return std::nullopt;
        }
        if (flags.contains(name)) {
            p.options.insert(name, QString());
        } else if (valued.contains(name)) {
            if (i + 1 >= args.size()) {
                problem = QStringLiteral("%1: option '%2' needs a value").arg(command, arg);
                return std::nullopt;
            }
            p.options.insert(name, args[++i]);
        } else {
            problem = QStringLiteral("%1: unknown option '%2'").arg(command, arg);
            return std::nullopt;
        }
    }
    if (p.folder.isEmpty()) {
        problem = QStringLiteral("%1: the practice folder is missing").arg(command);
        return std::nullopt;
    }
    p.folder = QDir::cleanPath(QDir::current().absoluteFilePath(p.folder));
    return p;
}

} // namespace CommandArgs
