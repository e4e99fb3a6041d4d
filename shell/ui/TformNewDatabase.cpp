/*
 * Dialog that collects a practice name and a data path and passes them to the NewPractice logic,
 * which does the creating. The path field sits after the root folder's label and may start with a
 * preset from the logic. Browse starts at the root, or at what the logic resolves from the typed
 * path. While creating, the logic reports progress through a status callback. This dialog turns
 * that into the status line and a wait cursor tracked by m_busy. createClicked takes down any
 * cursor still up and closes the dialog only when creation succeeded.
 */
#include "TformNewDatabase.h"

#include "NewPractice.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TformNewDatabase::TformNewDatabase(NewPractice& logic, Settings& settings, QWidget* parent) : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TformNewDatabase"));
    setWindowTitle(NewPractice::caption());
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(NewPractice::nameLabel(), this), 0, 0, 1, 3);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("edDataTitle"));
    m_title->setMaxLength(35);
    layout->addWidget(m_title, 1, 0, 1, 3);
    layout->addWidget(new QLabel(NewPractice::pathLabel(), this), 2, 0, 1, 3);
    // The root is shown with a trailing native separator, so the path typed in the field reads as
    // its continuation.
    auto* root = new QLabel(QDir::toNativeSeparators(logic.rootPath()) + QDir::separator(), this);
    root->setObjectName(QStringLiteral("lblRootPath"));
    layout->addWidget(root, 3, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edDataPath"));
    layout->addWidget(m_path, 3, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    layout->addWidget(browse, 3, 2);
    if (!logic.presetPath().isEmpty())
        m_path->setText(logic.presetPath());

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status, 4, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* create = new QPushButton(QStringLiteral("C&reate"), this);
    create->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("Help is not part of this version of Tollmark."));
    buttons->addWidget(create);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons, 5, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    connect(create, &QPushButton::clicked, this, &TformNewDatabase::createClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        // An empty field starts the chooser at the root. Otherwise it starts where the logic's
        // resolve puts the typed text.
        const QString start = m_path->text().isEmpty() ? m_logic.rootPath() : m_logic.resolve(m_path->text());
        const QString chosen = QFileDialog::getExistingDirectory(this, NewPractice::browseCaption(), start);
        // Cancelling the chooser returns an empty string, so the field keeps its text.
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    });
    // The hourglass is up while data is made; the logic takes the status away before it speaks.
    m_logic.setStatus([this](const QString& text) {
        QString shown = text;
        // Carriage returns become spaces on the one-line label, but the original text still
        // decides whether the cursor changes.
        shown.replace(u'\r', u' ');
        m_status->setText(shown);
        // A non-empty status raises the wait cursor once, and an empty status lowers it. Qt stacks
        // override cursors, so m_busy keeps each set paired with exactly one restore.
        if (!text.isEmpty() && !m_busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_busy = true;
        } else if (text.isEmpty() && m_busy) {
            QApplication::restoreOverrideCursor();
            m_busy = false;
        }
        // Repaints the status during a long create without letting clicks or keys reach the dialog
        // in the meantime.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    setMinimumWidth(560);
    WindowPlacement::keep(this, settings, objectName());
}

void TformNewDatabase::createClicked()
{
    const bool created = m_logic.create(m_title->text(), m_path->text());
    // The logic can return without sending a final empty status, so a cursor still up is taken
    // down here whether or not creation worked.
    if (m_busy) {
        QApplication::restoreOverrideCursor();
        m_busy = false;
    }
    // On failure the dialog stays open with what was typed, ready for another try.
    if (created)
        accept();
}
