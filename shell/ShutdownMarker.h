#pragma once

#include <QDateTime>
#include <QString>

// The unclean-shutdown marker: "shutdown.cp" exists in the workstation folder while the program
// has a practice open and goes on a proper exit, so a marker found at the next open means the
// program was not shut down properly. Each such finding is logged as one line to "kvclose.cp" in
// the practice folder.
class ShutdownMarker
{
public:
    explicit ShutdownMarker(QString folder);

    static QString fileName() { return QStringLiteral("shutdown.cp"); }
    static QString logName() { return QStringLiteral("kvclose.cp"); }
    static QString markerText();
    static QString warningText();

    QString path() const;
    bool exists() const;
    // Writes the marker with its one line of text. False when it cannot be written.
    bool create();
    void remove();

    // Appends the date and time as one line to the practice folder's "kvclose.cp".
    static bool logUncleanShutdown(const QString& practiceFolder, const QDateTime& when);

private:
    QString m_folder;
};
