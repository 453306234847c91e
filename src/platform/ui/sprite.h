#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>

namespace platform {

class Texture2D;

// A picture for UI images: a texture and a nine-slice border (left, bottom, right, top, in the texture's
// pixels, which are canvas units when drawn).
class Sprite {
public:
    // A PNG file as an RGBA texture (no mipmaps, clamped). Throws StorageError when the file cannot be read
    // and PngFormatError when it is not a sound PNG image.
    static std::shared_ptr<Sprite> Load(const std::string& path, glm::vec4 border = glm::vec4(0.0f));
    // Throws std::invalid_argument ("texture") for a null texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture,
                                          glm::vec4 border = glm::vec4(0.0f));

    std::string Name;

    const std::shared_ptr<Texture2D>& Texture() const { return texture; }
    glm::vec4 Border() const { return border; }
    // Pixels.
    glm::vec2 Size() const;

private:
    std::shared_ptr<Texture2D> texture;
    glm::vec4 border{0.0f};
};

}  // namespace platform
