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
    : innerMaterial_(std::make_shared<Material>(Shader::Register(INNER_SHADER))),
      shellMaterial_(std::make_shared<Material>(Shader::Register(SHELL_SHADER))),
      shellMesh_(std::make_shared<Mesh>("Atmosphere Shell")) {
    innerMaterial_->Name = "Atmosphere Inner";
    shellMaterial_->Name = "Atmosphere Shell";
    // The haze goes over the opaque surface before anything transparent; the shell sorts with the clouds.
    innerMaterial_->SetRenderQueue(RenderQueue::Transparent - 1);
    shellMaterial_->SetRenderQueue(RenderQueue::Transparent);
    Apply();
}

Atmosphere::Atmosphere(const Atmosphere& other)
    : Component(other),
      Registered(other),
      Height(other.Height),
      GlowColor(other.GlowColor),
      ShellBrightness(other.ShellBrightness),
      HazeBrightness(other.HazeBrightness),
      innerRenderers_(other.innerRenderers_),
      innerMaterial_(std::make_shared<Material>(*other.innerMaterial_)),
      shellMaterial_(std::make_shared<Material>(*other.shellMaterial_)),
      shellMesh_(std::make_shared<Mesh>(*other.shellMesh_)),
      shellHeight_(other.shellHeight_),
      reapplyCount_(other.reapplyCount_) {}

void Atmosphere::ReapplyInnerMaterial() {
    ++reapplyCount_;
    Apply();
}

void Atmosphere::Apply() {
    const float height = Height > 0.0f ? Height : 0.0f;
    if (height != shellHeight_) {
        BuildUvSphere(*shellMesh_, SHELL_SLICES, SHELL_STACKS, 1.0f + height);
        shellHeight_ = height;
    }
    for (Material* m : {innerMaterial_.get(), shellMaterial_.get()}) {
        m->SetColor("_GlowColor", GlowColor);
        m->SetFloat("_PlanetRadius", 1.0f);
        m->SetFloat("_AtmosphereRadius", 1.0f + height);
    }
    innerMaterial_->SetFloat("_Brightness", HazeBrightness);
    shellMaterial_->SetFloat("_Brightness", ShellBrightness);
}

}  // namespace platform
