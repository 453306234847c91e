#include "services/message_box.h"

#include "services/message_box_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using planet::MessageBox;
using planet_testing::MessageBoxRecorder;
using platform::TextAnchor;

TEST(MessageBox, ATitleAndAMessageAskForOneOkButtonAtNormalSizeCentred) {
    MessageBoxRecorder recorder;
    MessageBox::ShowMessage("Title", "Text");
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const MessageBox::Request& request = recorder.Requests()[0];
    EXPECT_EQ(request.title, "Title");
    EXPECT_EQ(request.message, "Text");
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"Ok", "", "", ""}));
    for (const MessageBox::Action& action : request.buttonActions) {
        EXPECT_FALSE(action);
    }
    EXPECT_FALSE(request.largeDialog);
    EXPECT_EQ(request.textAnchor, TextAnchor::MiddleCenter);
}

TEST(MessageBox, EveryArgumentReachesTheRequestInItsButtonsPlace) {
    MessageBoxRecorder recorder;
    std::string pressed;
    MessageBox::ShowMessage(
        "Exit", "Really?", "A", [&pressed] { pressed += "a"; }, "B", [&pressed] { pressed += "b"; }, "C",
        [&pressed] { pressed += "c"; }, "D", [&pressed] { pressed += "d"; }, true, TextAnchor::UpperLeft);
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const MessageBox::Request& request = recorder.Requests()[0];
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"A", "B", "C", "D"}));
    for (const MessageBox::Action& action : request.buttonActions) {
        ASSERT_TRUE(action);
        action();
    }
    EXPECT_EQ(pressed, "abcd");
    EXPECT_TRUE(request.largeDialog);
    EXPECT_EQ(request.textAnchor, TextAnchor::UpperLeft);
}

TEST(MessageBox, ARecorderSeesOnlyTheRequestsMadeWhileItLivesAndRestoresTheOneBefore) {
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        MessageBox::ShowMessage("inner", "");
        EXPECT_EQ(inner.Count("inner"), 1);
    }
    MessageBox::ShowMessage("outer", "");
    EXPECT_EQ(outer.Count("inner"), 0);
    EXPECT_EQ(outer.Count("outer"), 1);
}

}  // namespace
