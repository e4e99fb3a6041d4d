#pragma once

#include "BackupManifest.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class ShellSession;
class ShellUi;
class TMainForm;

// "Restore Data": asks which backup, shows its manifest, and restores it either as a new practice
// in a folder of its own or in place of the open practice. Either way the backup is restored into
// a practice of its own first and verified; only then is it kept or put in place.
class TformRestoreData : public QDialog
{
    Q_OBJECT
public:
    TformRestoreData(ShellSession& session, ShellUi& ui, TMainForm* main, QWidget* parent = nullptr);

    QLineEdit* backupEdit() const { return m_backup; }
    QLineEdit* folderEdit() const { return m_folder; }
    QLineEdit* nameEdit() const { return m_name; }
    QRadioButton* replaceButton() const { return m_replace; }
    QPlainTextEdit* manifestView() const { return m_view; }
    const std::optional<BackupManifest>& backup() const { return m_manifest; }

    // Reads and checks the backup named in the field; shows its manifest or why it is refused.
    bool showBackup();
    void restoreClicked();

    static QString describe(const BackupManifest& m);
    static QString replaceQuestion(const QString& practice, const BackupManifest& m);
    static QString restoredMessage(const QString& folder, const QString& name);
    static QString replacedMessage(const BackupManifest& m);
    static QString closeWindowsMessage()
    {
        return QStringLiteral("You must close all open windows before the practice is replaced.");
    }
    static QString inUseMessage() { return QStringLiteral("The practice is open in another window of the program.  Close it there first."); }

private:
    void browseBackup();
    void browseFolder();
    void modeChanged();
    bool restoreAsNew();
    bool replaceCurrent();

    ShellSession& m_session;
    ShellUi& m_ui;
    TMainForm* m_main;
    QLineEdit* m_backup = nullptr;
    QPlainTextEdit* m_view = nullptr;
    QRadioButton* m_asNew = nullptr;
    QRadioButton* m_replace = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_name = nullptr;
    std::optional<BackupManifest> m_manifest;
};
