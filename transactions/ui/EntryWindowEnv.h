#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Clock;
class Connection;
class MessageBoxes;
class QWidget;
class Settings;
struct WorkspaceContext;

// What the transaction windows need of the program: the practice, the message boxes, the clock,
// the workstation settings, the user and the security check, and the patient and case windows.
// The main window's session fills it (fromWorkspace); tests fill it from their fixtures.
struct EntryWindowEnv {
    Connection& connection;
    MessageBoxes& boxes;
    const Clock& clock;
    Settings& settings;
    QString userCode;
    QDate programDate;                                   // empty: the clock's today
    std::function<bool(int item)> checkPermission;       // empty: everything allowed
    // The patient and case windows (F8 new, F9 edit); empty when the program has none.
    std::function<QString(QWidget* parent, const QString& chart)> editPatient;
    std::function<qint64(QWidget* parent, const QString& chart, qint64 caseNumber)> editCase;
    // A line on the main window's status bar.
    std::function<void(const QString&)> status;

    bool allowed(int item) const { return !checkPermission || checkPermission(item); }
    void showStatus(const QString& text) const
    {
        if (status)
            status(text);
    }

    static EntryWindowEnv fromWorkspace(WorkspaceContext& context);
};
