/*
 * Runs the real QMessageBox implementation under a QApplication, on the offscreen platform unless
 * another is set. Each box call blocks in the box's own event loop. A test therefore first uses
 * onNextBox to queue a timer that polls for the active modal QMessageBox and clicks, closes or
 * inspects it. boxesSeen counts the boxes found, which shows when a remembered confirmation
 * skipped its box.
 */
#include "QtMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

class QtMessageBoxesTest : public ::testing::Test
{
protected:
    // One QApplication serves the whole suite; argc and argv are static because QApplication keeps
    // referring to them while it lives.
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "units_ui_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    // Acts on the next message box once it is up; a box that never comes fails the test.
    void onNextBox(std::function<void(QMessageBox&)> act)
    {
        // The counter and the function are shared, so each re-queued copy of the poll sees the
        // same attempt count and can queue itself again. It retries every 10 ms, up to 200 tries.
        auto attempts = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, act, attempts, poll] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxesSeen;
                act(*box);
            } else if (++*attempts < 200) {
                QTimer::singleShot(10, *poll);
            }
        };
        // Queued before the box call, this fires only once the box's event loop runs, by which
        // time the box is the active modal widget.
        QTimer::singleShot(0, *poll);
    }

    static QAbstractButton* buttonWithText(QMessageBox& box, const QString& text)
    {
        for (QAbstractButton* b : box.buttons()) {
            // Mnemonic ampersands are removed, so 'E&xit Program' matches 'Exit Program'.
            if (b->text().remove(u'&') == text)
                return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    QTemporaryDir folder;
    int boxesSeen = 0;
};

TEST_F(QtMessageBoxesTest, ShowsPlainTextWithLineBreaksAndTitle)
{
    QtMessageBoxes boxes(folder.path());
    QString shownText;
    QString shownTitle;
    onNextBox([&](QMessageBox& box) {
        shownText = box.text();
        shownTitle = box.windowTitle();
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        box.button(QMessageBox::Ok)->click();
    });
    // Bare CR, CRLF and LF all become LF, and with the plain-text format the tags are shown
    // literally.
    boxes.warning(QStringLiteral("<b>One</b>\rTwo\r\nThree\nFour"), QStringLiteral("Deposit"));
    EXPECT_EQ(shownText, u"<b>One</b>\nTwo\nThree\nFour");
    EXPECT_EQ(shownTitle, u"Deposit");
}

TEST_F(QtMessageBoxesTest, AskAnswersTheButtonPressedOrCancelWhenClosed)
{
    QtMessageBoxes boxes(folder.path());
    onNextBox([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    EXPECT_EQ(boxes.ask(QStringLiteral("Save?"), {}, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
                        MessageBoxes::Yes),
              MessageBoxes::No);

    onNextBox([](QMessageBox& box) {
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::Yes));
        // Closing the box without a button, as Escape would, yields Cancel.
        box.reject();
    });
    EXPECT_EQ(boxes.ask(QStringLiteral("Save?"), {}, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel,
                        MessageBoxes::Yes),
              MessageBoxes::Cancel);
}

TEST_F(QtMessageBoxesTest, TickedConfirmationIsNotShownAgainUntilCleared)
{
    QtMessageBoxes boxes(folder.path());
    const auto confirm = [&] {
        return boxes.confirm(77, QStringLiteral("Print the claims now?"), {},
                             MessageBoxes::Yes | MessageBoxes::No, MessageBoxes::Yes);
    };
    onNextBox([](QMessageBox& box) {
        ASSERT_NE(box.checkBox(), nullptr);
        EXPECT_EQ(box.checkBox()->text(), u"Don't show this message again");
        box.checkBox()->setChecked(true);
        box.button(QMessageBox::No)->click();
    });
    EXPECT_EQ(confirm(), MessageBoxes::No);
    EXPECT_EQ(boxesSeen, 1);

    // No poll is queued: the ticked No is answered from memory, so no box appears and boxesSeen
    // stays 1.
    EXPECT_EQ(confirm(), MessageBoxes::No);
    EXPECT_EQ(boxesSeen, 1);

    boxes.clearSelections();
    onNextBox([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(confirm(), MessageBoxes::Yes);
    EXPECT_EQ(boxesSeen, 2);
}

TEST_F(QtMessageBoxesTest, ChooseAnswersTheIndexOfTheCaption)
{
    QtMessageBoxes boxes(folder.path());
    const QStringList captions{QStringLiteral("&Back Up Data Now"), QStringLiteral("E&xit Program"),
                               QStringLiteral("Cancel")};
    onNextBox([](QMessageBox& box) { buttonWithText(box, QStringLiteral("Exit Program"))->click(); });
    EXPECT_EQ(boxes.choose(QStringLiteral("Back up?"), {}, captions, 0), 1);

    onNextBox([](QMessageBox& box) { box.close(); });
    // Closing without a button gives 2, the index of the Cancel caption in this list.
    EXPECT_EQ(boxes.choose(QStringLiteral("Back up?"), {}, captions, 0), 2);
}

} // namespace
