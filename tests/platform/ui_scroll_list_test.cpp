#include "ui_test_support.h"

#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "platform/ui/vertical_layout_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int ROWS = 1681;
constexpr float ROW_HEIGHT = 40.0f;
constexpr float SPACING = 2.0f;
constexpr float PAD_TOP = 6.0f;

// A 400x300 viewport at (100, 100) over a list of ROWS buttons with a text each.
class UiScrollListTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        engine.SetFixedDeltaTime(1.0 / 60.0);
        Canvas& canvas = MakeCanvas("Canvas");
        SceneObject& viewport =
            Place(canvas.Owner(), "Viewport", {0, 0}, {0, 0}, {0, 0}, {400, 300}, {100, 100});
        viewport.AddComponent<Image>();
        scroll = &viewport.AddComponent<ScrollRect>();
        SceneObject& content = ui::CreateUiObject(viewport, "ContentPanel");
        VerticalLayoutGroup& group = content.AddComponent<VerticalLayoutGroup>();
        group.SetSpacing(SPACING);
        group.SetPadding({4, 0, 4, PAD_TOP});
        scroll->SetContent(content.GetComponent<RectTransform>());
        for (int i = 0; i < ROWS; ++i) {
            SceneObject& row = ui::CreateUiObject(content, "Row" + std::to_string(i));
            row.GetComponent<RectTransform>()->SetSizeDelta({0, ROW_HEIGHT});
            row.AddComponent<Image>();
            row.AddComponent<Button>().OnClick().AddListener([this, i] { clicked.push_back(i); });
            SceneObject& label = ui::CreateUiObject(row, "Label");
            label.GetComponent<RectTransform>()->Stretch();
            label.AddComponent<Text>().SetText("Place " + std::to_string(i));
            labels.push_back(label.GetComponent<RectTransform>());
        }
        RunFrame();
    }
    // Index of the row whose top edge is nearest the viewport's top.
    int FirstVisibleRow() const {
        return static_cast<int>((scroll->ScrollOffset() - PAD_TOP) / (ROW_HEIGHT + SPACING) + 0.5f);
    }

    ScrollRect* scroll = nullptr;
    std::vector<RectTransform*> labels;
    std::vector<int> clicked;
};

TEST_F(UiScrollListTest, HoldsAllRowsButLaysOutAndDrawsOnlyThoseInView) {
    const RectTransform& content = *scroll->Content();
    EXPECT_FLOAT_EQ(content.CanvasRect().h, PAD_TOP + ROWS * ROW_HEIGHT + (ROWS - 1) * SPACING);
    // The content hangs from the viewport's top edge.
    EXPECT_FLOAT_EQ(content.CanvasRect().YMax(), 400.0f);
    UiLayout::Run(engine, true);
    auto laidOut = [&] {
        std::vector<int> rows;
        for (int i = 0; i < ROWS; ++i) {
            if (labels[static_cast<size_t>(i)]->LayoutStamp() == UiLayout::Stamp()) {
                rows.push_back(i);
            }
        }
        return rows;
    };
    // 300 units of view show rows 0..6; row 7 begins where the view ends.
    EXPECT_EQ(laidOut(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // Background, then a row image and its label quads per row in view: far fewer than the list holds.
    const size_t quads = UiLayout::Canvases()[0]->DrawList().Vertices().size() / 4;
    EXPECT_LT(quads, 7u * 10u);
    EXPECT_GT(quads, 7u);

    scroll->SetScrollOffset(1000 * (ROW_HEIGHT + SPACING));
    UiLayout::Run(engine, true);
    const std::vector<int> rows = laidOut();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 999);  // partly above the top edge
    EXPECT_EQ(rows.back(), 1006);
    // A row in view sits where the stack puts it, cut by nothing but the viewport.
    const Rect row1000 = labels[1000]->ScreenRect();
    EXPECT_FLOAT_EQ(row1000.x, 104.0f);
    EXPECT_FLOAT_EQ(row1000.w, 392.0f);
    EXPECT_NEAR(row1000.YMax(), 400.0f - PAD_TOP, 0.01f);
}

TEST_F(UiScrollListTest, WheelAndDragMoveTheContentWithinItsRange) {
    RunFrame([] {
        InputFeed::MouseMove({300, 250});
        InputFeed::Wheel(-0.3f);
    });
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), 3 * scroll->ScrollSensitivity());
    RunFrame([] { InputFeed::Wheel(1.0f); });
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), 0.0f);  // not above the top
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);

    // A drag up by 200 pixels moves the content up by as much, and does not click the row it began on.
    RunFrame([] { InputFeed::MouseDown(0, {300, 250}); });
    for (int step = 1; step <= 4; ++step) {
        RunFrame([step] { InputFeed::MouseMove({300, 250.0f + 50.0f * static_cast<float>(step)}); });
    }
    EXPECT_NEAR(scroll->ScrollOffset(), 200.0f, 0.01f);
    RunFrame([] { InputFeed::MouseUp(0, {300, 450}); });
    EXPECT_TRUE(clicked.empty());
    scroll->SetVerticalNormalizedPosition(0.0f);
    const float max = scroll->Content()->CanvasRect().h - 300.0f;
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), max);
    scroll->SetScrollOffset(max + 500.0f);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), max);
}

TEST_F(UiScrollListTest, AReleasedDragGlidesOnAndSlowsDown) {
    RunFrame([] { InputFeed::MouseDown(0, {300, 150}); });
    for (int step = 1; step <= 5; ++step) {
        RunFrame([step] { InputFeed::MouseMove({300, 150.0f + 30.0f * static_cast<float>(step)}); });
    }
    RunFrame([] { InputFeed::MouseUp(0, {300, 300}); });
    const float released = scroll->ScrollOffset();
    std::vector<float> steps;
    float last = released;
    for (int i = 0; i < 30; ++i) {
        RunFrame();
        steps.push_back(scroll->ScrollOffset() - last);
        last = scroll->ScrollOffset();
    }
    EXPECT_GT(steps.front(), 5.0f);  // about 30 units a frame when let go
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_LE(steps[i], steps[i - 1] + 1e-3f) << i;
    }
    EXPECT_LT(steps.back(), steps.front() * 0.5f);
    scroll->SetInertia(false);
    scroll->StopMovement();
    const float still = scroll->ScrollOffset();
    RunFrame();
    EXPECT_EQ(scroll->ScrollOffset(), still);
}

TEST_F(UiScrollListTest, OnlyTheVisiblePartOfARowTakesClicks) {
    scroll->SetScrollOffset(PAD_TOP + 20.0f);  // row 0 half above the viewport's top edge
    RunFrame();
    ASSERT_EQ(FirstVisibleRow(), 0);
    // Row 0 spans y 380..420 on screen: the half above 400 lies outside the viewport.
    RunFrame([] {
        InputFeed::MouseDown(0, {300, 410});
        InputFeed::MouseUp(0, {300, 410});
    });
    EXPECT_TRUE(clicked.empty());
    RunFrame([] {
        InputFeed::MouseDown(0, {300, 390});
        InputFeed::MouseUp(0, {300, 390});
    });
    RunFrame([] {
        InputFeed::MouseDown(0, {300, 360});
        InputFeed::MouseUp(0, {300, 360});
    });
    EXPECT_EQ(clicked, (std::vector<int>{0, 1}));
}

}  // namespace
