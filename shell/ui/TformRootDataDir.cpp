/*
 * Asks the user for the data directory when it cannot be reached. The dialog has a wrapped prompt,
 * a line edit preset with the caller's suggestion, a Browse button that fills that edit from a
 * folder picker, and OK and Cancel. The caller reads path() once exec() returns Accepted.
 */
#include "TformRootDataDir.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformRootDataDir::TformRootDataDir(const QString& suggestion, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformRootDataDir"));
    setWindowTitle(QStringLiteral("Enter the Root Data Directory"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(TformRootDataDir::text(), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(suggestion, this);
    m_path->setObjectName(QStringLiteral("edPath"));
    row->addWidget(m_path, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse"), this);
    row->addWidget(browse);
    layout->addLayout(row);
    // Network folders are mounted and named by the system here; the path is used as typed.
    auto* unc = new QCheckBox(QStringLiteral("Use &UNC Address"), this);
    // Shown but disabled and never read, so it has no effect on what path() returns.
    unc->setEnabled(false);
    unc->setToolTip(QStringLiteral("Network folders are used by the path they are mounted at."));
    layout->addWidget(unc);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // OK accepts only a non-empty trimmed path; an empty or all-blank entry leaves the dialog open
    // and shows no message.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!path().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The picker starts at whatever is typed now; a cancelled picker returns an empty string,
        // which keeps the typed text.
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Which Data Directory?"), m_path->text());
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    });
    setMinimumWidth(520);
}

// Leading and trailing blanks are dropped, so a path typed with stray spaces around it comes back
// without them.
QString TformRootDataDir::path() const { return m_path->text().trimmed(); }
