#pragma once

#include "platform/gl/gl_stream_buffer.h"

namespace platform {

class RenderList;

// The 3D text of one camera's render list on the GPU: the glyph quads, cut from the scene font's atlas.
class GlTextBatch {
public:
    void Upload(const RenderList& list);
    unsigned VertexArray() const { return stream.VertexArray(); }

private:
    GlStreamBuffer stream;
};

}  // namespace platform
