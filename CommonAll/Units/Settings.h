#pragma once

#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Per-workstation, per-user settings: window positions, grid layouts, the last criteria of each
// dialog. Kept in an INI file under the user's configuration folder, with the key paths the
// program has always used.
//
// A key is a backslash-separated path. A path that begins with "Software\" is taken as it is
// ("Software\Tollmark\EMC Receiver"); any other path lies under RootKey ("Defaults\Claim Create").
// Leading and trailing backslashes are ignored, so "\Software\Tollmark\..." works too.
class Settings
{
public:
    inline static const QString CompanyKey = QStringLiteral("Software\\Tollmark");
    inline static const QString RootKey = QStringLiteral("Software\\Tollmark\\Dudizez Ozerevuvod 15");
    inline static const QString WindowDefaults = QStringLiteral("Window Defaults");

    explicit Settings(const QString& filePath = defaultFilePath());
    static QString defaultFilePath();

    // "Window Defaults\<window>": a window's position and size, one sub-key per window class.
    static QString windowKey(const QString& window);
    // "Defaults\<dialog>": the last criteria of a dialog.
    static QString dialogKey(const QString& dialog);
    // "Grid Defaults\<window>\<grid>": a grid's column layout.
    static QString gridKey(const QString& window, const QString& grid);

    QString readString(const QString& key, const QString& name, const QString& fallback = {}) const;
    void writeString(const QString& key, const QString& name, const QString& value);
    // Numbers are stored as text; text that is no number reads as `fallback`.
    int readInt(const QString& key, const QString& name, int fallback = 0) const;
    void writeInt(const QString& key, const QString& name, int value);
    // Written "1" or "0"; "1"/"0" and "true"/"false" (any case) are read, anything else is
    // `fallback`. Values stored as "True"/"False" by the program use the string functions.
    bool readBool(const QString& key, const QString& name, bool fallback = false) const;
    void writeBool(const QString& key, const QString& name, bool value);

    bool contains(const QString& key, const QString& name) const;
    void removeValue(const QString& key, const QString& name);
    // Removes a key with all its values and sub-keys.
    void removeKey(const QString& key);
    QStringList subKeys(const QString& key) const;
    QStringList valueNames(const QString& key) const;

    // A window's saved "Left", "Top", "Width", "Height"; nothing when not saved completely.
    std::optional<QRect> readWindowGeometry(const QString& window) const;
    void writeWindowGeometry(const QString& window, const QRect& geometry);
    // "Clear Windows Positions": forgets everything under "Window Defaults".
    void clearWindowPositions() { removeKey(WindowDefaults); }

    // Writes pending changes to the file (also done when the object goes away).
    void sync() { m_ini.sync(); }
    QString filePath() const { return m_ini.fileName(); }

    // The storage path of a key: its key path with '/' between the parts.
    static QString groupPath(const QString& key);

private:
    QString valuePath(const QString& key, const QString& name) const;

    mutable QSettings m_ini;
};
