#include "MessageBoxSelections.h"

#include <QDir>
#include <QSettings>

namespace {

// Every entry lives in one section: "[Selections]" / "<id>=<answer>".
QString key(int id)
{
    return QStringLiteral("Selections/") + QString::number(id);
}

} // namespace

MessageBoxSelections::MessageBoxSelections(QString folder)
    : m_folder(std::move(folder))
{
}

QString MessageBoxSelections::filePath() const
{
    return QDir(m_folder).filePath(FileName.toString());
}

// The file is opened afresh for each call: another instance of the program on this workstation
// may have changed it meanwhile.
QString MessageBoxSelections::answer(int id) const
{
    const QSettings ini(filePath(), QSettings::IniFormat);
    return ini.value(key(id)).toString();
}

void MessageBoxSelections::remember(int id, const QString& answer)
{
    QDir().mkpath(m_folder);
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.setValue(key(id), answer);
    ini.sync();
}

void MessageBoxSelections::forget(int id)
{
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.remove(key(id));
    ini.sync();
}

void MessageBoxSelections::clear()
{
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.clear();
    ini.sync();
}
