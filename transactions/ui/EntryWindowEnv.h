#pragma once

#include <QString>
#include <functional>

class QWidget;
class Session;
struct WorkspaceContext;

// What the transaction windows need of the program besides the session: the patient and case
// windows, and the main window's status bar. The main window fills it (fromWorkspace); tests fill
// it from their fixtures.
struct EntryWindowEnv {
    Session& session;
    // The patient and case windows (F8 new, F9 edit); empty when the program has none.
    std::function<QString(QWidget* parent, const QString& chart)> editPatient = {};
    std::function<qint64(QWidget* parent, const QString& chart, qint64 caseNumber)> editCase = {};
    // "Pri&nt Claim": claims for the chart's unbilled charges, handed to claim output; empty when
    // the program has no claims module.
    std::function<void(QWidget* parent, const QString& chart)> printClaims = {};
    // A line on the main window's status bar.
    std::function<void(const QString&)> status = {};
    // Another module's window of the workspace by its id ("EstimatedBalances", "PrintReceipt",
    // "QuickReceipt"); it reads the chart and case from the active entry window. Empty, or
    // canOpen answering false, when the program has no such window.
    std::function<bool(const QString& id)> canOpen = {};
    std::function<void(const QString& id)> open = {};

    void showStatus(const QString& text) const
    {
        if (status)
            status(text);
    }

    static EntryWindowEnv fromWorkspace(WorkspaceContext& context);
};
