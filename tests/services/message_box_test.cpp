/*
 * Exercises the static message box calls in two ways. The first group builds a real dialog tree in
 * its own engine, presses buttons by invoking their click events, and reads titles, labels and
 * visibility back from the scene. The second group has no dialog and inspects the requests a
 * recorder captured. The registered dialog and the observer are reached through static calls, so
 * each test keeps its fixture in a local whose destruction clears the way for the next. Tests move
 * time on by calling RunFrame, which the ignore and progress cases depend on.
 */
#include "services/message_box.h"

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include "services/message_box_recorder.h"
#include "services/network_monitor.h"

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

namespace {

using planet::MessageBox;
using planet_testing::MessageBoxRecorder;
using platform::SceneObject;
using platform::TextAnchor;

// In slot order: the first name shows the first button text passed to ShowMessage, the last name
// the fourth. The container and label names are built from these by adding a suffix.
constexpr const char* BUTTONS[] = {"DefaultButton", "SecondButton", "ThirdButton", "LastButton"};

SceneObject& UiObject(platform::Engine& engine, const std::string& name, SceneObject* parent) {
    SceneObject& object = engine.CreateObject(name, parent);
    object.AddComponent<platform::RectTransform>();
    return object;
}

// The smallest dialog tree the message box accepts: its parts found by name, each button in a container.
struct Dialog {
    platform::Engine engine;
    SceneObject* root = nullptr;
    SceneObject* border = nullptr;
    SceneObject* background = nullptr;
    MessageBox* box = nullptr;

    Dialog() {
        // Gives each frame the same length, so the timed ignore test can work out the exact frame
        // on which suppression ends.
        engine.SetFixedDeltaTime(0.25);
        root = &UiObject(engine, "MessageBox", nullptr);
        root->AddComponent<platform::Canvas>();
        border = &UiObject(engine, "BorderImage", root);
        border->AddComponent<platform::Image>();
        background = &UiObject(engine, "Background", border);
        background->AddComponent<platform::Image>();
        UiObject(engine, "TitleText", border).AddComponent<platform::Text>();
        for (const char* name : BUTTONS) {
            SceneObject& container = UiObject(engine, std::string(name) + "Container", border);
            SceneObject& button = UiObject(engine, name, &container);
            button.AddComponent<platform::Image>();
            button.AddComponent<platform::Button>();
            UiObject(engine, std::string(name) + "Text", &button).AddComponent<platform::Text>();
        }
        // Templates live under a hidden holder so that they are never drawn themselves.
        SceneObject& holder = UiObject(engine, "Templates", root);
        holder.SetActive(false);
        SceneObject& content = UiObject(engine, "Content", &holder);
        UiObject(engine, "Label", &content).AddComponent<platform::Text>();

        // The component goes on last, when the parts it finds by name exist, and the template is
        // set before the first frame runs. By the end of that frame the box is registered and
        // hidden, which is the state each test starts from.
        box = &root->AddComponent<MessageBox>();
        box->MessageBoxTextTemplate = &content;
        engine.RunFrame();
    }
    // The body runs before the members are destroyed, so `engine` still owns a live root here.
    ~Dialog() { root->SetActive(false); }

    // Hidden objects are included because the dialog and its unused buttons are inactive for much
    // of a test. The name must be one the constructor created, since the result is dereferenced
    // directly.
    SceneObject& Find(const std::string& name) const {
        return *root->FindInChildren(name, platform::Lookup::IncludeHidden);
    }
    platform::Button& ButtonNamed(const char* name) const {
        return *Find(name).GetComponent<platform::Button>();
    }
    std::string Title() const { return Find("TitleText").GetComponent<platform::Text>()->GetText(); }
    bool Visible() const { return root->ActiveSelf(); }
    // Reads the container's own flag, so it can be true while the dialog as a whole is hidden;
    // check Visible() for that.
    bool ButtonShown(const char* name) const { return Find(name).Parent()->ActiveSelf(); }
    std::string Label(const char* name) const {
        return Find(std::string(name) + "Text").GetComponent<platform::Text>()->GetText();
    }
    // Fires the click event directly, with no pointer input involved.
    void Press(const char* name) { ButtonNamed(name).OnClick().Invoke(); }
    int ContentCount() const {
        int count = 0;
        for (SceneObject& child : background->Children()) {
            count += child.Name() == "MessageBoxText" ? 1 : 0;
        }
        return count;
    }
};

TEST(MessageBox, CreationRegistersAndHidesTheDialog) {
    Dialog d;
    EXPECT_EQ(MessageBox::Instance(), d.box);
    EXPECT_FALSE(d.Visible());
}

TEST(MessageBox, TitleAndMessageAloneShowOneOkButtonAtNormalSizeCentred) {
    Dialog d;
    MessageBox::ShowMessage("Title", "Text");
    ASSERT_TRUE(d.Visible());
    EXPECT_EQ(d.Title(), "Title");
    EXPECT_TRUE(d.ButtonShown("DefaultButton"));
    EXPECT_EQ(d.Label("DefaultButton"), "Ok");
    // Leaving out the other button texts must hide their containers, not show blank buttons.
    for (const char* hidden : {"SecondButton", "ThirdButton", "LastButton"}) {
        EXPECT_FALSE(d.ButtonShown(hidden)) << hidden;
    }
    const glm::vec2 size = d.border->GetComponent<platform::RectTransform>()->SizeDelta();
    // Height is what tells the two sizes apart: 300 here and 500 for the large dialog, with a
    // width of 900 in both.
    EXPECT_EQ(size, glm::vec2(900.0f, 300.0f));
    SceneObject* content = d.box->ContentObject();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Name(), "MessageBoxText");
    EXPECT_EQ(content->Parent(), d.background);
    const auto* text = content->GetComponentInChildren<platform::Text>(platform::Lookup::IncludeHidden);
    EXPECT_EQ(text->GetText(), "Text");
    EXPECT_EQ(text->Alignment(), platform::TextAnchor::MiddleCenter);

    d.Press("DefaultButton");
    EXPECT_FALSE(d.Visible());
}

TEST(MessageBox, LargeDialogFrameAndAnchorAreApplied) {
    Dialog d;
    MessageBox::ShowMessage("T", "M", "A", {}, "B", {}, "C", {}, "D", {}, true,
                            platform::TextAnchor::UpperLeft);
    EXPECT_EQ(d.border->GetComponent<platform::RectTransform>()->SizeDelta(), glm::vec2(900.0f, 500.0f));
    for (const char* name : BUTTONS) {
        EXPECT_TRUE(d.ButtonShown(name)) << name;
    }
    EXPECT_EQ(d.Label("LastButton"), "D");
    const auto* text = d.box->ContentObject()->GetComponentInChildren<platform::Text>();
    EXPECT_EQ(text->Alignment(), platform::TextAnchor::UpperLeft);
}

TEST(MessageBox, ARequestWhileVisibleIsDroppedAndItsActionsNeverRun) {
    Dialog d;
    std::vector<std::string> ran;
    MessageBox::ShowMessage("First", "one", "Ok", [&] { ran.push_back("first"); });
    MessageBox::ShowMessage(
        "Second", "two", "Go", [&] { ran.push_back("second"); }, "Other",
        [&] { ran.push_back("second-other"); });
    EXPECT_EQ(d.Title(), "First");
    EXPECT_EQ(d.Label("DefaultButton"), "Ok");
    EXPECT_FALSE(d.ButtonShown("SecondButton"));
    // Had the second request replaced the stored actions, this press would record "second"
    // instead.
    d.Press("DefaultButton");
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    // Still "one" after the dialog has closed, so the dropped request was not queued to appear
    // later either.
    EXPECT_EQ(d.box->Message(), "one");
}

TEST(MessageBox, PressHidesFirstSoTheActionCanOpenTheNextDialog) {
    Dialog d;
    // Starts as true so that an action that never runs fails the test as well.
    bool wasVisibleInAction = true;
    MessageBox::ShowMessage("Question", "Go on?", "Yes", [&] {
        wasVisibleInAction = MessageBox::IsVisible();
        MessageBox::ShowMessage("Answer", "Done");
    });
    // The box must hide before it calls the action. In the other order the inner ShowMessage would
    // meet a visible dialog and be dropped, and "Answer" would never appear.
    d.Press("DefaultButton");
    EXPECT_FALSE(wasVisibleInAction);
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.Title(), "Answer");
    EXPECT_EQ(d.Label("DefaultButton"), "Ok");
}

TEST(MessageBox, EmptyButtonTextsHideTheirContainers) {
    Dialog d;
    // Texts keep their slots: "Two" stays on the second button and does not move up into the empty
    // first place.
    MessageBox::ShowMessage("T", "M", "", {}, "Two", {}, "", {}, "Four", {});
    EXPECT_FALSE(d.ButtonShown("DefaultButton"));
    EXPECT_TRUE(d.ButtonShown("SecondButton"));
    EXPECT_FALSE(d.ButtonShown("ThirdButton"));
    EXPECT_TRUE(d.ButtonShown("LastButton"));
}

TEST(MessageBox, EachMessageReplacesTheContentObject) {
    Dialog d;
    for (int i = 0; i < 4; ++i) {
        MessageBox::ShowMessage("T", "message " + std::to_string(i));
        d.Press("DefaultButton");
        // Lets a frame pass between messages, so content whose removal waits for the end of a
        // frame is gone before the count is taken.
        d.engine.RunFrame();
    }
    // Four messages were shown, yet one content object remains; if old ones were kept, the count
    // would be 4.
    EXPECT_EQ(d.ContentCount(), 1);
    EXPECT_EQ(&d.background->Child(0), d.box->ContentObject());
    EXPECT_EQ(d.box->ContentObject()
                  ->GetComponentInChildren<platform::Text>(platform::Lookup::IncludeHidden)
                  ->GetText(),
              "message 3");
}

TEST(MessageBox, IgnoreForeverSuppressesOnlyThatTitleAndMessage) {
    Dialog d;
    // Ignore takes no title, so it applies to the message whose button action is running. It must
    // therefore be called from inside that action.
    MessageBox::ShowMessage("Forever", "gone", "Ok", [] { MessageBox::Ignore(); });
    d.Press("DefaultButton");
    // Repeating the request over three frames tells a lasting ignore from one that ends with the
    // current frame.
    for (int frame = 0; frame < 3; ++frame) {
        d.engine.RunFrame();
        MessageBox::ShowMessage("Forever", "gone");
        EXPECT_FALSE(d.Visible());
    }
    // The title is the same but the text differs, so the pair does not match and the dialog opens.
    MessageBox::ShowMessage("Forever", "another text");
    EXPECT_TRUE(d.Visible());
}

TEST(MessageBox, IgnoreZeroSuppressesForTheRestOfTheFrameOnly) {
    Dialog d;
    // Zero seconds puts the end at the current time, and the end itself still counts as
    // suppressed. Time stands still within a frame, so the repeat below is blocked, while one
    // frame later it is 0.25 s past the end.
    MessageBox::ShowMessage("Connection", "down", "Ok", [] { MessageBox::Ignore(0); });
    d.Press("DefaultButton");
    MessageBox::ShowMessage("Connection", "down");
    EXPECT_FALSE(d.Visible());
    d.engine.RunFrame();
    MessageBox::ShowMessage("Connection", "down");
    EXPECT_TRUE(d.Visible());
}

TEST(MessageBox, IgnoreSecondsSuppressesUpToAndIncludingTheEnd) {
    Dialog d;
    // Times step by 0.25 s, exact in float.
    const double start = platform::Time::Now();
    MessageBox::ShowMessage("Storage", "full", "Ok", [] { MessageBox::Ignore(5.0f); });
    d.Press("DefaultButton");
    // At 0.25 s a frame this loop runs 20 times. The last pass checks at exactly start + 5.0,
    // where the message must still be held back; the frame after the loop reaches start + 5.25 and
    // the dialog opens.
    while (platform::Time::Now() < start + 5.0) {
        d.engine.RunFrame();
        MessageBox::ShowMessage("Storage", "full");
        ASSERT_FALSE(d.Visible()) << "at " << platform::Time::Now();
    }
    EXPECT_DOUBLE_EQ(platform::Time::Now(), start + 5.0);
    d.engine.RunFrame();
    MessageBox::ShowMessage("Storage", "full");
    EXPECT_TRUE(d.Visible());
}

TEST(MessageBox, TheConnectionDialogsOkHoldsItOffForTheRestOfTheFrame) {
    Dialog d;
    // No monitor component exists in this scene; the static call needs just the registered dialog.
    // Its Ok button brings its own action, which has the same effect as Ignore(0) above.
    planet::NetworkMonitor::ShowConnectionError();
    ASSERT_TRUE(d.Visible());
    EXPECT_EQ(d.Title(), "Connection Issue");
    d.Press("DefaultButton");
    planet::NetworkMonitor::ShowConnectionError();
    EXPECT_FALSE(d.Visible());
    d.engine.RunFrame();
    planet::NetworkMonitor::ShowConnectionError();
    EXPECT_TRUE(d.Visible());
}

// Counts before it suspends, so starting the routine already adds one. It never returns by itself,
// so the test can tell whether hiding the dialog stops it. The counter must outlive the routine,
// which writes through the pointer on each step.
platform::Routine CountFrames(int* frames) {
    for (;;) {
        ++*frames;
        co_await platform::NextFrame{};
    }
}

TEST(MessageBox, ProgressRunsItsRoutineOnlyWhileShown) {
    Dialog d;
    int frames = 0;
    MessageBox::ShowProgress<int*>("Working", "please wait", CountFrames, &frames);
    EXPECT_TRUE(d.Visible());
    for (const char* name : BUTTONS) {
        EXPECT_FALSE(d.ButtonShown(name)) << name;
    }
    d.engine.RunFrame();
    d.engine.RunFrame();
    // One step when the progress dialog is shown, plus one for each of the two frames, makes 3.
    EXPECT_EQ(frames, 3);
    MessageBox::Hide();
    // A routine still running after Hide would raise the count to 4 here.
    d.engine.RunFrame();
    EXPECT_EQ(frames, 3);
}

TEST(MessageBox, SuppressedProgressDoesNotRunItsRoutine) {
    Dialog d;
    MessageBox::ShowMessage("Busy", "suppressed", "Ok", [] { MessageBox::Ignore(); });
    d.Press("DefaultButton");
    int frames = 0;
    // The function and its argument are passed separately, so the box decides whether to start the
    // routine. Even one step would make the count 1, so 0 proves it was never started.
    MessageBox::ShowProgress<int*>("Busy", "suppressed", CountFrames, &frames);
    d.engine.RunFrame();
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(frames, 0);
}

TEST(MessageBox, RequestsWithoutARegisteredDialogAreDropped) {
    bool ran = false;
    {
        Dialog d;
        d.root->SetActive(false);
    }
    // The dialog's engine is gone, and with it the dialog.
    EXPECT_EQ(MessageBox::Instance(), nullptr);
    // With Instance() null, showing and hiding must both return quietly, and the action must not
    // be run as a fallback.
    MessageBox::ShowMessage("T", "M", "Ok", [&] { ran = true; });
    MessageBox::Hide();
    EXPECT_FALSE(ran);
}

TEST(MessageBoxRequests, ATitleAndAMessageAskForOneOkButtonAtNormalSizeCentred) {
    // No dialog is registered in this group, so nothing can be shown; the observer is told of the
    // request all the same.
    MessageBoxRecorder recorder;
    MessageBox::ShowMessage("Title", "Text");
    // A fatal check, because indexing an empty list on the next line would be undefined behaviour.
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const MessageBox::Request& request = recorder.Requests()[0];
    EXPECT_EQ(request.title, "Title");
    EXPECT_EQ(request.message, "Text");
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"Ok", "", "", ""}));
    // An empty action converts to false, meaning the button has nothing to run beyond closing the
    // dialog.
    for (const MessageBox::Action& action : request.buttonActions) {
        EXPECT_FALSE(action);
    }
    EXPECT_FALSE(request.largeDialog);
    EXPECT_EQ(request.textAnchor, TextAnchor::MiddleCenter);
}

TEST(MessageBoxRequests, EveryArgumentReachesTheRequestInItsButtonsPlace) {
    MessageBoxRecorder recorder;
    std::string pressed;
    MessageBox::ShowMessage(
        "Exit", "Really?", "A", [&pressed] { pressed += "a"; }, "B", [&pressed] { pressed += "b"; }, "C",
        [&pressed] { pressed += "c"; }, "D", [&pressed] { pressed += "d"; }, true, TextAnchor::UpperLeft);
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const MessageBox::Request& request = recorder.Requests()[0];
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"A", "B", "C", "D"}));
    // Each action appends its own letter, so running them in array order gives "abcd"; swapping
    // the first two would give "bacd".
    for (const MessageBox::Action& action : request.buttonActions) {
        ASSERT_TRUE(action);
        action();
    }
    EXPECT_EQ(pressed, "abcd");
    EXPECT_TRUE(request.largeDialog);
    EXPECT_EQ(request.textAnchor, TextAnchor::UpperLeft);
}

TEST(MessageBoxRequests, ARecorderSeesOnlyTheRequestsMadeWhileItLivesAndRestoresTheOneBefore) {
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        MessageBox::ShowMessage("inner", "");
        EXPECT_EQ(inner.Count("inner"), 1);
    }
    MessageBox::ShowMessage("outer", "");
    // The inner recorder replaced the outer one and did not forward to it, so the outer list
    // misses that request.
    EXPECT_EQ(outer.Count("inner"), 0);
    EXPECT_EQ(outer.Count("outer"), 1);
}

}  // namespace
