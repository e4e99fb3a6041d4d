#pragma once

#include <QApplication>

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
