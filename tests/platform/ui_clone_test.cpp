/*
 * Clones a small widget tree and checks where the references inside the copy point. The template
 * holds a button with its background image, a scroll area with its content and an input field with
 * its text, each referring to another part of the same tree. After Instantiate, each reference
 * must lead to the matching part found by name under the copy, while listeners stay behind.
 */
#include "ui_test_support.h"

#include "platform/ui/input_field.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class UiCloneTest : public ui_test::UiFixture {};

// Templates are cloned for every list item and dialog content: what a widget refers to inside the template
// must be the clone's own part afterwards, and no listener of the template may come along.
TEST_F(UiCloneTest, WidgetsOfAClonedTreeReferToTheClonesParts) {
    Canvas& canvas = MakeCanvas("Canvas");
    SceneObject& item =
        Place(canvas.Owner(), "ListItemTemplate", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    SceneObject& background = ui::CreateUiObject(item, "Background");
    Image& image = background.AddComponent<Image>();
    Button& button = item.AddComponent<Button>();
    button.SetTargetGraphic(&image);
    int templateClicks = 0;
    button.OnClick().AddListener([&] { ++templateClicks; });
    SceneObject& viewport = ui::CreateUiObject(item, "Viewport");
    ScrollRect& scroll = viewport.AddComponent<ScrollRect>();
    SceneObject& content = ui::CreateUiObject(viewport, "Content");
    scroll.SetContent(content.GetComponent<RectTransform>());
    SceneObject& field = ui::CreateUiObject(item, "SearchText");
    InputField& input = field.AddComponent<InputField>();
    SceneObject& shown = ui::CreateUiObject(field, "Text");
    input.SetTextComponent(&shown.AddComponent<Text>());
    // The template is switched off before cloning, as templates usually are, so references must be
    // carried over in an inactive tree too.
    item.SetActive(false);

    SceneObject& copy = Instantiate(item, &canvas.Owner());
    Button& copiedButton = *copy.GetComponent<Button>();
    // Had the pointer been copied as it was, this would be the template's image, and the copy's
    // button would tint the wrong object.
    EXPECT_EQ(copiedButton.TargetGraphic(), copy.FindChild("Background")->GetComponent<Image>());
    EXPECT_EQ(copiedButton.OnClick().ListenerCount(), 0u);
    const ScrollRect& copiedScroll = *copy.FindChild("Viewport")->GetComponent<ScrollRect>();
    // The content sits two levels below the root, so the mapping has to cover deeper descendants
    // as well as direct children.
    EXPECT_EQ(copiedScroll.Content(),
              copy.FindChild("Viewport")->FindChild("Content")->GetComponent<RectTransform>());
    const InputField& copiedInput = *copy.FindChild("SearchText")->GetComponent<InputField>();
    EXPECT_EQ(copiedInput.TextComponent(),
              copy.FindChild("SearchText")->FindChild("Text")->GetComponent<Text>());
    // The template's parts stay the template's.
    EXPECT_EQ(button.TargetGraphic(), &image);
    EXPECT_EQ(templateClicks, 0);
}

}  // namespace
