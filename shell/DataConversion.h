#pragma once

#include <QString>

class MessageBoxes;

// "Which Conversion?": the data of an older program is converted by a separate converter program
// from the program's folder; this program only starts it and waits for it.
class DataConversion
{
public:
    enum class Kind { None, Windows, Dos };

    DataConversion(QString programFolder, MessageBoxes& boxes);

    static QString caption() { return QStringLiteral("Which Conversion?"); }
    static QString groupCaption() { return QStringLiteral(" Select Conversion "); }
    static QString windowsCaption() { return QStringLiteral("Tollmark &Windows 5.x"); }
    static QString dosCaption() { return QStringLiteral("Tollmark &DOS"); }
    static QString noChoiceMessage() { return QStringLiteral("Please select a conversion type."); }
    static QString refusedMessage()
    {
        return QStringLiteral("There are transactions that need to be saved or applied before you can convert data.");
    }

    // The converter's file name in the program folder.
    static QString converter(Kind kind);

    // OK: false keeps the dialog open (no choice made). True closes it; started() tells whether a
    // converter ran.
    bool ok(Kind kind);
    bool started() const { return m_started; }

private:
    QString m_folder;
    MessageBoxes& m_boxes;
    bool m_started = false;
};
