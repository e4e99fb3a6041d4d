/*
 * Shows the data-not-found warning with Retry, Change Data and Cancel buttons and a details
 * toggle. The captions, the details text, their shown state and a minimum height come from the
 * DataNotFoundPrompt held by reference. Each of the three buttons records an Outcome and ends the
 * dialog, rejected only for Cancel. The details button flips the prompt's state, then copies it
 * into the label and the button caption and recomputes the fixed height.
 */
#include "TformDataNotFound.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// m_prompt is a reference, so the prompt must outlive the dialog.
TformDataNotFound::TformDataNotFound(DataNotFoundPrompt& prompt, QWidget* parent) : QDialog(parent), m_prompt(prompt)
{
    setObjectName(QStringLiteral("TformDataNotFound"));
    setWindowTitle(DataNotFoundPrompt::caption());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QLabel(DataNotFoundPrompt::text(), this);
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);

    auto* buttons = new QHBoxLayout;
    auto* retry = new QPushButton(QStringLiteral("&Retry"), this);
    auto* change = new QPushButton(QStringLiteral("Change &Data"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // The caption comes from the prompt because it follows the details state, and toggleDetails
    // sets it again.
    m_detailsButton = new QPushButton(prompt.detailsCaption(), this);
    retry->setDefault(true);
    buttons->addWidget(retry);
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(m_detailsButton);
    layout->addLayout(buttons);

    // Empty details get a placeholder, so a shown box is never blank.
    m_details = new QLabel(prompt.details().isEmpty() ? QStringLiteral("No further details.") : prompt.details(), this);
    m_details->setObjectName(QStringLiteral("lblDetails"));
    m_details->setWordWrap(true);
    m_details->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_details->setMargin(6);
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The details can be selected with the mouse for copying.
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Visibility starts from the prompt, so a prompt whose details are already shown opens
    // expanded.
    m_details->setVisible(prompt.detailsShown());
    // Shown, the details take the window's room below the buttons; hidden, the room stays empty.
    layout->addWidget(m_details, 1);
    layout->addStretch(0);

    // The outcome is stored before done(), so the caller can read it once exec() returns. Retry
    // and ChangeData both end the dialog as Accepted.
    const auto finish = [this](DataNotFoundPrompt::Outcome outcome) {
        m_outcome = outcome;
        done(outcome == DataNotFoundPrompt::Outcome::Cancel ? QDialog::Rejected : QDialog::Accepted);
    };
    connect(retry, &QPushButton::clicked, this, [=] { finish(DataNotFoundPrompt::Outcome::Retry); });
    connect(change, &QPushButton::clicked, this, [=] { finish(DataNotFoundPrompt::Outcome::ChangeData); });
    connect(cancel, &QPushButton::clicked, this, [=] { finish(DataNotFoundPrompt::Outcome::Cancel); });
    connect(m_detailsButton, &QPushButton::clicked, this, &TformDataNotFound::toggleDetails);
    setFixedWidth(500);
    // The width is fixed first, so the word-wrapped labels give their height hint for 500 pixels.
    updateHeight();
}

void TformDataNotFound::updateHeight()
{
    // The window is short, and grows when the details are shown.
    layout()->activate();
    // The height is the larger of the layout's hint and the prompt's height. A hint of 140 with a
    // prompt height of 300 gives 300.
    setFixedHeight(qMax(layout()->sizeHint().height(), m_prompt.height()));
}

void TformDataNotFound::toggleDetails()
{
    // The prompt holds the state, and the label, caption and height are updated from it
    // afterwards, so they all match the new state.
    m_prompt.toggleDetails();
    m_details->setVisible(m_prompt.detailsShown());
    m_detailsButton->setText(m_prompt.detailsCaption());
    updateHeight();
}
