#pragma once

#include <QList>
#include <QString>
#include <optional>

class Connection;
class MessageBoxes;

// One practice of the installation's list.
struct PracticeEntry {
    QString name;        // `DataSet Name`, what the user picks
    QString path;        // `Data Path`, the practice folder
    QString practiceId;  // `GL_Practice_ID`, a GUID
    bool operator==(const PracticeEntry&) const = default;
};

// The practice list KVDBLIST in the root's shared database: a practice's display name mapped to
// its folder. Shared by every workstation of the installation; created on first use.
class PracticeList
{
public:
    explicit PracticeList(Connection& root);

    static QString tableName() { return QStringLiteral("KVDBLIST"); }
    // Name of a path the list does not hold (the folder is no longer listed).
    static QString removedName() { return QStringLiteral("Data Set Name has been removed."); }
    static QString invalidName() { return QStringLiteral("Invalid Practice Name"); }

    // By name. Rows without a practice id get a new GUID on the way.
    QList<PracticeEntry> entries();
    bool isEmpty();
    std::optional<PracticeEntry> findByPath(const QString& path);
    // The display name of a practice folder, or removedName().
    QString dataSetName(const QString& path);

    // Appends a row: an empty name is refused with "Invalid Practice Name"; an empty path means
    // `tutorFolder`. Paths are stored without a trailing separator or database file name.
    bool add(const QString& name, const QString& path, MessageBoxes& boxes, const QString& tutorFolder = {});
    // Deletes the rows of this name and path (the folder and its data stay).
    void remove(const PracticeEntry& entry);
    // Deletes every row of the folder (used to undo a failed creation).
    void removePath(const QString& path);

    static QString normalizedPath(const QString& path);

private:
    void ensureTable();
    Connection& m_root;
};
