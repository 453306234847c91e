/*
 * Checks that both lookups start from a button pointer, the text being found below it and the
 * image on its own object, and that null raises an exception whose text is exactly the argument's
 * name.
 */
#include "services/button_extensions.h"

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using planet::ButtonExtensions;

TEST(ButtonExtensions, TheLabelIsFoundUnderTheButtonEvenWhenHidden) {
    platform::Engine engine;
    platform::SceneObject& object = engine.CreateObject("Button");
    auto& image = object.AddComponent<platform::Image>();
    auto& button = object.AddComponent<platform::Button>();
    platform::SceneObject& holder = engine.CreateObject("Holder", &object);
    // An inactive level between button and label makes a lookup fail if it skips hidden objects or
    // stops at direct children.
    holder.SetActive(false);
    auto& label = engine.CreateObject("Label", &holder).AddComponent<platform::Text>();
    EXPECT_EQ(ButtonExtensions::GetText(&button), &label);
    EXPECT_EQ(ButtonExtensions::GetImage(&button), &image);
}

TEST(ButtonExtensions, AMissingButtonIsAnArgumentErrorNamingIt) {
    // The unary plus turns each lambda into a function pointer, giving the list one element type.
    for (auto lookup :
         {+[] { ButtonExtensions::GetText(nullptr); }, +[] { ButtonExtensions::GetImage(nullptr); }}) {
        try {
            lookup();
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "button");
        }
    }
}

}  // namespace
