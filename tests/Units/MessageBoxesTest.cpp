/*
 * Tests the scripted message-box double. It checks each shown box against a queue of expected
 * kind, text, title, buttons and message id, answers as scripted, and reports any mismatch as a
 * non-fatal test failure. Through it the shared confirm logic is checked. A ticked "don't show
 * again" answer is stored in MsgBox.ini in the given folder and reused without a box while the
 * offered buttons still include it. The answer is forgotten after clearSelections.
 */
#include "MessageBoxes.h"
#include "ScriptedMessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

const QString DeleteText = QStringLiteral("Are you sure you want to delete this claim?");
constexpr int DeleteId = 4711;

// Each test gets a fresh temporary folder, so it starts with no MsgBox.ini and the file goes away
// when the folder object is destroyed.
class SilencedConfirmations : public ::testing::Test
{
protected:
    QTemporaryDir folder;
};

TEST_F(SilencedConfirmations, TickedAnswerIsRememberedInMsgBoxIniUntilCleared)
{
    {
        // The inner block ends this instance before MsgBox.ini is read and before a second
        // instance opens the folder, as a later run of the program would.
        ScriptedMessageBoxes boxes(folder.path());
        // The scripted answer also ticks the checkbox, which is what lets the second call below
        // skip its box.
        boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::No, /*dontShowAgain=*/true);
        EXPECT_EQ(boxes.confirm(DeleteId, DeleteText, {}, MessageBoxes::Yes | MessageBoxes::No,
                                MessageBoxes::Yes),
                  MessageBoxes::No);
        // Silenced: no box, the remembered answer.
        EXPECT_EQ(boxes.confirm(DeleteId, DeleteText, {}, MessageBoxes::Yes | MessageBoxes::No,
                                MessageBoxes::Yes),
                  MessageBoxes::No);
        // Other messages are not affected.
        boxes.expectConfirm(DeleteId + 1, DeleteText, MessageBoxes::Yes);
        EXPECT_EQ(boxes.confirm(DeleteId + 1, DeleteText, {}, MessageBoxes::Yes | MessageBoxes::No,
                                MessageBoxes::Yes),
                  MessageBoxes::Yes);
    }

    QFile ini(folder.filePath(QStringLiteral("MsgBox.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The entry is keyed by the message id and holds the answer's name.
    EXPECT_TRUE(ini.readAll().contains("4711=No"));
    ini.close();

    // A later run of the program still knows it, until the selections are cleared.
    ScriptedMessageBoxes boxes(folder.path());
    // No answer is scripted here, so a box shown now would fail as unexpected; the answer comes
    // from the file alone.
    EXPECT_EQ(boxes.confirm(DeleteId, DeleteText, {}, MessageBoxes::Yes | MessageBoxes::No,
                            MessageBoxes::Yes),
              MessageBoxes::No);
    boxes.clearSelections();
    boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::Yes);
    // The default is No, so getting Yes shows the scripted box really was asked.
    EXPECT_EQ(boxes.confirm(DeleteId, DeleteText, {}, MessageBoxes::Yes | MessageBoxes::No,
                            MessageBoxes::No),
              MessageBoxes::Yes);
}

TEST_F(SilencedConfirmations, AskedAgainWhenNothingUsableWasRemembered)
{
    ScriptedMessageBoxes boxes(folder.path());
    // Every call uses the same id and Ok as the default, varying only the offered buttons.
    const auto confirm = [&](MessageBoxes::Buttons buttons) {
        return boxes.confirm(DeleteId, DeleteText, {}, buttons, MessageBoxes::Ok);
    };
    // Not ticked: nothing remembered.
    boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::Ok);
    EXPECT_EQ(confirm(MessageBoxes::Ok | MessageBoxes::Cancel), MessageBoxes::Ok);
    // Cancel means "not now", even when ticked.
    boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::Cancel, true);
    EXPECT_EQ(confirm(MessageBoxes::Ok | MessageBoxes::Cancel), MessageBoxes::Cancel);
    // A ticked Ok is stored, so the next identical call needs no script.
    boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::Ok, true);
    EXPECT_EQ(confirm(MessageBoxes::Ok | MessageBoxes::Cancel), MessageBoxes::Ok);
    EXPECT_EQ(confirm(MessageBoxes::Ok | MessageBoxes::Cancel), MessageBoxes::Ok);
    // A remembered answer the box no longer offers is not used.
    boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::Yes);
    // The stored Ok is not among Yes and No, so the box is shown again.
    EXPECT_EQ(confirm(MessageBoxes::Yes | MessageBoxes::No), MessageBoxes::Yes);
    // A damaged entry is ignored.
    boxes.selections().remember(DeleteId, QStringLiteral("Perhaps"));
    boxes.expectConfirm(DeleteId, DeleteText, MessageBoxes::Ok);
    EXPECT_EQ(confirm(MessageBoxes::Ok | MessageBoxes::Cancel), MessageBoxes::Ok);
}

TEST(ScriptedMessageBoxes, AnswersAsScriptedAndKeepsTextsExact)
{
    ScriptedMessageBoxes boxes;
    // The expect calls chain, and the \r line break is kept exactly as written, not converted.
    boxes.expectInform(QStringLiteral("Line one\rLine two"), QStringLiteral("Notice"))
        .expectAsk(QStringLiteral("Continue?"), MessageBoxes::No)
        .expectChoose(QStringLiteral("Back up now?"), 1);
    boxes.inform(QStringLiteral("Line one\rLine two"), QStringLiteral("Notice"));
    EXPECT_EQ(boxes.askYesNo(QStringLiteral("Continue?")), MessageBoxes::No);
    EXPECT_EQ(boxes.choose(QStringLiteral("Back up now?"), {},
                           {QStringLiteral("&Back Up Data Now"), QStringLiteral("E&xit Program"),
                            QStringLiteral("Cancel")},
                           0),
              1);
    // allShown is true once every expectation was consumed; shown() keeps each box in order, with
    // askYesNo recorded as offering Yes and No.
    EXPECT_TRUE(boxes.allShown());
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[1].buttons, MessageBoxes::Yes | MessageBoxes::No);
}

// Each mistake in a test's script, or in the code under test, must fail the test.
TEST(ScriptedMessageBoxes, FailsTheTestOnEveryMismatch)
{
    // EXPECT_NONFATAL_FAILURE passes only if the block causes exactly one non-fatal failure whose
    // message contains the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectError(QStringLiteral("Claim number 5 is locked"));
            boxes.error(QStringLiteral("Claim number 6 is locked"));
        },
        "expected: error \"Claim number 5 is locked\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectInform(QStringLiteral("a\rb"));
            boxes.inform(QStringLiteral("a\nb"));
        },
        "actual: inform \"a\\nb\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectWarning(QStringLiteral("Careful"));
            boxes.error(QStringLiteral("Careful"));
        },
        "actual: error \"Careful\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.warning(QStringLiteral("Surprise"));
        },
        "Unexpected message box: warning \"Surprise\"");
    // An expectation left unused is reported when the instance is destroyed at the block's end.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectInform(QStringLiteral("Never shown"));
        },
        "expected but not shown: inform \"Never shown\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectInform(QStringLiteral("Saved"), QStringLiteral("Claims"));
            boxes.inform(QStringLiteral("Saved"), QStringLiteral("Deposits"));
        },
        "expected \"Claims\"");
    // A scripted answer that the code under test does not offer is itself a failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectAsk(QStringLiteral("Continue?"), MessageBoxes::Yes);
            boxes.ask(QStringLiteral("Continue?"), {}, MessageBoxes::Ok | MessageBoxes::Cancel,
                      MessageBoxes::Ok);
        },
        "Scripted answer Yes is not a button");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expectConfirm(12, QStringLiteral("Post?"), MessageBoxes::Yes);
            boxes.confirm(13, QStringLiteral("Post?"), {}, MessageBoxes::Yes | MessageBoxes::No,
                          MessageBoxes::Yes);
        },
        "has message id 13, expected 12");
}

} // namespace
