#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

// The one QApplication of a window test program, made by the first suite that needs it and kept
// for the program's life (Qt allows one per process).
inline void ensureGuiApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tollmark_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A picture of the window into the folder TOLLMARK_SHOTS names, for looking at it; nothing when
// it names none.
inline void saveShot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("TOLLMARK_SHOTS");
    if (dir.isEmpty())
        return;
    window.show();
    QApplication::processEvents();
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
