#pragma once

#include "platform/gl/gl_line_batch.h"
#include "platform/gl/gl_material_binder.h"
#include "platform/gl/gl_text_batch.h"
#include "platform/render/render_list.h"
#include "platform/text/scene_font.h"

#include <cstdint>

namespace platform {

class Camera;
class GlMeshCache;
struct Viewport;

struct GlFrameStats {
    int Cameras = 0;
    int DrawCalls = 0;
    int64_t Triangles = 0;
};

// One camera's scene into the bound target and viewport: collects the camera's render list (meshes,
// atmospheres, lines and 3D text, projected with the viewport's aspect unless the camera sets one) and draws
// it in list order, so transparent lines and text interleave back to front with transparent meshes.
class GlScenePass {
public:
    GlScenePass(GlMeshCache& meshCache, GlMaterialBinder& materials);

    // `view` comes with the light and time; the camera's matrices are filled in.
    void Render(const Camera& camera, const Viewport& viewport, GlViewUniforms& view, GlFrameStats& stats);
    // The two halves of Render for a list drawn more than once (both eyes): Collect culls with the given
    // volume and uploads the lines and text; Draw draws the list with one eye's matrix.
    void Collect(const Camera& camera, const glm::mat4& view, const glm::mat4& projection,
                 const glm::vec3& eye, float pixelsPerUnit);
    void Draw(const glm::mat4& viewProjection, const glm::vec3& eye, GlViewUniforms& view,
              GlFrameStats& stats);

    const RenderList& List() const { return list; }
    SceneFont& Font() { return font; }
    const SceneFont& Font() const { return font; }

private:
    void DrawOne(const DrawItem& item, const GlViewUniforms& view, GlFrameStats& stats);

    GlMeshCache& meshes;
    GlMaterialBinder& binder;
    GlLineBatch lines;
    SceneFont font;
    GlTextBatch text;
    RenderList list;
    bool surfaceOffset = false;
};

}  // namespace platform
