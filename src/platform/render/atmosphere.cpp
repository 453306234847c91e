/*
 * Keeps two materials and a sphere mesh in step with the public settings. The settings are plain
 * fields, so a change reaches the materials only when Apply runs, through the constructor or
 * ReapplyInnerMaterial. Apply rebuilds the mesh only when the height differs from the one last
 * built.
 */
#include "platform/render/atmosphere.h"

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/shader.h"
#include "platform/render/sphere_mesh.h"

namespace platform {

namespace {

constexpr int SHELL_SLICES = 96;
constexpr int SHELL_STACKS = 48;

}  // namespace

Atmosphere::Atmosphere()
    : innerMaterial(std::make_shared<Material>(Shader::Register(INNER_SHADER))),
      shellMaterial(std::make_shared<Material>(Shader::Register(SHELL_SHADER))),
      shellMesh(std::make_shared<Mesh>("Atmosphere Shell")) {
    innerMaterial->Name = "Atmosphere Inner";
    shellMaterial->Name = "Atmosphere Shell";
    // The haze goes over the opaque surface before anything transparent; the shell sorts with the clouds.
    innerMaterial->SetRenderQueue(RenderQueue::Transparent - 1);
    shellMaterial->SetRenderQueue(RenderQueue::Transparent);
    // shellHeight starts at -1, which no clamped height equals, so this first call builds the
    // mesh.
    Apply();
}

// The copy gets its own materials and mesh because Apply writes into them; sharing would let one
// atmosphere restyle the other. shellHeight is copied along with the mesh it describes, so an
// unchanged height causes no rebuild.
Atmosphere::Atmosphere(const Atmosphere& other)
    : Component(other),
      Registered(other),
      Height(other.Height),
      GlowColor(other.GlowColor),
      ShellBrightness(other.ShellBrightness),
      HazeBrightness(other.HazeBrightness),
      innerRenderers(other.innerRenderers),
      innerMaterial(std::make_shared<Material>(*other.innerMaterial)),
      shellMaterial(std::make_shared<Material>(*other.shellMaterial)),
      shellMesh(std::make_shared<Mesh>(*other.shellMesh)),
      shellHeight(other.shellHeight),
      reapplyCount(other.reapplyCount) {}

void Atmosphere::ReapplyInnerMaterial() {
    ++reapplyCount;
    Apply();
}

void Atmosphere::Apply() {
    // Negative and NaN heights both fail the comparison and become 0.
    const float height = Height > 0.0f ? Height : 0.0f;
    if (height != shellHeight) {
        BuildUvSphere(*shellMesh, SHELL_SLICES, SHELL_STACKS, 1.0f + height);
        shellHeight = height;
    }
    for (Material* m : {innerMaterial.get(), shellMaterial.get()}) {
        m->SetColor("_GlowColor", GlowColor);
        m->SetFloat("_PlanetRadius", 1.0f);
        m->SetFloat("_AtmosphereRadius", 1.0f + height);
    }
    innerMaterial->SetFloat("_Brightness", HazeBrightness);
    shellMaterial->SetFloat("_Brightness", ShellBrightness);
}

}  // namespace platform
