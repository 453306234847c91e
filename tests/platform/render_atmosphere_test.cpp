/*
 * Checks how an Atmosphere pushes its public settings into the materials and shell mesh it holds,
 * and what a clone gets. Settings are assigned as plain fields and then applied by
 * ReapplyInnerMaterial, which, despite its name, is expected to update the shell's material and
 * mesh too. Cloning must copy the values but not share these resources.
 */
#include "platform/render/atmosphere.h"

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

TEST(Atmosphere, ReapplyWritesTheSettingsIntoBothMaterials) {
    platform::Engine engine;
    auto& atmosphere = engine.CreateObject("Planet").AddComponent<platform::Atmosphere>();
    EXPECT_EQ(atmosphere.ReapplyCount(), 0u);
    // Taken before the reapply, since the same shell is measured again afterwards.
    const float before = glm::length(atmosphere.ShellMesh()->Vertices().front());
    atmosphere.Height = 0.1f;
    atmosphere.GlowColor = platform::Color(1.0f, 0.5f, 0.25f, 1.0f);
    atmosphere.HazeBrightness = 0.3f;
    atmosphere.ShellBrightness = 2.0f;
    atmosphere.ReapplyInnerMaterial();
    EXPECT_EQ(atmosphere.ReapplyCount(), 1u);
    EXPECT_NEAR(before, 1.025f, 1e-5f);
    // The shell radius is the planet radius plus Height: 1 + 0.1 = 1.1. The earlier 1.025 comes
    // from the default settings.
    EXPECT_NEAR(glm::length(atmosphere.ShellMesh()->Vertices().front()), 1.1f, 1e-5f);
    for (const auto* m : {atmosphere.InnerMaterial().get(), atmosphere.ShellMaterial().get()}) {
        EXPECT_EQ(m->GetColor("_GlowColor"), atmosphere.GlowColor);
        EXPECT_FLOAT_EQ(m->GetFloat("_AtmosphereRadius"), 1.1f);
        EXPECT_FLOAT_EQ(m->GetFloat("_PlanetRadius"), 1.0f);
    }
    // Brightness is the one value that differs between the two materials, so it is checked outside
    // the shared loop.
    EXPECT_FLOAT_EQ(atmosphere.InnerMaterial()->GetFloat("_Brightness"), 0.3f);
    EXPECT_FLOAT_EQ(atmosphere.ShellMaterial()->GetFloat("_Brightness"), 2.0f);
    // The haze goes over opaque surfaces and before the transparent queue; the shell sorts with clouds.
    EXPECT_LT(atmosphere.InnerMaterial()->GetRenderQueue(), platform::RenderQueue::Transparent);
    EXPECT_GE(atmosphere.InnerMaterial()->GetRenderQueue(), 2500);
    EXPECT_EQ(atmosphere.ShellMaterial()->GetRenderQueue(), platform::RenderQueue::Transparent);
}

TEST(Atmosphere, ClonesGetTheirOwnMaterialsAndShell) {
    platform::Engine engine;
    platform::SceneObject& planet = engine.CreateObject("Planet");
    auto& atmosphere = planet.AddComponent<platform::Atmosphere>();
    atmosphere.Height = 0.05f;
    atmosphere.ReapplyInnerMaterial();
    platform::SceneObject& copy = engine.Instantiate(planet);
    auto* cloned = copy.GetComponent<platform::Atmosphere>();
    ASSERT_NE(cloned, nullptr);
    // Sharing a material or mesh would let a reapply on one planet change the look of the other.
    EXPECT_NE(cloned->InnerMaterial(), atmosphere.InnerMaterial());
    EXPECT_NE(cloned->ShellMesh(), atmosphere.ShellMesh());
    EXPECT_FLOAT_EQ(cloned->Height, 0.05f);
    EXPECT_EQ(cloned->ShellMesh()->VertexCount(), atmosphere.ShellMesh()->VertexCount());
    // An exact count works because no atmosphere from another live engine is expected in the
    // static registry.
    EXPECT_EQ(platform::Atmosphere::All().size(), 2u);
}

}  // namespace
