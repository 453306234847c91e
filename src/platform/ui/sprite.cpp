/*
 * Builds sprites from PNG files or existing textures. Load decodes the file, expands its pixels to
 * RGBA in bottom-up order, fills a texture and passes it to Create, which does the null check and
 * sets the border for both routes.
 */
#include "platform/ui/sprite.h"

#include "platform/io/png_file.h"
#include "platform/render/texture2d.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace platform {

std::shared_ptr<Sprite> Sprite::Load(const std::string& path, glm::vec4 border) {
    const PngImage image = ReadPng(path);
    auto texture = std::make_shared<Texture2D>(image.Width, image.Height, TextureFormat::RGBA32, false);
    // The name is the file name without folder or extension: "icons/star.png" becomes "star".
    texture->Name = std::filesystem::path(path).stem().string();
    texture->SetWrapMode(TextureWrapMode::Clamp);
    // Widened to size_t first, so the products used for the buffer size and offsets are not
    // computed in a narrower type.
    const auto w = static_cast<size_t>(image.Width);
    const auto h = static_cast<size_t>(image.Height);
    const auto channels = static_cast<size_t>(image.Channels);
    std::vector<Color> colors(w * h);
    for (size_t row = 0; row < h; ++row) {
        // PNG rows run top down, textures bottom up.
        const uint8_t* src = image.Pixels.data() + (h - 1 - row) * w * channels;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = src + x * channels;
            Color32 c;
            // The channel count decides the layout: 1 is grey, 2 grey with alpha, 3 RGB, and the
            // rest are read as RGBA. Grey is copied to all three colours, and formats without
            // alpha become opaque.
            switch (channels) {
                case 1:
                    c = Color32(p[0], p[0], p[0], 255);
                    break;
                case 2:
                    c = Color32(p[0], p[0], p[0], p[1]);
                    break;
                case 3:
                    c = Color32(p[0], p[1], p[2], 255);
                    break;
                default:
                    c = Color32(p[0], p[1], p[2], p[3]);
                    break;
            }
            colors[row * w + x] = Color(c);
        }
    }
    texture->SetPixels(colors);
    texture->Apply(false);
    auto sprite = Create(std::move(texture), border);
    // Read through the sprite because the local pointer was moved into Create and is now empty.
    sprite->Name = sprite->texture->Name;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, glm::vec4 border) {
    // Rejected here because Size dereferences the texture without a check.
    if (!texture) {
        throw std::invalid_argument("texture");
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->border = border;
    return sprite;
}

// Needs a sprite made by Load or Create; a default-constructed one holds no texture.
glm::vec2 Sprite::Size() const {
    return {static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
}

}  // namespace platform
