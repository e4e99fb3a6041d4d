/*
 * Lets the user pick a backup, shows what it holds, and restores it either as a new practice or in
 * place of the open one. showBackup inspects the chosen file through PracticeRestore and caches
 * the manifest, so the Restore button reuses it while the path is unchanged. restoreAsNew restores
 * into a full path given by the user and lists the result under the given name. replaceCurrent
 * restores beside the open practice, asks before replacing, closes the practice for the swap and
 * reopens it with a login whether or not the swap succeeded.
 */
#include "TformRestoreData.h"

#include "Clock.h"
#include "MessageBoxes.h"
#include "PracticeRestore.h"
#include "Settings.h"
#include "ShellSession.h"
#include "ShellUi.h"
#include "TMainForm.h"
#include "TformBackupData.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The tables a person recognises, in the order they think of them.
const QList<QPair<QString, QString>> ShownTables = {
    {QStringLiteral("KVPAT"), QStringLiteral("Patients and guarantors")},
    {QStringLiteral("KVCAS"), QStringLiteral("Cases")},
    {QStringLiteral("KVTRN"), QStringLiteral("Transactions")},
    {QStringLiteral("KVPAX"), QStringLiteral("Payment applications")},
    {QStringLiteral("KVCLA"), QStringLiteral("Claims")},
    {QStringLiteral("KVDEP"), QStringLiteral("Deposits")},
    {QStringLiteral("KVSTA"), QStringLiteral("Statements")},
    {QStringLiteral("KVSEC"), QStringLiteral("Users")},
};

// Declared inside a try block, it is destroyed before the catch handler runs, so error boxes
// appear with the normal cursor and an exception cannot leave the wait cursor on.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QString TformRestoreData::describe(const BackupManifest& m)
{
    QStringList lines;
    // In this window describe only runs on a manifest inspect accepted, which includes verifyData,
    // so the checksum line is written as correct. The size shows in MB with one decimal: 5242880
    // bytes gives 5.0.
    lines << QStringLiteral("Practice:      %1").arg(m.practiceName)
          << QStringLiteral("Backed up:     %1").arg(QLocale().toString(m.created, QLocale::ShortFormat))
          << QStringLiteral("Data version:  %1").arg(m.dataVersion)
          << QStringLiteral("Kept in:       %1").arg(m.isPostgres() ? QStringLiteral("PostgreSQL (schema %1)").arg(m.schema)
                                                                    : QStringLiteral("SQLite"))
          << QStringLiteral("Data file:     %1 (%2 MB)").arg(m.dataFile, QString::number(double(m.dataSize) / (1024.0 * 1024.0), 'f', 1))
          << QStringLiteral("Checksum:      correct (SHA-256)") << QString();
    // Only tables whose rowCount is zero or more are listed; each caption is left-aligned in 26
    // columns and the locale-formatted count right-aligned in 10, so the numbers line up in the
    // fixed font.
    for (const auto& [table, caption] : ShownTables)
        if (const std::int64_t n = m.rowCount(table); n >= 0)
            lines << QStringLiteral("%1 %2").arg(caption + u':', -26).arg(QLocale().toString(qint64(n)), 10);
    return lines.join(u'\n');
}

QString TformRestoreData::replaceQuestion(const QString& practice, const BackupManifest& m)
{
    // %1 is the practice and %2 the date, whatever their order in the sentence.
    return QStringLiteral("The backup made %2 was restored and verified.  The data of \"%1\" will now be replaced by it; "
                          "the current data is kept aside until the practice has started again.\n\nReplace the practice's data?")
        .arg(practice, QLocale().toString(m.created, QLocale::ShortFormat));
}

QString TformRestoreData::restoredMessage(const QString& folder, const QString& name)
{
    return QStringLiteral("The backup was restored into %1 and verified.  It is listed as \"%2\".").arg(QDir::toNativeSeparators(folder), name);
}

QString TformRestoreData::replacedMessage(const BackupManifest& m)
{
    return QStringLiteral("The practice now holds the data of the backup made %1.  It was verified before it took the place "
                          "of the former data.")
        .arg(QLocale().toString(m.created, QLocale::ShortFormat));
}

TformRestoreData::TformRestoreData(ShellSession& session, ShellUi& ui, TMainForm* main, QWidget* parent)
    : QDialog(parent), m_session(session), m_ui(ui), m_main(main)
{
    setObjectName(QStringLiteral("TformRestoreData"));
    setWindowTitle(QStringLiteral("Restore Data"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* backupRow = new QHBoxLayout;
    m_backup = new QLineEdit(this);
    m_backup->setObjectName(QStringLiteral("edBackup"));
    auto* browse = new QPushButton(QStringLiteral("B&rowse..."), this);
    backupRow->addWidget(m_backup, 1);
    backupRow->addWidget(browse);
    auto* backupLabel = new QLabel(QStringLiteral("&Backup:"), this);
    backupLabel->setBuddy(m_backup);
    form->addRow(backupLabel, backupRow);
    layout->addLayout(form);
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("memManifest"));
    m_view->setReadOnly(true);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setPlaceholderText(QStringLiteral("Choose a backup: its practice, date and contents show here."));
    layout->addWidget(m_view, 1);

    m_asNew = new QRadioButton(QStringLiteral("Restore as a &new practice"), this);
    m_replace = new QRadioButton(m_session.hasPractice() ? QStringLiteral("Re&place the data of the open practice \"%1\"").arg(m_session.dataSetName())
                                                         : QStringLiteral("Re&place the data of the open practice"),
                                 this);
    m_replace->setObjectName(QStringLiteral("rbReplace"));
    // Replacing needs an open practice; without one only the new-practice mode can be chosen.
    m_replace->setEnabled(m_session.hasPractice());
    m_asNew->setChecked(true);
    layout->addWidget(m_asNew);
    auto* newForm = new QFormLayout;
    newForm->setContentsMargins(24, 0, 0, 0);
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edFolder"));
    auto* browseFolder = new QPushButton(QStringLiteral("Bro&wse..."), this);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browseFolder);
    auto* folderLabel = new QLabel(QStringLiteral("&Folder (new or empty):"), this);
    folderLabel->setBuddy(m_folder);
    newForm->addRow(folderLabel, folderRow);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    newForm->addRow(QStringLiteral("Practice &name:"), m_name);
    layout->addLayout(newForm);
    layout->addWidget(m_replace);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("btnRestore"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

    // Starts at the folder last backed up into, read from the Backup Data window's setting.
    m_backup->setText(QDir::toNativeSeparators(session.settings().readString(TformBackupData::settingsKey(), QStringLiteral("Folder"))));
    connect(browse, &QPushButton::clicked, this, &TformRestoreData::browseBackup);
    connect(browseFolder, &QPushButton::clicked, this, &TformRestoreData::browseFolder);
    // Leaving the field or pressing Enter reads the typed backup at once.
    connect(m_backup, &QLineEdit::editingFinished, this, [this] { showBackup(); });
    connect(m_asNew, &QRadioButton::toggled, this, &TformRestoreData::modeChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, &TformRestoreData::restoreClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Called once so the folder and name fields start enabled to match the checked mode.
    modeChanged();
    resize(600, 520);
}

void TformRestoreData::browseBackup()
{
    // Browsing starts in the typed folder, or in the folder of the typed file.
    const QString start = QFileInfo(QDir::fromNativeSeparators(m_backup->text())).isDir()
        ? QDir::fromNativeSeparators(m_backup->text())
        : QFileInfo(QDir::fromNativeSeparators(m_backup->text())).path();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Which Backup?"), start,
                                                        QStringLiteral("Backups (*%1)").arg(BackupManifest::suffix()));
    if (chosen.isEmpty())
        return;
    // setText does not emit editingFinished, so the chosen backup is read here.
    m_backup->setText(QDir::toNativeSeparators(chosen));
    showBackup();
}

void TformRestoreData::browseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Restore Into"), m_folder->text());
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

void TformRestoreData::modeChanged()
{
    m_folder->setEnabled(m_asNew->isChecked());
    m_name->setEnabled(m_asNew->isChecked());
}

bool TformRestoreData::showBackup()
{
    const QString path = QDir::fromNativeSeparators(m_backup->text().trimmed());
    // The same backup is not inspected again, which spares a second checksum when Restore follows
    // the preview.
    if (m_manifest && m_manifest->manifestPath == QFileInfo(path).absoluteFilePath())
        return true;
    m_manifest.reset();
    m_view->clear();
    // An empty path or a folder clears the preview without an error box.
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    try {
        WaitCursor wait;
        m_manifest = PracticeRestore(m_session.store()).inspect(path);
    } catch (const BackupError& e) {
        // The error stays in the preview as well as in the box.
        m_view->setPlainText(e.text());
        m_session.boxes().error(e.text());
        return false;
    }
    m_view->setPlainText(describe(*m_manifest));
    // A suggested name is filled in only while the field is empty, so a name the user typed is
    // kept.
    if (m_name->text().isEmpty())
        m_name->setText(m_manifest->practiceName + QStringLiteral(" (restored)"));
    return true;
}

void TformRestoreData::restoreClicked()
{
    // When showBackup returns true, m_manifest holds an inspected backup for the steps below.
    if (!showBackup())
        return;
    if (m_asNew->isChecked() ? restoreAsNew() : replaceCurrent())
        accept();
}

bool TformRestoreData::restoreAsNew()
{
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(m_folder->text().trimmed()));
    const QString name = m_name->text().trimmed();
    // A relative path would be resolved against the program's current directory by restoreInto, so
    // only an absolute one is accepted.
    if (m_folder->text().trimmed().isEmpty() || QFileInfo(folder).isRelative()) {
        m_session.boxes().warning(QStringLiteral("Give the full path of a new or empty folder for the restored practice."));
        return false;
    }
    if (name.isEmpty()) {
        m_session.boxes().warning(QStringLiteral("Give the restored practice a name."));
        return false;
    }
    try {
        WaitCursor wait;
        PracticeRestore(m_session.store()).restoreInto(*m_manifest, folder);
    } catch (const BackupError& e) {
        m_session.boxes().error(e.text());
        return false;
    }
    // The practice list is changed only with a root connection, and a folder already listed is not
    // added twice.
    if (m_session.rootConnected() && !m_session.practiceList().findByPath(folder))
        m_session.practiceList().add(name, folder, m_session.boxes());
    m_session.boxes().inform(restoredMessage(folder, name));
    return true;
}

bool TformRestoreData::replaceCurrent()
{
    if (!m_session.hasPractice())
        return false;
    // Unsaved transactions or open windows refuse the replacement before any work is done, since
    // the practice will be closed.
    if (m_main && (m_main->transactionsUnsaved() || m_main->openWindowCount() > 0)) {
        m_session.boxes().error(closeWindowsMessage());
        return false;
    }
    const QString folder = m_session.practiceFolder();
    // One time is passed to both restoreBeside and putInPlace so they agree on the restore
    // folder's name.
    const QDateTime when = m_session.clock().now();
    PracticeRestore restore(m_session.store());
    // Restored and verified beside the practice first: the question comes only for data that
    // passed, and the practice stays open meanwhile.
    QString restored;
    try {
        WaitCursor wait;
        restored = restore.restoreBeside(*m_manifest, folder, when);
    } catch (const BackupError& e) {
        m_session.boxes().error(e.text());
        return false;
    }
    // No is the default answer; any answer but Yes drops the verified restore.
    if (m_session.boxes().askYesNo(replaceQuestion(m_session.dataSetName(), *m_manifest), {}, MessageBoxes::No)
        != MessageBoxes::Yes) {
        restore.discard(restored);
        return false;
    }
    // Closed first, so the in-use check and putInPlace run with this session no longer holding the
    // practice open.
    m_session.closePractice();
    bool replaced = false;
    // If the practice is still in use, the restore is dropped and nothing is replaced.
    if (m_session.practiceInUse(folder)) {
        restore.discard(restored);
        m_session.boxes().error(inUseMessage());
    } else {
        try {
            restore.putInPlace(restored, folder, when);
            replaced = true;
        } catch (const BackupError& e) {
            m_session.boxes().error(e.text());
        }
    }
    // The practice opens again, restored or as it was, with a login: its users may have changed.
    if (replaced) {
        m_session.keepSetAside(folder);
        m_session.boxes().inform(replacedMessage(*m_manifest));
    }
    m_session.openPractice(folder, true, m_ui);
    // False keeps the window open after a refused or failed replacement.
    return replaced;
}
