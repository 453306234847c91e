#pragma once

namespace platform {
class Button;
class Image;
class Text;
}  // namespace platform

namespace planet {

// Lookups on a button. A missing button is an invalid-argument error naming "button".
struct ButtonExtensions {
    // The first text of the button's object or its descendants, hidden ones included: its label.
    static platform::Text* GetText(const platform::Button* button);
    // The image on the button's own object.
    static platform::Image* GetImage(const platform::Button* button);
};

}  // namespace planet
