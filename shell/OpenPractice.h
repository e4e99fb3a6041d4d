#pragma once

#include "PracticeList.h"

#include <QList>
#include <QString>
#include <memory>

class NewPractice;
class ShellSession;

// The Open Practice dialog's logic: the practice list, the hint of a picked name, OK, Delete,
// Add Tutorial and New.
class OpenPractice
{
public:
    explicit OpenPractice(ShellSession& session);
    ~OpenPractice();

    static QString caption() { return QStringLiteral("Open Practice"); }
    static QString hintLine() { return QStringLiteral("|~ESC Cancel!F1 Help!"); }
    static QString missingDataMessage() { return QStringLiteral("This data doesn't exist, select a different set of data."); }
    static QString deleteQuestion()
    {
        return QStringLiteral("Deleting an item from this list does not delete\nthe data files associated with it. It only removes\n"
                              "the name from the list\n\nDo you want to remove the name?");
    }

    const QList<PracticeEntry>& entries() const { return m_entries; }
    void reload();
    // The list's hint for a name pressed with the mouse.
    QString hint(int row) const;

    // OK (and a double click) on a row: false keeps the dialog open. Afterwards chosenPath() is the
    // practice to open.
    bool ok(int row);
    const QString& chosenPath() const { return m_chosen; }

    // Delete: permission, question, then the list row only. True when removed.
    bool remove(int row);
    // Add Tutorial: installs or lists the tutorial practice; the list is reloaded.
    bool addTutorial();
    // New: the New Practice dialog's logic. When it creates (or finds) a practice, closing this
    // dialog with newCreated() opens it.
    std::unique_ptr<NewPractice> newPractice();
    // After the New Practice dialog created a practice: it becomes the choice.
    void newCreated(const QString& folder);

private:
    ShellSession& m_session;
    QList<PracticeEntry> m_entries;
    QString m_chosen;
};
