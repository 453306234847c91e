#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/render/registered.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Material;
class Mesh;
class MeshRenderer;

// The glow drawn around a planet: a thin air shell around a sphere of radius 1 in its object's space, lit
// from the side of the main light. It draws twice: a shell of radius 1 + Height seen from inside (the limb
// glow beyond the planet's edge), and a haze pass with its inner material over every renderer in
// InnerRenderers (the planet's surface towards the limb). The planet model keeps that list and asks for
// ReapplyInnerMaterial after changing it; so does anyone who changes the settings.
class Atmosphere : public Component, public Registered<Atmosphere> {
public:
    static constexpr const char* SHELL_SHADER = "atmosphere";
    static constexpr const char* INNER_SHADER = "atmosphere_inner";

    Atmosphere();
    Atmosphere(const Atmosphere& other);

    using Registered<Atmosphere>::All;

    // Shell thickness over the unit radius.
    float Height = 0.025f;
    Color GlowColor = Color(0.35f, 0.6f, 1.0f, 1.0f);
    // Brightness of the shell and of the haze over the surface.
    float ShellBrightness = 1.0f;
    float HazeBrightness = 0.6f;

    // The planet model adds and removes its surface renderers here. The renderer only compares these
    // pointers with live renderers, never follows them.
    std::vector<MeshRenderer*>& InnerRenderers() { return innerRenderers; }
    const std::vector<MeshRenderer*>& InnerRenderers() const { return innerRenderers; }

    // Writes the settings into both materials and rebuilds the shell when the height changed.
    void ReapplyInnerMaterial();
    // How often the inner material was re-applied.
    uint64_t ReapplyCount() const { return reapplyCount; }

    const std::shared_ptr<Material>& InnerMaterial() const { return innerMaterial; }
    const std::shared_ptr<Material>& ShellMaterial() const { return shellMaterial; }
    const std::shared_ptr<Mesh>& ShellMesh() const { return shellMesh; }

private:
    void Apply();

    std::vector<MeshRenderer*> innerRenderers;
    std::shared_ptr<Material> innerMaterial;
    std::shared_ptr<Material> shellMaterial;
    std::shared_ptr<Mesh> shellMesh;
    float shellHeight = -1.0f;
    uint64_t reapplyCount = 0;
};

}  // namespace platform
