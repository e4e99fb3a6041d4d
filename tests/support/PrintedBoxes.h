#pragma once

#include "MessageBoxes.h"

#include <QStringList>
#include <cstdio>

// Message boxes of a helper program that a test drives from outside: every box is printed to
// stderr ("box: <text>"), every question is answered No.
class PrintedBoxes final : public MessageBoxes
{
public:
    explicit PrintedBoxes(const QString& folder) : MessageBoxes(folder) {}
    void inform(const QString& text, const QString&) override { print(text); }
    void warning(const QString& text, const QString&) override { print(text); }
    void error(const QString& text, const QString&) override { print(text); }
    Button ask(const QString& text, const QString&, Buttons, Button) override
    {
        print(text);
        return No;
    }
    int choose(const QString& text, const QString&, const QStringList&, int) override
    {
        print(text);
        return -1;
    }

protected:
    Button askSilenceable(int, const QString& text, const QString&, Buttons, Button, bool&) override
    {
        print(text);
        return No;
    }

private:
    static void print(const QString& text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); }
};
