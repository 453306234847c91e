#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class Texture2D;

// GPU copies of textures keyed by instance id, uploaded when first bound and again only when the version
// moved on. Pixels are replaced in place while size and format stay. The mip chain is rebuilt when the
// texture has one and the last Apply asked for it, by a 2×2 box filter on the CPU: the same levels on every
// driver, and far cheaper than a software rasteriser's own mipmap generation. Filtering and wrap follow the
// texture's settings.
// Pixels are sent only when the texture's pixel version moved (a wrap or filter change sets the sampler
// alone), and an unreadable texture's CPU-side pixels are released after they are sent.
// Colours are taken as stored (the renderer works in display space), so the linear flag changes nothing.
class GlTextureCache {
public:
    GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;
    ~GlTextureCache();

    // The GL texture name, uploading first if needed.
    unsigned Get(const Texture2D& texture);
    // Opaque white, bound for samplers without a texture.
    unsigned White() const { return white; }
    void Release(uint64_t instanceId);
    size_t Count() const { return textures.size(); }
    uint64_t Uploads() const { return uploads; }

private:
    struct Entry {
        unsigned Name = 0;
        uint64_t Version = 0;
        uint64_t PixelVersion = 0;
        int Width = 0;
        int Height = 0;
        int Format = -1;
        bool Mipmapped = false;
    };

    void Upload(const Texture2D& texture, Entry& entry);
    // Uploads levels 1.. from level 0's pixels.
    void UploadMipmaps(const Texture2D& texture, bool fresh);
    // Alpha-only pixels as white RGBA with that alpha, for contexts without swizzles; valid until the next
    // call.
    const uint8_t* Expanded(const uint8_t* alpha, size_t count);

    std::unordered_map<uint64_t, Entry> textures;
    std::vector<uint8_t> levelA;
    std::vector<uint8_t> levelB;
    std::vector<uint8_t> expanded;
    unsigned white = 0;
    float maxAnisotropy = 1.0f;
    uint64_t uploads = 0;
};

}  // namespace platform
