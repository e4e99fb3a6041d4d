#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of a widget, for a look by eye, into the folder that TOLLMARK_SHOTS names;
// without it, nothing is written anywhere.
inline void saveShot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("TOLLMARK_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
