#pragma once

#include "platform/ui/graphic.h"

#include <memory>

namespace platform {

class Sprite;

// How an image covers its rect. Simple stretches the sprite; Sliced keeps the sprite's border at its size
// in canvas units and stretches the middle (a frame at any size); Filled shows FillAmount of the image.
enum class ImageType { Simple, Sliced, Filled };

// Horizontal fills from the left, Vertical from the bottom, Radial360 clockwise from the top.
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A coloured rect, optionally textured by a sprite. Without a sprite it is a plain colour.
class Image : public Graphic {
public:
    const std::shared_ptr<platform::Sprite>& GetSprite() const { return sprite; }
    void SetSprite(std::shared_ptr<platform::Sprite> value) { sprite = std::move(value); }
    ImageType Type() const { return type; }
    void SetType(ImageType value) { type = value; }
    platform::FillMethod FillMethod() const { return fillMethod; }
    void SetFillMethod(platform::FillMethod value) { fillMethod = value; }
    float FillAmount() const { return fillAmount; }
    // Kept within 0..1; NaN reads as 0.
    void SetFillAmount(float value);

    void Populate(UiDrawList& list, const UiDrawContext& context) override;

private:
    void PopulateSliced(UiDrawList& list, const UiDrawContext& context);
    void PopulateFilled(UiDrawList& list, const UiDrawContext& context);

    std::shared_ptr<platform::Sprite> sprite;
    ImageType type = ImageType::Simple;
    platform::FillMethod fillMethod = platform::FillMethod::Horizontal;
    float fillAmount = 1.0f;
};

}  // namespace platform
