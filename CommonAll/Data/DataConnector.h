#pragma once

#include "Connection.h"

#include <QString>
#include <memory>
#include <optional>

// Where the practice data lives: LOCAL (SQLite files in the root and practice folders, the default),
// REMOTE (a PostgreSQL database, one schema per practice). The internet server of older
// installations is not offered.
enum class ServerType { Remote = 0, Local = 1, Internet = 2 };

// "REMOTE", "LOCAL", "AIS" as kept in the settings; throws DataError with "Server type has not been
// specified" for a missing or unknown value.
ServerType serverTypeFromSetting(const QString& setting);
QString serverTypeSetting(ServerType type);

// File names of the local engine: the practice database in a practice folder and the shared
// database (practice list) in the root folder.
inline const QString PracticeDatabaseFile = QStringLiteral("practice.db");
inline const QString SharedDatabaseFile = QStringLiteral("SharedData.db");

// The "Data files not found" window as logic: its texts, the Details toggle and the outcome.
class DataNotFoundPrompt
{
public:
    enum class Outcome { Retry, ChangeData, Cancel };

    explicit DataNotFoundPrompt(const QString& path, bool missingRights);

    static QString caption() { return QStringLiteral("Data files not found"); }
    static QString text()
    {
        return QStringLiteral("Data is not found.  The data path has changed or the server is not found.  "
                              "Check the server and retry the connection or change the data path.");
    }
    const QString& details() const { return m_details; }

    // "&Details >>" toggles the details: the window grows from 100 to 183 pixels.
    void toggleDetails() { m_detailsShown = !m_detailsShown; }
    bool detailsShown() const { return m_detailsShown; }
    int height() const { return m_detailsShown ? 183 : 100; }
    QString detailsCaption() const { return m_detailsShown ? QStringLiteral("&Details <<") : QStringLiteral("&Details >>"); }

private:
    QString m_details;
    bool m_detailsShown = false;
};

// What the connection procedure needs from the screen: status text, the "Data files not found"
// window and a folder chooser. The desktop program shows windows; tests script the answers.
class ConnectorUi
{
public:
    virtual ~ConnectorUi() = default;
    virtual void status(const QString& text) = 0;
    virtual DataNotFoundPrompt::Outcome dataNotFound(DataNotFoundPrompt& prompt) = 0;
    // "Change &Data": another root folder, or nullopt when the user gave none.
    virtual std::optional<QString> chooseRootFolder(const QString& current) = 0;
};

// Paths and names of the data folders. Connecting to the root folder and opening practices is
// PracticeStore's (shell), which works on either engine.
class DataConnector
{
public:
    DataConnector() = delete;

    // Writes and removes a test file "rtest.tst" in the folder.
    static bool checkRights(const QString& folder);
    // Path separators as this platform writes them (backslashes become slashes).
    static QString normalizePath(const QString& path);
    // A path naming the practice database (or the old dictionary file) is cut back to its folder.
    static QString practiceFolder(const QString& path);
    // The PostgreSQL schema of a practice folder.
    static QString schemaForFolder(const QString& folder);
};
