#pragma once

#include "MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// Message boxes for tests: the test lists the boxes it expects, in order, with the exact text and
// the answer to give. A box with another text, of another kind, or not expected at all fails the
// running test with both texts; boxes expected but never shown fail it at verify() (also run by
// the destructor).
//
//     ScriptedMessageBoxes boxes;
//     boxes.expectAsk("Are you sure you want to delete this payment?", MessageBoxes::Yes);
//     logic.deletePayment(boxes);
//     boxes.verify();
//
// A silenced confirmation shows nothing, so it is not expected: the answer comes from MsgBox.ini,
// which lives in a temporary folder of its own unless a folder is given.
class ScriptedMessageBoxes final : public MessageBoxes
{
public:
    enum class Kind { Inform, Warning, Error, Ask, Confirm, Choose };

    struct Call
    {
        Kind kind = Kind::Inform;
        QString text;
        QString title;
        int id = 0;                 // Confirm
        Buttons buttons;            // Ask, Confirm
        QStringList captions;       // Choose
    };

    ScriptedMessageBoxes();
    explicit ScriptedMessageBoxes(const QString& configFolder);
    ~ScriptedMessageBoxes() override;

    // A title of std::nullopt is not checked.
    ScriptedMessageBoxes& expectInform(const QString& text, std::optional<QString> title = {});
    ScriptedMessageBoxes& expectWarning(const QString& text, std::optional<QString> title = {});
    ScriptedMessageBoxes& expectError(const QString& text, std::optional<QString> title = {});
    // The answer must be one of the buttons the box offers.
    ScriptedMessageBoxes& expectAsk(const QString& text, Button answer,
                                    std::optional<QString> title = {});
    // `dontShowAgain`: the user ticks the box, so the answer is remembered for `id`.
    ScriptedMessageBoxes& expectConfirm(int id, const QString& text, Button answer,
                                        bool dontShowAgain = false,
                                        std::optional<QString> title = {});
    // `answer` is the index of the caption pressed, -1 for closing the box.
    ScriptedMessageBoxes& expectChoose(const QString& text, int answer,
                                       std::optional<QString> title = {});

    // Fails the test for every expected box not shown, and forgets them.
    void verify();
    bool allShown() const { return m_expected.isEmpty(); }
    // Every box shown so far, in order.
    const QList<Call>& shown() const { return m_shown; }

    void inform(const QString& text, const QString& title = {}) override;
    void warning(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    Button ask(const QString& text, const QString& title, Buttons buttons,
               Button defaultButton) override;
    int choose(const QString& text, const QString& title, const QStringList& captions,
               int defaultIndex) override;

    static QString kindName(Kind kind);

protected:
    Button askSilenceable(int id, const QString& text, const QString& title, Buttons buttons,
                          Button defaultButton, bool& dontShowAgain) override;

private:
    struct Expected
    {
        Kind kind = Kind::Inform;
        QString text;
        std::optional<QString> title;
        int id = 0;
        Button button = NoButton;
        int index = -1;
        bool dontShowAgain = false;
    };

    explicit ScriptedMessageBoxes(std::shared_ptr<QTemporaryDir> folder);
    static Call makeCall(Kind kind, const QString& text, const QString& title);
    static Expected makeExpected(Kind kind, const QString& text, std::optional<QString> title);
    ScriptedMessageBoxes& expect(Expected e);
    // Records the call and checks it against the next expected box; the match, if any.
    std::optional<Expected> take(const Call& call);

    std::shared_ptr<QTemporaryDir> m_folder;
    QList<Expected> m_expected;
    QList<Call> m_shown;
};
