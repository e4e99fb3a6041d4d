/*
 * Keeps the workstation's unclean-shutdown marker file and logs a found marker into a practice
 * folder. create writes the marker text into the folder, making it first if needed, and remove
 * deletes it. logUncleanShutdown is static and needs no marker object; it opens the log in append
 * mode, so each finding adds one line and earlier lines stay.
 */
#include "ShutdownMarker.h"

#include "Dates.h"

#include <QDir>
#include <QFile>

ShutdownMarker::ShutdownMarker(QString folder) : m_folder(std::move(folder)) {}

QString ShutdownMarker::markerText()
{
    return QStringLiteral("This file is created upon startup of Tollmark\u00AE and deleted upon proper shut down of the program.");
}

QString ShutdownMarker::warningText()
{
    return QStringLiteral("*** WARNING *** WARNING *** WARNING *** WARNING *** WARNING ***\n"
                          "This program was not properly shut down.\n"
                          "To properly shut down Tollmark\u00AE do one of the following: \n"
                          "   * Click the close box in the upper right corner of the main window.\n"
                          "   * Press the keys Alt + F4.\n"
                          "   * Click the Exit speed button on the tool bar.\n"
                          "   * Choose File, then Exit.");
}

QString ShutdownMarker::path() const { return QDir(m_folder).filePath(fileName()); }

bool ShutdownMarker::exists() const { return QFile::exists(path()); }

bool ShutdownMarker::create()
{
    // mkpath also succeeds when the folder already exists. Its result is not checked: a folder
    // that cannot be made shows up as the open below failing.
    QDir().mkpath(m_folder);
    QFile f(path());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    f.write(markerText().toUtf8() + '\n');
    // A failed or short write sets the device error, so this returns false even though the file
    // may already exist.
    return f.error() == QFileDevice::NoError;
}

void ShutdownMarker::remove() { QFile::remove(path()); }

bool ShutdownMarker::logUncleanShutdown(const QString& practiceFolder, const QDateTime& when)
{
    QFile f(QDir(practiceFolder).filePath(logName()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    // Each line is the formatMdy date, a space and a 12-hour time; 14:05:09, for example, is
    // written as 2:05:09 PM.
    f.write((formatMdy(when.date()) + u' ' + when.time().toString(QStringLiteral("h:mm:ss AP")) + u'\n').toUtf8());
    return f.error() == QFileDevice::NoError;
}
