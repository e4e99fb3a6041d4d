/*
 * Replaces real message boxes with a queue of expected boxes that each override consumes in order
 * through take(). Each override records a Call, checks it against the next Expected entry, and
 * returns that entry's answer, or the caller's default when there is no usable answer. Mismatches
 * add gtest failures instead of throwing, so the code under test keeps running. verify(), which
 * the destructor also calls, reports any expected box that was never shown.
 */
#include "ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

// Line breaks made visible, so that two texts that differ only there can be told apart.
std::string quoted(const QString& text)
{
    // \r and \n become the two visible characters "\r" and "\n", so the text "a\nb" is printed as
    // "a\nb" on a single line.
    QString s = text;
    s.replace(u'\r', QStringLiteral("\\r"));
    s.replace(u'\n', QStringLiteral("\\n"));
    return '"' + s.toStdString() + '"';
}

std::string describe(ScriptedMessageBoxes::Kind kind, const QString& text)
{
    return ScriptedMessageBoxes::kindName(kind).toStdString() + ' ' + quoted(text);
}

} // namespace

ScriptedMessageBoxes::Call ScriptedMessageBoxes::makeCall(Kind kind, const QString& text,
                                                      const QString& title)
{
    Call c;
    c.kind = kind;
    c.text = text;
    c.title = title;
    return c;
}

ScriptedMessageBoxes::Expected ScriptedMessageBoxes::makeExpected(Kind kind, const QString& text,
                                                              std::optional<QString> title)
{
    Expected e;
    e.kind = kind;
    e.text = text;
    e.title = std::move(title);
    return e;
}

// The temporary folder is shared with m_folder, which keeps it alive for as long as the base
// object uses its path.
ScriptedMessageBoxes::ScriptedMessageBoxes()
    : ScriptedMessageBoxes(std::make_shared<QTemporaryDir>())
{
}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::shared_ptr<QTemporaryDir> folder)
    : MessageBoxes(folder->path())
    , m_folder(std::move(folder))
{
}

// m_folder stays empty here, so this object never removes the caller's folder.
ScriptedMessageBoxes::ScriptedMessageBoxes(const QString& configFolder)
    : MessageBoxes(configFolder)
{
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    // An expected box that was never shown still fails the test, even when verify() was not
    // called.
    verify();
}

QString ScriptedMessageBoxes::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Inform: return QStringLiteral("inform");
    case Kind::Warning: return QStringLiteral("warning");
    case Kind::Error: return QStringLiteral("error");
    case Kind::Ask: return QStringLiteral("ask");
    case Kind::Confirm: return QStringLiteral("confirm");
    case Kind::Choose: return QStringLiteral("choose");
    }
    // Reached only when `kind` holds a value outside the enum.
    return {};
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expect(Expected e)
{
    // Expectations are consumed first in, first out, and the returned reference lets calls be
    // chained.
    m_expected.append(std::move(e));
    return *this;
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expectInform(const QString& text, std::optional<QString> title)
{
    return expect(makeExpected(Kind::Inform, text, std::move(title)));
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expectWarning(const QString& text, std::optional<QString> title)
{
    return expect(makeExpected(Kind::Warning, text, std::move(title)));
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expectError(const QString& text, std::optional<QString> title)
{
    return expect(makeExpected(Kind::Error, text, std::move(title)));
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expectAsk(const QString& text, Button answer,
                                                      std::optional<QString> title)
{
    Expected e = makeExpected(Kind::Ask, text, std::move(title));
    e.button = answer;
    return expect(std::move(e));
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expectConfirm(int id, const QString& text, Button answer,
                                                          bool dontShowAgain,
                                                          std::optional<QString> title)
{
    Expected e = makeExpected(Kind::Confirm, text, std::move(title));
    e.id = id;
    e.button = answer;
    e.dontShowAgain = dontShowAgain;
    return expect(std::move(e));
}

ScriptedMessageBoxes& ScriptedMessageBoxes::expectChoose(const QString& text, int answer,
                                                         std::optional<QString> title)
{
    Expected e = makeExpected(Kind::Choose, text, std::move(title));
    e.index = answer;
    return expect(std::move(e));
}

void ScriptedMessageBoxes::verify()
{
    // Each box left in the queue gives its own failure. The queue is then cleared, so calling
    // verify() again, or letting the destructor call it, does not report the same boxes twice.
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "Message box expected but not shown: " << describe(e.kind, e.text);
    m_expected.clear();
}

std::optional<ScriptedMessageBoxes::Expected> ScriptedMessageBoxes::take(const Call& call)
{
    // The call is recorded even when it fails a check below, so shown() lists every box that was
    // shown.
    m_shown.append(call);
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "Unexpected message box: " << describe(call.kind, call.text);
        return std::nullopt;
    }
    // The expected entry is consumed even when it does not match, so later boxes are compared with
    // the entries after it.
    Expected e = m_expected.takeFirst();
    if (e.kind != call.kind || e.text != call.text) {
        ADD_FAILURE() << "Message box differs from the one expected\n"
                      << "  expected: " << describe(e.kind, e.text) << '\n'
                      << "    actual: " << describe(call.kind, call.text);
    }
    // The title is compared only when the expectation gave one.
    if (e.title && *e.title != call.title) {
        ADD_FAILURE() << "Message box " << quoted(call.text) << " has title " << quoted(call.title)
                      << ", expected " << quoted(*e.title);
    }
    if (e.kind == Kind::Confirm && call.kind == Kind::Confirm && e.id != call.id) {
        ADD_FAILURE() << "Confirmation " << quoted(call.text) << " has message id " << call.id
                      << ", expected " << e.id;
    }
    // The scripted answer must be among the buttons the box offers; expecting Yes on a box that
    // shows only OK fails here.
    if ((call.kind == Kind::Ask || call.kind == Kind::Confirm)
        && (e.kind == Kind::Ask || e.kind == Kind::Confirm) && !call.buttons.testFlag(e.button)) {
        ADD_FAILURE() << "Scripted answer " << buttonName(e.button).toStdString()
                      << " is not a button of " << quoted(call.text);
    }
    // Valid answers run from -1 to the caption count minus 1, so three captions allow -1, 0, 1 and
    // 2.
    if (call.kind == Kind::Choose && e.kind == Kind::Choose
        && (e.index < -1 || e.index >= call.captions.size())) {
        ADD_FAILURE() << "Scripted answer " << e.index << " is not a button of " << quoted(call.text)
                      << " (" << call.captions.join(u", ").toStdString() << ')';
    }
    // The entry is returned even after a mismatch, and the callers still use its answer.
    return e;
}

void ScriptedMessageBoxes::inform(const QString& text, const QString& title)
{
    take(makeCall(Kind::Inform, text, title));
}

void ScriptedMessageBoxes::warning(const QString& text, const QString& title)
{
    take(makeCall(Kind::Warning, text, title));
}

void ScriptedMessageBoxes::error(const QString& text, const QString& title)
{
    take(makeCall(Kind::Error, text, title));
}

MessageBoxes::Button ScriptedMessageBoxes::ask(const QString& text, const QString& title,
                                               Buttons buttons, Button defaultButton)
{
    Call call = makeCall(Kind::Ask, text, title);
    call.buttons = buttons;
    const std::optional<Expected> e = take(call);
    // An unexpected box, or an expectation with no button (such as an Inform taken by an Ask),
    // gives the caller's default button.
    return e && e->button != NoButton ? e->button : defaultButton;
}

MessageBoxes::Button ScriptedMessageBoxes::askSilenceable(int id, const QString& text,
                                                          const QString& title, Buttons buttons,
                                                          Button defaultButton, bool& dontShowAgain)
{
    Call call = makeCall(Kind::Confirm, text, title);
    call.id = id;
    call.buttons = buttons;
    const std::optional<Expected> e = take(call);
    // dontShowAgain is true only when a matching expectation asked for it, and false for an
    // unexpected box.
    dontShowAgain = e && e->dontShowAgain;
    return e && e->button != NoButton ? e->button : defaultButton;
}

int ScriptedMessageBoxes::choose(const QString& text, const QString& title,
                                 const QStringList& captions, int defaultIndex)
{
    Call call = makeCall(Kind::Choose, text, title);
    call.captions = captions;
    const std::optional<Expected> e = take(call);
    // The index is used only when the expected entry is a Choose, because other kinds carry a
    // default index of -1 that was never scripted.
    return e && e->kind == Kind::Choose ? e->index : defaultIndex;
}
