#include "platform/gl/gl_texture_cache.h"

#include "platform/render/texture2d.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace platform {

namespace {

struct GlFormat {
    GLint internal;
    GLenum format;
};

GlFormat ToGl(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8:
            return {GL_R8, GL_RED};
        case TextureFormat::RGB24:
            return {GL_RGB8, GL_RGB};
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
            break;
    }
    return {GL_RGBA8, GL_RGBA};
}

GLint MinFilter(FilterMode mode, bool mipmapped) {
    switch (mode) {
        case FilterMode::Point:
            return mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        case FilterMode::Bilinear:
            return mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        case FilterMode::Trilinear:
            break;
    }
    return mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
}

}  // namespace

GlTextureCache::GlTextureCache() {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
    }
}

GlTextureCache::~GlTextureCache() {
    for (auto& [id, entry] : textures_) {
        glDeleteTextures(1, &entry.Name);
    }
    glDeleteTextures(1, &white_);
}

unsigned GlTextureCache::Get(const Texture2D& texture) {
    Entry& entry = textures_[texture.InstanceId()];
    if (entry.Name == 0) {
        glGenTextures(1, &entry.Name);
    }
    if (entry.Version != texture.Version()) {
        Upload(texture, entry);
    }
    return entry.Name;
}

void GlTextureCache::Upload(const Texture2D& texture, Entry& entry) {
    const GlFormat gl = ToGl(texture.Format());
    const bool mipmapped = texture.HasMipmaps();
    glBindTexture(GL_TEXTURE_2D, entry.Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool fresh = entry.Width != texture.Width() || entry.Height != texture.Height() ||
                       entry.Format != static_cast<int>(texture.Format()) || entry.Mipmapped != mipmapped;
    if (fresh) {
        glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, texture.Width(), texture.Height(), 0, gl.format,
                     GL_UNSIGNED_BYTE, texture.RawData().data());
        if (texture.Format() == TextureFormat::Alpha8) {
            // Alpha-only pixels read as white with that alpha, as on the CPU side.
            const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmapped ? 1000 : 0);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.Width(), texture.Height(), gl.format,
                        GL_UNSIGNED_BYTE, texture.RawData().data());
    }
    if (mipmapped && (fresh || texture.MipmapsRequested())) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(texture.GetFilterMode(), mipmapped));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    texture.GetFilterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = texture.GetWrapMode() == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (maxAnisotropy_ > 1.0f) {
        const float level = std::clamp(static_cast<float>(texture.GetAnisoLevel()), 1.0f, maxAnisotropy_);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
    }

    entry.Width = texture.Width();
    entry.Height = texture.Height();
    entry.Format = static_cast<int>(texture.Format());
    entry.Mipmapped = mipmapped;
    entry.Version = texture.Version();
    ++uploads_;
}

void GlTextureCache::Release(uint64_t instanceId) {
    const auto it = textures_.find(instanceId);
    if (it == textures_.end()) {
        return;
    }
    glDeleteTextures(1, &it->second.Name);
    textures_.erase(it);
}

}  // namespace platform
