#pragma once

#include "platform/render/line_geometry.h"
#include "platform/render/text_layouter.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class Atmosphere;
class Camera;
class Material;
class Mesh;
class MeshRenderer;
struct Viewport;

enum class DrawKind : uint8_t {
    Mesh,   // a mesh renderer with its first material
    Haze,   // an atmosphere's haze over one of its inner renderers
    Shell,  // an atmosphere's shell
    Line,   // a range of the line geometry, world space
    Text    // a range of the text geometry, in its object's space
};

struct DrawItem {
    int Queue = 0;
    // Squared distance from the eye to the centre of the world bounds.
    float Distance = 0.0f;
    DrawKind Kind = DrawKind::Mesh;
    // A transform that turns triangles inside out (negative determinant).
    bool Mirrored = false;
    // Collection order, the last key of every sort so that equal items keep a fixed order.
    uint32_t Order = 0;
    platform::Material* Material = nullptr;
    const platform::Mesh* Mesh = nullptr;
    const glm::mat4* ObjectToWorld = nullptr;
    // A mesh: the atmosphere's inner material whose haze goes over it. A haze: the material of the mesh it
    // goes over. The haze is drawn in the mesh's own pass when that mesh's shader can take it.
    platform::Material* Paired = nullptr;
    // Index range in the line or text geometry.
    uint32_t First = 0;
    uint32_t Count = 0;
};

// What one camera draws this frame, in drawing order: renderers whose object is active in the hierarchy,
// whose layer the camera's culling mask holds and whose bounds touch the view, opaque ones (queue below
// 2500) by queue, the surfaces under an atmosphere first, and then grouped by material, transparent ones by
// queue and then back to front; lines and 3D text (with their CPU geometry; text outside the view left out)
// and atmospheres among them. Main thread only; steady-state frames allocate nothing.
class RenderList {
public:
    static constexpr int TRANSPARENT_QUEUE = 2500;

    // `lineMaterial` and `textMaterial` stand in for lines without a material and for all text; `text`
    // lays the 3D text out in glyphs of the texture `textMaterial` draws with, and without it no text is
    // collected. The viewport gives the aspect of a camera that sets none and the
    // pixels that cap a line's width.
    void Collect(const Camera& camera, const Viewport& viewport, Material* lineMaterial,
                 Material* textMaterial, TextLayouter* text);
    // As above with the view and projection given: a volume that holds both eyes of a stereo pair, so that
    // one list serves both. `viewer` is where distances and line widths are measured from;
    // `pixelsPerUnit` the pixels one world unit covers at distance 1 in the eyes' viewports.
    void Collect(const Camera& camera, const glm::mat4& cullView, const glm::mat4& cullProjection,
                 const glm::vec3& viewer, float pixelsPerUnit, Material* lineMaterial, Material* textMaterial,
                 TextLayouter* text);

    const std::vector<DrawItem>& Items() const { return items; }
    const glm::mat4& View() const { return view; }
    const glm::mat4& Projection() const { return projection; }
    const glm::mat4& ViewProjection() const { return viewProjection; }
    const glm::vec3& Eye() const { return eye; }

    const std::vector<ColorVertex>& LineVertices() const { return lineVertices; }
    const std::vector<uint32_t>& LineIndices() const { return lineIndices; }
    const std::vector<ColorVertex>& TextVertices() const { return textVertices; }
    const std::vector<uint32_t>& TextIndices() const { return textIndices; }

    // Whether a sphere (world centre and radius) touches the view volume of `viewProjection`.
    static bool SphereVisible(const glm::mat4& viewProjection, const glm::vec3& center, float radius);
    // Whether every ray through the view volume of `viewProjection` meets the sphere of `radius` around the
    // origin of `objectToWorld`'s space between the near and the far plane: the sphere fills the picture.
    static bool SphereFillsView(const glm::mat4& viewProjection, const glm::mat4& objectToWorld,
                                float radius);

private:
    void AddMesh(DrawKind kind, Material* material, const Mesh& mesh, const glm::mat4& objectToWorld);
    void CollectLines(uint32_t mask, Material* lineMaterial);
    void CollectText(uint32_t mask, Material* textMaterial, TextLayouter& layouter);
    void Sort();
    // Lines next to each other in the drawing order with one material and adjoining ranges become one
    // item: the same triangles in the same order, one draw call instead of many.
    void MergeLineRuns();

    std::vector<DrawItem> items;
    std::vector<std::pair<const MeshRenderer*, Atmosphere*>> hazeTargets;
    std::vector<glm::vec3> points;
    std::vector<GlyphQuad> quads;
    std::vector<ColorVertex> lineVertices;
    std::vector<uint32_t> lineIndices;
    std::vector<ColorVertex> textVertices;
    std::vector<uint32_t> textIndices;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f};
    LineView lineView;
};

}  // namespace platform
