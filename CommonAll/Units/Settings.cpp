/*
 * Maps backslash key paths onto QSettings INI groups and stores every value as text, so the typed
 * reads parse strings and fall back on anything missing or unreadable. groupPath() is the one
 * place where a key path is translated: valuePath(), removeKey(), subKeys() and valueNames() all
 * go through it, so a key lands in the same INI location whichever call uses it. Writes stay
 * pending in QSettings until sync() or until the object is destroyed.
 */
#include "Settings.h"

#include "ConfigFolder.h"

#include <limits>

Settings::Settings(const QString& filePath)
    : m_ini(filePath, QSettings::IniFormat)
{
}

QString Settings::defaultFilePath()
{
    return userConfigFolder() + QStringLiteral("/Workstation.ini");
}

QString Settings::windowKey(const QString& window)
{
    // The result is relative, so groupPath() puts it under RootKey.
    return WindowDefaults + u'\\' + window;
}

QString Settings::dialogKey(const QString& dialog)
{
    return QStringLiteral("Defaults\\") + dialog;
}

QString Settings::gridKey(const QString& window, const QString& grid)
{
    return QStringLiteral("Grid Defaults\\") + window + u'\\' + grid;
}

QString Settings::groupPath(const QString& key)
{
    // SkipEmptyParts drops leading, trailing and doubled backslashes, so "\Defaults\Claim Create\"
    // becomes ["Defaults", "Claim Create"].
    QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    // Only the first part decides this, in any case: "software\X" is kept as "software/X", while
    // "Defaults\X" gets RootKey's parts in front of it.
    const bool absolute = !parts.isEmpty() && parts.front().compare(u"Software", Qt::CaseInsensitive) == 0;
    if (!absolute)
        parts = RootKey.split(u'\\') + parts;
    return parts.join(u'/');
}

QString Settings::valuePath(const QString& key, const QString& name) const
{
    return groupPath(key) + u'/' + name;
}

QString Settings::readString(const QString& key, const QString& name, const QString& fallback) const
{
    // An invalid variant means no value is stored under that path.
    const QVariant v = m_ini.value(valuePath(key, name));
    if (!v.isValid())
        return fallback;
    // An unquoted value with commas in an edited file reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

void Settings::writeString(const QString& key, const QString& name, const QString& value)
{
    m_ini.setValue(valuePath(key, name), value);
}

int Settings::readInt(const QString& key, const QString& name, int fallback) const
{
    bool ok = false;
    // readString() is called without a fallback, so a missing value reads as "", fails toInt(),
    // and yields `fallback`. The text is trimmed first, so " 12 " reads as 12.
    const int n = readString(key, name).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

void Settings::writeInt(const QString& key, const QString& name, int value)
{
    writeString(key, name, QString::number(value));
}

bool Settings::readBool(const QString& key, const QString& name, bool fallback) const
{
    const QString s = readString(key, name).trimmed();
    // A missing value reads as "", which matches neither branch and gives `fallback`.
    if (s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (s == u"0" || s.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

void Settings::writeBool(const QString& key, const QString& name, bool value)
{
    writeString(key, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Settings::contains(const QString& key, const QString& name) const
{
    return m_ini.contains(valuePath(key, name));
}

void Settings::removeValue(const QString& key, const QString& name)
{
    m_ini.remove(valuePath(key, name));
}

void Settings::removeKey(const QString& key)
{
    m_ini.remove(groupPath(key));
}

QStringList Settings::subKeys(const QString& key) const
{
    // beginGroup() changes the state of the shared m_ini, which is why it is mutable. endGroup()
    // must follow, or later value paths would resolve inside this group. childGroups() lists only
    // the direct children.
    m_ini.beginGroup(groupPath(key));
    const QStringList keys = m_ini.childGroups();
    m_ini.endGroup();
    return keys;
}

QStringList Settings::valueNames(const QString& key) const
{
    m_ini.beginGroup(groupPath(key));
    const QStringList names = m_ini.childKeys();
    m_ini.endGroup();
    return names;
}

std::optional<QRect> Settings::readWindowGeometry(const QString& window) const
{
    const QString key = windowKey(window);
    // INT_MIN stands for "not saved", so a stored Left or Top of exactly INT_MIN also counts as
    // missing.
    const int missing = std::numeric_limits<int>::min();
    const int left = readInt(key, QStringLiteral("Left"), missing);
    const int top = readInt(key, QStringLiteral("Top"), missing);
    const int width = readInt(key, QStringLiteral("Width"), missing);
    const int height = readInt(key, QStringLiteral("Height"), missing);
    // A width or height of zero or less also counts as not saved; for example Width=0 gives
    // nothing.
    if (left == missing || top == missing || width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(left, top, width, height);
}

void Settings::writeWindowGeometry(const QString& window, const QRect& geometry)
{
    const QString key = windowKey(window);
    writeInt(key, QStringLiteral("Left"), geometry.left());
    writeInt(key, QStringLiteral("Top"), geometry.top());
    writeInt(key, QStringLiteral("Width"), geometry.width());
    writeInt(key, QStringLiteral("Height"), geometry.height());
}
