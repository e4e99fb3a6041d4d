#pragma once

#include "BackupManifest.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class ShellSession;

// "Backup Data": backs up the practice into a folder the user chooses (remembered per
// workstation). The practice stays open while the backup runs.
class TformBackupData : public QDialog
{
    Q_OBJECT
public:
    TformBackupData(ShellSession& session, QString practiceFolder, QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return m_folder; }
    // The backup made, once the window was accepted.
    const std::optional<BackupManifest>& made() const { return m_made; }
    void backUpClicked();

    // "Defaults\Backup Data", value "Folder": the folder used last.
    static QString settingsKey();
    static QString madeMessage(const BackupManifest& m, int removed);

private:
    void browse();

    ShellSession& m_session;
    QString m_practiceFolder;
    int m_keep = 0;
    QLineEdit* m_folder = nullptr;
    std::optional<BackupManifest> m_made;
};

// The program's backup for the shell (Backup Reminder, upgrade warning): the window above over the
// active window. True when a backup was made.
bool backUpWithWindow(ShellSession& session, const QString& practiceFolder);
