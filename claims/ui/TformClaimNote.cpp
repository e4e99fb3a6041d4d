/*
 * Builds the claim comment dialog around a ClaimNote. The text box starts from the note's text,
 * Ctrl+T inserts a stamp, and OK hands the edited text to the note's save. A DataError from that
 * save is shown and leaves the dialog open with the text as typed, so only a save that returns
 * normally accepts the dialog.
 */
#include "TformClaimNote.h"

#include "Clock.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "Session.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TformClaimNote::TformClaimNote(Session& session, ClaimNote note, QWidget* parent)
    : QDialog(parent), m_session(session), m_note(std::move(note))
{
    setObjectName(QStringLiteral("TformClaimNote"));
    setWindowTitle(m_note.caption());
    auto* outer = new QVBoxLayout(this);
    memComment = new QPlainTextEdit(m_note.text(), this);
    memComment->setObjectName(QStringLiteral("memComment"));
    outer->addWidget(memComment);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TformClaimNote::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), memComment);
    // WidgetShortcut limits Ctrl+T to when the text box has the focus.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &TformClaimNote::stamp);
    resize(460, 300);
}

void TformClaimNote::stamp()
{
    // The stamp is inserted at the cursor rather than appended, so it lands where the user is
    // typing.
    memComment->insertPlainText(ClaimNote::stamp(m_session.clock().today(), m_session.userCode()));
}

void TformClaimNote::btnOkClick()
{
    try {
        m_note.save(m_session, memComment->toPlainText());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return;
    }
    accept();
}
