/*
 * Checks the render components' shared behaviour: each type keeps a static registry that
 * components join on creation or cloning and leave on destruction. Clones share mesh and material
 * pointers but carry their own copy of the settings. Version counters on lines and text must move
 * when a value changes and stay put when the same value is written again. The typed suite at the
 * end runs one registry test over six component types.
 */
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/atmosphere.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace platform;

namespace {

template <class T>
bool InRegistry(const T* item) {
    // Compares addresses, so a copy with equal settings does not count as the same item.
    const auto& all = T::All();
    return std::find(all.begin(), all.end(), item) != all.end();
}

}  // namespace

TEST(RenderComponents, ClonesShareMeshAndMaterialsAndJoinTheRegistry) {
    Engine engine;
    SceneObject& original = engine.CreateObject("Sector");
    auto mesh = std::make_shared<Mesh>("M2MeshS0L0X0Y0");
    auto material = std::make_shared<Material>(nullptr);
    original.AddComponent<MeshFilter>().SetSharedMesh(mesh);
    MeshRenderer& renderer = original.AddComponent<MeshRenderer>();
    renderer.SetSharedMaterial(material);
    renderer.SetShadowCasting(ShadowCasting::On);
    renderer.SetReceiveShadows(false);
    renderer.SetUseReflectionProbes(false);
    // The renderer has to find the MeshFilter added to the same object.
    EXPECT_EQ(renderer.Filter()->SharedMesh(), mesh);

    SceneObject& clone = engine.Instantiate(original);
    auto* copy = clone.GetComponent<MeshRenderer>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &renderer);
    EXPECT_TRUE(InRegistry(copy));
    EXPECT_TRUE(InRegistry(&renderer));
    // Pointer equality: the clone refers to the same material rather than a duplicate, and the
    // same holds for the mesh below.
    EXPECT_EQ(copy->SharedMaterial(), material);
    EXPECT_FALSE(copy->ReceiveShadows());
    EXPECT_FALSE(copy->UseReflectionProbes());
    EXPECT_EQ(copy->Filter()->SharedMesh(), mesh);
}

TEST(RenderComponents, DestroyedRenderersLeaveTheRegistry) {
    // Counts are taken relative to this value, so components already registered do not matter.
    const size_t before = MeshRenderer::All().size();
    {
        Engine engine;
        engine.CreateObject("a").AddComponent<MeshRenderer>();
        engine.CreateObject("b").AddComponent<LineRenderer>();
        // The count rises by one, not two: a LineRenderer keeps to its own registry.
        EXPECT_EQ(MeshRenderer::All().size(), before + 1);
    }
    // Leaving the scope destroyed the engine, and its components must have left with it.
    EXPECT_EQ(MeshRenderer::All().size(), before);
    EXPECT_TRUE(LineRenderer::All().empty());
}

TEST(RenderComponents, LineVersionMovesOnlyWhenAValueChanges) {
    Engine engine;
    LineRenderer& line = engine.CreateObject("Marker").AddComponent<LineRenderer>();
    EXPECT_EQ(line.PositionCount(), 2);
    EXPECT_TRUE(line.UseWorldSpace());
    uint64_t v = line.Version();
    // Reports whether the version moved since the last call and takes the new value as the next
    // baseline, so each frame is judged on its own.
    const auto changed = [&] {
        const bool moved = line.Version() != v;
        v = line.Version();
        return moved;
    };
    // The per-frame marker update writes the same values again and again.
    for (int frame = 0; frame < 2; ++frame) {
        line.SetStartColor(Color::Black());
        line.SetEndColor(Color::Blue());
        line.SetStartWidth(0.0f);
        line.SetEndWidth(0.1f);
        line.SetPosition(0, glm::vec3(0.0f));
        line.SetPosition(1, glm::vec3(0.0f, 1.5f, 0.0f));
        // Frame 0 changes values from their defaults and must move the version; frame 1 repeats
        // them and must not.
        EXPECT_EQ(changed(), frame == 0) << "frame " << frame;
    }
    EXPECT_EQ(line.GetPosition(1), glm::vec3(0.0f, 1.5f, 0.0f));
    // A new line has two positions, so index 2 is one past the end; it must throw rather than grow
    // the line.
    EXPECT_THROW(line.SetPosition(2, glm::vec3(1.0f)), std::out_of_range);
}

TEST(RenderComponents, TextMeshCopyKeepsItsLook) {
    Engine engine;
    SceneObject& label = engine.CreateObject("TextTemplate");
    TextMesh& text = label.AddComponent<TextMesh>();
    text.SetCharacterSize(0.05f);
    text.SetFontSize(60);
    text.SetAnchor(TextAnchor::MiddleCenter);
    // The two escaped bytes form one UTF-8 character. The second escape ends at r because r is not
    // a hex digit; a letter from a to f there would be read as part of it.
    text.SetText("Z\xC3\xBCrich");
    TextMesh* copy = engine.Instantiate(label).GetComponent<TextMesh>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text(), "Z\xC3\xBCrich");
    EXPECT_EQ(copy->Anchor(), TextAnchor::MiddleCenter);
    // Line height is character size times font size divided by 10, here 0.05 * 60 / 10 = 0.3.
    EXPECT_FLOAT_EQ(copy->LineHeight(), 0.05f * 60.0f / 10.0f);
    const uint64_t v = copy->Version();
    // Writing the text it already has must not count as a change.
    copy->SetText("Z\xC3\xBCrich");
    EXPECT_EQ(copy->Version(), v);
    EXPECT_EQ(text.Text(), copy->Text());
}

TEST(RenderComponents, LightsAreRegisteredWithTheirSettings) {
    Engine engine;
    Light& sun = engine.CreateObject("Sun").AddComponent<Light>();
    sun.SetType(LightType::Directional);
    sun.SetIntensity(1.2f);
    sun.SetColor(Color(1.0f, 0.9f, 0.8f, 1.0f));
    EXPECT_TRUE(InRegistry(&sun));
    EXPECT_TRUE(sun.IsActiveAndEnabled());
    // Disabling the component alone is enough, though its object stays active.
    sun.SetEnabled(false);
    EXPECT_FALSE(sun.IsActiveAndEnabled());
    EXPECT_EQ(sun.Type(), LightType::Directional);
}

// The fixture is empty; it exists to carry the type parameter.
template <class T>
class RegisteredComponent : public ::testing::Test {};
using RegisteredTypes = ::testing::Types<Camera, Light, MeshRenderer, LineRenderer, TextMesh, Atmosphere>;
TYPED_TEST_SUITE(RegisteredComponent, RegisteredTypes);

// A copy joins the registry after its original, whatever the type's own copy does, and leaves it when
// destroyed while the original stays.
TYPED_TEST(RegisteredComponent, CopiesJoinInCreationOrderAndLeaveWhenDestroyed) {
    Engine engine;
    const size_t before = TypeParam::All().size();
    SceneObject& original = engine.CreateObject("original");
    TypeParam& component = original.AddComponent<TypeParam>();
    SceneObject& clone = engine.Instantiate(original);
    TypeParam* copy = clone.GetComponent<TypeParam>();
    ASSERT_NE(copy, nullptr);
    // Copying the registry gives plain indexing for the order checks. The size check that follows
    // is fatal because the indexes depend on it.
    const std::vector<TypeParam*> all(TypeParam::All().begin(), TypeParam::All().end());
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before], &component);
    EXPECT_EQ(all[before + 1], copy);
    engine.Destroy(&clone);
    // One frame runs before the registry is checked, so the test does not require Destroy to
    // remove the component at once.
    engine.RunFrame();
    ASSERT_EQ(TypeParam::All().size(), before + 1);
    // Whatever remains in the slot must be the original, showing that the right entry was removed.
    EXPECT_EQ(TypeParam::All()[before], &component);
}
