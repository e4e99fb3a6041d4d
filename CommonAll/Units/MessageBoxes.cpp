/*
 * Implements the non-virtual part of the message service. confirm() first looks for a remembered
 * answer in MessageBoxSelections, then hands the question to the subclass's askSilenceable(), and
 * stores the answer when the user ticked the box. The Names table holds the text written to the
 * selections file, so buttonName() and buttonFromName() must stay inverse for a stored answer to
 * be recognised on the next run.
 */
#include "MessageBoxes.h"

#include <array>
#include <utility>

namespace {

// Each button's stored name. Renaming an entry orphans answers already saved under the old name:
// they read back as NoButton and the box is shown again.
constexpr std::array<std::pair<MessageBoxes::Button, const char16_t*>, 9> Names{{
    {MessageBoxes::Ok, u"Ok"},
    {MessageBoxes::Cancel, u"Cancel"},
    {MessageBoxes::Yes, u"Yes"},
    {MessageBoxes::No, u"No"},
    {MessageBoxes::Retry, u"Retry"},
    {MessageBoxes::Abort, u"Abort"},
    {MessageBoxes::Ignore, u"Ignore"},
    {MessageBoxes::YesToAll, u"YesToAll"},
    {MessageBoxes::NoToAll, u"NoToAll"},
}};

} // namespace

MessageBoxes::MessageBoxes(const QString& configFolder)
    : m_selections(configFolder)
{
}

MessageBoxes::~MessageBoxes() = default;

MessageBoxes::Button MessageBoxes::confirm(int id, const QString& text, const QString& title,
                                           Buttons buttons, Button defaultButton)
{
    // A remembered answer that this box no longer offers is stale: ask again.
    if (const Button remembered = buttonFromName(m_selections.answer(id));
        remembered != NoButton && buttons.testFlag(remembered))
        return remembered;

    // Reached also when nothing is remembered: answer() gives "" for an unsilenced message, and ""
    // maps to NoButton.
    bool dontShowAgain = false;
    const Button answer = askSilenceable(id, text, title, buttons, defaultButton, dontShowAgain);
    // NoButton is excluded because buttonName() gives "" for it, and "" would read back as no
    // answer.
    if (dontShowAgain && answer != Cancel && answer != NoButton)
        m_selections.remember(id, buttonName(answer));
    return answer;
}

// The order of the checks matters. With Yes|No|Cancel, closing answers Cancel; with Yes|No it
// answers No; with Ok alone it answers the default button, which need not be one of the offered
// buttons.
MessageBoxes::Button MessageBoxes::closedAnswer(Buttons buttons, Button defaultButton)
{
    if (buttons.testFlag(Cancel))
        return Cancel;
    if (buttons.testFlag(No))
        return No;
    return defaultButton;
}

QString MessageBoxes::buttonName(Button button)
{
    for (const auto& [b, name] : Names) {
        if (b == button)
            return QString::fromUtf16(name);
    }
    return {};
}

// Case-insensitive, so a hand-edited "yes" still matches; an empty or unknown name matches nothing
// and gives NoButton.
MessageBoxes::Button MessageBoxes::buttonFromName(QStringView name)
{
    for (const auto& [b, n] : Names) {
        if (name.compare(QStringView(n), Qt::CaseInsensitive) == 0)
            return b;
    }
    return NoButton;
}
