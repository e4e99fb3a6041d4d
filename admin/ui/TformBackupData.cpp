/*
 * Backs up one practice from a dialog. The constructor reads the number of backups to keep from
 * that practice's own options through a separate connection, and fills the target folder from the
 * workstation's settings. backUpClicked runs PracticeBackup with the name the practice list shows;
 * an error leaves the window open, while a success saves the folder, reports the backup and
 * accepts. backUpWithWindow shows the same dialog over the active window.
 */
#include "TformBackupData.h"

#include "MessageBoxes.h"
#include "PracticeBackup.h"
#include "PracticeOptions.h"
#include "Settings.h"
#include "ShellSession.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The name the practice list shows, empty for a folder it does not list.
QString listedName(ShellSession& session, const QString& folder)
{
    // Only a root connection has the practice list; otherwise the name passed on is empty.
    const auto entry = session.rootConnected() ? session.practiceList().findByPath(folder) : std::nullopt;
    return entry ? entry->name : QString();
}

} // namespace

QString TformBackupData::settingsKey() { return Settings::dialogKey(QStringLiteral("Backup Data")); }

QString TformBackupData::madeMessage(const BackupManifest& m, int removed)
{
    QString text = QStringLiteral("The backup of \"%1\" was made:\n%2").arg(m.practiceName, QDir::toNativeSeparators(m.manifestPath));
    // The line about removed backups appears only when retention removed at least one; with 3
    // removed it reads "3 older backup(s) of this practice were removed".
    if (removed > 0)
        text += QStringLiteral("\n\n%1 older backup(s) of this practice were removed from the folder.").arg(removed);
    return text;
}

TformBackupData::TformBackupData(ShellSession& session, QString practiceFolder, QWidget* parent)
    : QDialog(parent), m_session(session), m_practiceFolder(std::move(practiceFolder))
{
    setObjectName(QStringLiteral("TformBackupData"));
    setWindowTitle(QStringLiteral("Backup Data"));
    // The practice being upgraded is not the open one yet: its options are read here.
    try {
        auto c = session.store().openPractice(m_practiceFolder, false);
        m_keep = PracticeOptions::read(*c).number(PracticeBackup::keepOption());
    } catch (const std::exception&) {
        // Any failure to open the practice or read the option leaves 0, which run treats as
        // keeping every backup.
        m_keep = 0;
    }
    const QString name = listedName(session, m_practiceFolder);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* practice = new QLabel(QStringLiteral("%1\n%2").arg(name, QDir::toNativeSeparators(m_practiceFolder)), this);
    practice->setObjectName(QStringLiteral("lblPractice"));
    form->addRow(QStringLiteral("Practice:"), practice);
    auto* row = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edFolder"));
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    m_folder->setText(session.settings().readString(settingsKey(), QStringLiteral("Folder"), fallback));
    auto* browse = new QPushButton(QStringLiteral("B&rowse..."), this);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    auto* folderLabel = new QLabel(QStringLiteral("Back up &into:"), this);
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, row);
    // The note mirrors how run uses m_keep: a positive count removes older backups, while 0 keeps
    // them all.
    auto* keep = new QLabel(m_keep > 0 ? QStringLiteral("The newest %1 backups of this practice stay in the folder; older ones are removed.").arg(m_keep)
                                       : QStringLiteral("Every backup stays in the folder."),
                            this);
    keep->setWordWrap(true);
    form->addRow(QString(), keep);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("The practice stays open while the backup is made; other workstations may keep working."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("&Back Up"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("btnBackUp"));
    go->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, &TformBackupData::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &TformBackupData::backUpClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(520);
}

void TformBackupData::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Back Up Into"), m_folder->text());
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

void TformBackupData::backUpClicked()
{
    // Typed or browsed text may use native separators; it is converted back before it reaches
    // PracticeBackup.
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    PracticeBackup backup(m_session.store(), m_session.clock());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_made = backup.run(m_practiceFolder, folder, m_keep, listedName(m_session, m_practiceFolder));
    } catch (const BackupError& e) {
        // The cursor is restored before the error box, and the window stays open so another folder
        // can be tried.
        QApplication::restoreOverrideCursor();
        m_session.boxes().error(e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    // The folder is remembered only after a successful backup, and synced at once.
    m_session.settings().writeString(settingsKey(), QStringLiteral("Folder"), m_folder->text().trimmed());
    m_session.settings().sync();
    m_session.boxes().inform(madeMessage(*m_made, int(backup.removed().size())));
    accept();
}

bool backUpWithWindow(ShellSession& session, const QString& practiceFolder)
{
    TformBackupData window(session, practiceFolder, QApplication::activeWindow());
    // Cancel, or closing the window, gives false; accept is only called after m_made is set.
    return window.exec() == QDialog::Accepted && window.made().has_value();
}
