#pragma once

#include "platform/gl/gl_stream_buffer.h"

#include <memory>

namespace platform {

class Material;
class RenderList;

// The lines of one camera's render list on the GPU, and the material of lines that name none.
class GlLineBatch {
public:
    GlLineBatch();
    ~GlLineBatch();

    Material* DefaultMaterial() const { return material.get(); }
    void Upload(const RenderList& list);
    unsigned VertexArray() const { return stream.VertexArray(); }

private:
    std::shared_ptr<Material> material;
    GlStreamBuffer stream;
};

}  // namespace platform
