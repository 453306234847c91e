/*
 * Checks how a cloud layer drives the cloud materials, cloud objects and lookup textures of a
 * planet's sectors. The fixture builds six render objects by hand, through the shared object
 * cache, around a model kept inactive, so the tests hand it its root sectors themselves. They then
 * run an engine frame, call the layer's update methods or send camera notifications, and read the
 * outcome back from the layer and the objects. Sector-wide updates need the roots first, and the
 * cache is reset on both sides of each test because it outlives the fixture.
 */
#include "engine/cloudsphere_variant.h"

#include "data/m2_texture_source.h"
#include "data/m2_textures.h"
#include "engine/m2_mesh_source.h"
#include "engine/m2_model.h"
#include "engine/m2_object.h"
#include "engine/m2_object_cache.h"
#include "engine/m2_sector.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/math/rotation.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/shader.h"
#include "platform/render/texture2d.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace planet {
namespace {

// The tests judge materials by their stored properties and keywords, so a name and a property list
// are all that is registered. Alloc calls this for each object, with the same name every time.
platform::Shader* SurfaceShader() {
    return platform::Shader::Register("test/cloud-layer-surface", {"_MainTex", "_Color"});
}
platform::Shader* CloudShader() {
    return platform::Shader::Register(
        "test/cloud-layer-clouds",
        {"_MainTex", "_NoiseMap", "_NoisePower", "_RimLut", "_LightingLut", "_FadeRadius", "_FadeScale",
         "_Color", "_Light1Direction", "_Light1Position", "_Light1Color", "_Light2Direction",
         "_Light2Position", "_Light2Color"});
}

// Directional lights are expected at coordinates near 10000, where neighbouring float values lie
// about 0.001 apart, so a finer tolerance would ask for more than a float holds there.
void ExpectVec4(const glm::vec4& actual, const glm::vec4& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
    EXPECT_NEAR(actual.w, expected.w, 1e-3f);
}

void ExpectColor(const platform::Color& actual, const platform::Color& expected) {
    // The lookup textures hold bytes.
    const float tolerance = 0.5f / 255.0f + 1e-4f;
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// A planet model (never run) whose root 0 is split into four leaves and whose root 3 is a leaf; every
// sector has a render object; the cloud layer sits on its own object.
class CloudsphereTest : public ::testing::Test {
protected:
    CloudsphereTest() {
        // The cache is static, so objects left from an earlier test would otherwise still be in
        // it.
        M2ObjectCache::Reset();
        // Done before the model is added, so that the component never starts on an active object
        // and does not replace the roots the tests give it.
        modelObject.SetActive(false);
        model = &modelObject.AddComponent<M2Model>();
        modelObject.Transform().SetPosition(CENTER);
        clouds = &layerObject.AddComponent<CloudsphereVariant>();
        clouds->model = model;

        root.sectorObject = Alloc(0, 0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            // i % 2 is x and i / 2 is y, so the children run (0,0), (1,0), (0,1), (1,1).
            children[static_cast<size_t>(i)].sectorObject = Alloc(0, 1, i % 2, i / 2);
        }
        root.children[0] = &children[0];
        root.children[1] = &children[1];
        root.children[2] = &children[2];
        root.children[3] = &children[3];
        other.sectorObject = Alloc(3, 0, 0, 0);
        // Index 0 is the split root, 1 to 4 are its children and 5 is the leaf root. Tests go
        // through this list to show that split sectors and leaves are treated alike.
        objects = {root.sectorObject,        children[0].sectorObject, children[1].sectorObject,
                   children[2].sectorObject, children[3].sectorObject, other.sectorObject};
    }
    ~CloudsphereTest() override {
        // The model holds bare pointers to sectors that are members of this fixture. Members are
        // destroyed in reverse order, so the sectors go before the engine and its model; dropping
        // the roots here leaves no dangling pointers in between.
        model->rootSectors.reset();
        M2ObjectCache::Reset();
    }

    // Sides 1, 2, 4 and 5 stay null, so the layer also has to pass over roots that do not exist.
    void GiveRoots() {
        model->rootSectors.emplace();
        model->rootSectors->fill(nullptr);
        (*model->rootSectors)[0] = &root;
        (*model->rootSectors)[3] = &other;
    }

    // Prepares the texture set of the side and passes its address on, which is why the sets are
    // fixture members and not locals. The layer goes in among the sources, so an object made here
    // can take the layer's current settings.
    M2Object* Alloc(int side, int lod, int x, int y) {
        rootSets[static_cast<size_t>(side)].key.side = side;
        rootSets[static_cast<size_t>(side)].textureSource = &textureSource;
        return M2ObjectCache::AllocSectorObject(
            SectorKey{side, lod, x, y},
            M2SectorSources{&meshSource, &textureSource, SurfaceShader(), CloudShader(), clouds}, nullptr,
            &rootSets[static_cast<size_t>(side)]);
    }

    platform::Light& AddLight(const char* name, platform::LightType type, const glm::vec3& position,
                              const glm::quat& rotation, const platform::Color& color, float intensity) {
        platform::SceneObject& o = engine.CreateObject(name);
        o.Transform().SetPositionAndRotation(position, rotation);
        auto& light = o.AddComponent<platform::Light>();
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        return light;
    }

    // Away from the origin, so that mixing up world positions with positions relative to the
    // planet changes the results.
    static constexpr glm::vec3 CENTER{1.0f, 2.0f, 3.0f};

    // Must stay declared before the two scene objects below, whose initialisers call it; it is
    // also destroyed after them.
    platform::Engine engine;
    M2MeshSource meshSource;
    M2TextureSource textureSource;
    std::array<M2Textures, 6> rootSets;
    platform::SceneObject& modelObject = engine.CreateObject("Model2_Earth");
    platform::SceneObject& layerObject = engine.CreateObject("Cloudsphere");
    M2Model* model = nullptr;
    CloudsphereVariant* clouds = nullptr;
    M2Sector root;
    std::array<M2Sector, 4> children;
    M2Sector other;
    std::vector<M2Object*> objects;
};

// One list of lights and the ones that should win: at most two entries in `expected`, the first
// for slot 1 and the second for slot 2.
struct LightCase {
    const char* label;
    std::vector<int> listed;    // indices into the fixture's lights; -1 an empty entry
    std::vector<int> expected;  // the lights that take slots 1 and 2
};

// One set of lights serves all the cases; each case resets the materials, fills the layer's list,
// runs a frame and compares every cloud material with the lights expected in its slots.
TEST_F(CloudsphereTest, LightSlotsAndKeywordsFollowTheQualifyingLightsInListOrder) {
    GiveRoots();
    // 0: directional along +z; 1: point above the centre; 2: directional along +x; 3: disabled; 4: no
    // intensity; 5: on a hidden object.
    std::vector<platform::Light*> lights = {
        &AddLight("sun", platform::LightType::Directional, {0, 0, 0}, glm::quat(1, 0, 0, 0),
                  {1, 0.5f, 0.25f, 1}, 2.0f),
        &AddLight("lamp", platform::LightType::Point, CENTER + glm::vec3(0, 5, 0), glm::quat(1, 0, 0, 0),
                  platform::Color::White(), 1.0f),
        &AddLight("side", platform::LightType::Directional, {0, 0, 0}, platform::AngleAxis(90, {0, 1, 0}),
                  {0, 1, 0, 1}, 0.5f),
        &AddLight("off", platform::LightType::Point, {0, 0, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1, 1}, 1.0f),
        &AddLight("dark", platform::LightType::Point, {0, 0, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1, 1}, 0.0f),
        &AddLight("hidden", platform::LightType::Point, {0, 0, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1, 1}, 1.0f),
    };
    lights[3]->SetEnabled(false);
    lights[5]->Owner().SetActive(false);
    // Directions point towards the light. The sun shines along +z and so gives -z, the lamp five
    // units above the centre gives +y, and the side light, turned 90 degrees about y to shine
    // along +x, gives -x.
    const glm::vec4 expectedDirection[] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    // A directional light has no place of its own, so it is put 10000 units from the planet's
    // centre against its direction: the sun lands at (1, 2, 3 - 10000) = (1, 2, -9997). A point
    // light keeps its position.
    const glm::vec4 expectedPosition[] = {{CENTER + glm::vec3(0, 0, -10000), 1},
                                          {CENTER + glm::vec3(0, 5, 0), 1},
                                          {CENTER + glm::vec3(-10000, 0, 0), 1}};
    // Colour times intensity with alpha left alone: the sun's (1, 0.5, 0.25) at 2.0 gives (2, 1,
    // 0.5), the side light's green at 0.5 gives (0, 0.5, 0), and both keep alpha 1.
    const glm::vec4 expectedColor[] = {{2, 1, 0.5f, 1}, {1, 1, 1, 1}, {0, 0.5f, 0, 1}};
    const glm::vec4 untouched{9, 9, 9, 0};

    // Lights that do not qualify leave no gap: with {3, 1, 2} the disabled light is skipped and 1
    // and 2 take the slots. With three good lights the third is dropped.
    const LightCase cases[] = {
        {"no lights", {}, {}},
        {"none qualifies", {3, 4, 5, -1}, {}},
        {"one", {0}, {0}},
        {"disabled first", {3, 1, 2}, {1, 2}},
        {"three", {0, 1, 2}, {0, 1}},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Sets a known earlier state, LIGHT_1 on and marked directions, so that both a change and
        // the lack of one can be seen.
        for (M2Object* obj : objects) {
            platform::Material& m = *obj->cmaterial;
            m.DisableKeyword("LIGHT_0");
            m.EnableKeyword("LIGHT_1");
            m.DisableKeyword("LIGHT_2");
            m.SetVector("_Light1Direction", untouched);
            m.SetVector("_Light2Direction", untouched);
        }
        clouds->Lights.clear();
        for (int i : c.listed) {
            clouds->Lights.emplace_back(i < 0 ? nullptr : lights[static_cast<size_t>(i)]);
        }
        engine.RunFrame();

        const size_t slots = c.expected.size();
        EXPECT_EQ(clouds->lightDirections.size(), slots);
        for (M2Object* obj : objects) {
            const platform::Material& m = *obj->cmaterial;
            // With no qualifying light the materials are left as they were: the LIGHT_1 set above
            // stays on and LIGHT_0 is not switched in.
            if (slots == 0) {
                EXPECT_TRUE(m.IsKeywordEnabled("LIGHT_1"));
                EXPECT_EQ(m.GetVector("_Light1Direction"), untouched);
                continue;
            }
            // Exactly one keyword is on, the one for the number of slots in use, so the old one
            // has to be switched off as the new one comes on.
            for (size_t n = 0; n <= 2; ++n) {
                EXPECT_EQ(m.IsKeywordEnabled("LIGHT_" + std::to_string(n)), n == slots) << n;
            }
            for (size_t s = 0; s < 2; ++s) {
                const std::string prefix = "_Light" + std::to_string(s + 1);
                // A slot without a light keeps its old values; the keyword, not cleared vectors,
                // says how many slots count.
                if (s >= slots) {
                    EXPECT_EQ(m.GetVector(prefix + "Direction"), untouched);
                    continue;
                }
                const auto light = static_cast<size_t>(c.expected[s]);
                ExpectVec4(m.GetVector(prefix + "Direction"), expectedDirection[light]);
                ExpectVec4(m.GetVector(prefix + "Position"), expectedPosition[light]);
                ExpectVec4(m.GetVector(prefix + "Color"), expectedColor[light]);
            }
        }
    }
}

// The same kind of light takes a slot in the test above, so the missing roots alone are what stops
// the update here.
TEST_F(CloudsphereTest, NoLightUpdateWithoutRoots) {
    clouds->Lights = {&AddLight("sun", platform::LightType::Directional, {0, 0, 0}, glm::quat(1, 0, 0, 0),
                                platform::Color::White(), 1.0f)};
    engine.RunFrame();
    EXPECT_TRUE(clouds->lightDirections.empty());
    EXPECT_FALSE(objects[0]->cmaterial->IsKeywordEnabled("LIGHT_1"));
}

TEST_F(CloudsphereTest, CloudMaterialsGetFadeQueueColourAndLookupTextures) {
    GiveRoots();
    // A frame first, so that the lookup textures exist and the comparisons below are not between
    // empty pointers.
    engine.RunFrame();
    struct FadeCase {
        bool fadeNear;
        float inner, outer;
        float scale;
    };
    // The scale is 1 / (outer - inner): 1 / (0.5 - 0.25) = 4. Equal radii give 0 instead of a
    // division by zero. In the last row fading is off, so its -1 is not compared with anything.
    const FadeCase fades[] = {
        {true, 0.25f, 0.5f, 4.0f}, {true, 0.3f, 0.3f, 0.0f}, {false, 0.25f, 0.5f, -1.0f}};
    for (const FadeCase& f : fades) {
        clouds->FadeNear = f.fadeNear;
        clouds->FadeInnerRadius = f.inner;
        clouds->FadeOuterRadius = f.outer;
        clouds->RenderQueue = CloudRenderQueue::Geometry;
        clouds->RenderQueueOffset = 5;
        clouds->Color = platform::Color(0.5f, 0.4f, 0.2f, 0.6f);
        clouds->Brightness = 2.0f;
        // The settings are plain fields, and assigning them changes no material by itself; this
        // call carries them over.
        clouds->UpdateMaterials();
        for (M2Object* obj : objects) {
            const platform::Material& m = *obj->cmaterial;
            EXPECT_EQ(m.IsKeywordEnabled("TRELM_A"), f.fadeNear);
            if (f.fadeNear) {
                EXPECT_FLOAT_EQ(m.GetFloat("_FadeRadius"), f.inner);
                EXPECT_FLOAT_EQ(m.GetFloat("_FadeScale"), f.scale);
            }
            // The Geometry queue's 2000 plus the offset 5.
            EXPECT_EQ(m.GetRenderQueue(), 2005);
            // Brightness multiplies the colour but not alpha: (0.5, 0.4, 0.2) times 2 is (1, 0.8,
            // 0.4), and 0.6 stays.
            ExpectVec4(m.GetColor("_Color").ToVec4(), {1.0f, 0.8f, 0.4f, 0.6f});
            EXPECT_EQ(m.GetTexture("_RimLut"), clouds->RimLut);
            EXPECT_EQ(m.GetTexture("_LightingLut"), clouds->LightingLut);
            // The surface material is not the cloud layer's.
            EXPECT_NE(obj->material->GetRenderQueue(), 2005);
        }
    }
}

TEST_F(CloudsphereTest, CloudObjectsScaledToTheShellRadius) {
    GiveRoots();
    // The scale is the shell radius over the mesh radius, 1.5 / 0.5 = 3.
    clouds->Radius = 1.5f;
    clouds->MeshRadius = 0.5f;
    clouds->UpdateModels();
    EXPECT_FLOAT_EQ(clouds->lastScale, 3.0f);
    for (M2Object* obj : objects) {
        EXPECT_EQ(obj->gameObjectCld->Transform().LocalScale(), glm::vec3(3.0f));
    }
    // A render object made later takes the scale when its meshes are put on.
    M2Object* late = Alloc(3, 1, 1, 1);
    EXPECT_EQ(late->gameObjectCld->Transform().LocalScale(), glm::vec3(3.0f));

    // A mesh radius of zero has no usable ratio, so the scale becomes zero instead of infinite.
    clouds->MeshRadius = 0.0f;
    clouds->UpdateModels();
    EXPECT_EQ(clouds->lastScaleV, glm::vec3(0.0f));
    for (M2Object* obj : objects) {
        EXPECT_EQ(obj->gameObjectCld->Transform().LocalScale(), glm::vec3(0.0f));
    }
}

TEST_F(CloudsphereTest, CameraOffsetShiftsCloudsAwayFromEachCameraAndBack) {
    GiveRoots();
    // Moves one child's clouds off the others' place. It must still shift by the same vector,
    // which shows that the direction is taken from the planet's centre and not from each object.
    objects[2]->gameObjectCld->Transform().SetPosition({4.0f, 0.0f, 0.0f});
    std::vector<glm::vec3> rest;
    for (M2Object* obj : objects) {
        rest.push_back(obj->gameObjectCld->Transform().Position());
    }
    auto& camA = engine.CreateObject("camA").AddComponent<platform::Camera>();
    // The camera is at (1, 2, -5), so the way from it to the centre is +z, and an offset of 0.5
    // gives (0, 0, 0.5).
    camA.Transform().SetPosition(CENTER - glm::vec3(0, 0, 8));  // pushes along +z
    auto& camB = engine.CreateObject("camB").AddComponent<platform::Camera>();
    camB.Transform().SetPosition(CENTER + glm::vec3(8, 0, 0));  // pushes along -x
    // Compares with the positions saved before any notification, so an error left over from an
    // earlier step is not hidden.
    auto expectShift = [&](const glm::vec3& shift) {
        for (size_t i = 0; i < objects.size(); ++i) {
            const glm::vec3 p = objects[i]->gameObjectCld->Transform().Position();
            EXPECT_NEAR(glm::length(p - (rest[i] + shift)), 0.0f, 1e-5f) << i;
        }
    };

    clouds->CameraOffset = 0.5f;
    // The notifications are sent by hand, with no frame run, so the positions can be read between
    // the shift and the restore.
    engine.NotifyPreCull(camA);
    expectShift({0, 0, 0.5f});
    engine.NotifyPostRender(camA);
    expectShift({0, 0, 0});
    // The restore also clears the mark that a position is saved; otherwise the next camera's
    // pre-cull would not save afresh.
    EXPECT_FALSE(objects[0]->tempCldSet);
    engine.NotifyPreCull(camB);
    expectShift({-0.5f, 0, 0});
    engine.NotifyPostRender(camB);
    expectShift({0, 0, 0});

    // A second pre-cull adds again; the restore puts back the first saved position.
    engine.NotifyPreCull(camA);
    // The shifts add up to 2 x 0.5 = 1.0, yet one post-render is enough to undo both.
    engine.NotifyPreCull(camA);
    expectShift({0, 0, 1.0f});
    engine.NotifyPostRender(camA);
    expectShift({0, 0, 0});

    // A disabled layer hears no camera.
    clouds->SetEnabled(false);
    engine.NotifyPreCull(camA);
    expectShift({0, 0, 0});
    clouds->SetEnabled(true);

    clouds->CameraOffset = 0.0f;
    // With a zero offset nothing is moved or marked as saved, so the post-render below has nothing
    // to restore and must leave the objects where they are.
    engine.NotifyPreCull(camA);
    expectShift({0, 0, 0});
    for (M2Object* obj : objects) {
        EXPECT_FALSE(obj->tempCldSet);
    }
    engine.NotifyPostRender(camA);
    expectShift({0, 0, 0});
}

TEST_F(CloudsphereTest, LookupTexturesFromTheGradients) {
    engine.RunFrame();
    struct Lut {
        // Holds a reference to the layer's own pointer, so the table adds no owner to the texture.
        const std::shared_ptr<platform::Texture2D>& texture;
        const char* name;
    };
    for (const Lut& lut : {Lut{clouds->RimLut, "Rim LUT"}, Lut{clouds->LightingLut, "Lighting LUT"}}) {
        SCOPED_TRACE(lut.name);
        ASSERT_NE(lut.texture, nullptr);
        EXPECT_EQ(lut.texture->Name, lut.name);
        EXPECT_EQ(lut.texture->Width(), 1);
        EXPECT_EQ(lut.texture->Height(), 64);
        EXPECT_EQ(lut.texture->Format(), platform::TextureFormat::ARGB32);
        EXPECT_FALSE(lut.texture->HasMipmaps());
        EXPECT_FALSE(lut.texture->IsLinear());
        EXPECT_EQ(lut.texture->GetWrapMode(), platform::TextureWrapMode::Clamp);
    }
    // Rim: blue at 0 to white at 0.5. Lighting: (black at 0.4 to white at 0.6) x (red at 0.25 to white at
    // 0.5).
    ExpectColor(clouds->RimLut->GetPixel(0, 0), {0, 0, 1, 1});
    // Row y is sampled at y / 64, so row 16 is 0.25, halfway from blue at 0 to white at 0.5. Row
    // 40, at 0.625, lies past the last key and stays white.
    ExpectColor(clouds->RimLut->GetPixel(0, 16), {0.5f, 0.5f, 1, 1});
    ExpectColor(clouds->RimLut->GetPixel(0, 40), {1, 1, 1, 1});
    // At 0.25 the brightness gradient is still black, which wipes out the red of the colour
    // gradient.
    ExpectColor(clouds->LightingLut->GetPixel(0, 16), {0, 0, 0, 1});
    // Row 32 is 0.5: brightness is halfway between 0.4 and 0.6, and the colour has just reached
    // white, so the product is mid grey.
    ExpectColor(clouds->LightingLut->GetPixel(0, 32), {0.5f, 0.5f, 0.5f, 1});
    ExpectColor(clouds->LightingLut->GetPixel(0, 63), {1, 1, 1, 1});
    const platform::Gradient defaults(CloudsphereVariant::defaultRimColor, {});
    // Row 7 lies between keys and is taken at 7 / 64, so sampling at y / 63 would be a different
    // point.
    ExpectColor(clouds->RimLut->GetPixel(0, 7), defaults.Evaluate(7.0f / 64.0f));

    // A scene gradient is kept; a lookup texture of the right size is refilled in place, any other replaced.
    clouds->RimColor = platform::Gradient({{platform::Color::Red(), 0.0f}}, {});
    const auto* kept = clouds->RimLut.get();
    // Changing the gradient does not refill the texture by itself; this call does, and the address
    // must be the same afterwards, so materials that already hold the texture see the new colours.
    clouds->UpdateRimLut();
    EXPECT_EQ(clouds->RimLut.get(), kept);
    ExpectColor(clouds->RimLut->GetPixel(0, 50), {1, 0, 0, 1});
    // Two pixels wide instead of one, which is enough to count as the wrong size and be replaced.
    clouds->LightingLut = std::make_shared<platform::Texture2D>(2, 64);
    clouds->UpdateLightingLut();
    EXPECT_EQ(clouds->LightingLut->Width(), 1);
    EXPECT_EQ(clouds->LightingLut->Name, "Lighting LUT");
}

// The lookup textures need no sectors, so their steps are done in the first frame; the material
// and model steps must stay pending until there are roots to walk.
TEST_F(CloudsphereTest, OneTimeStepsMarkedDoneOnlyOnceTheModelHasRoots) {
    engine.RunFrame();
    EXPECT_TRUE(clouds->startCalled);
    EXPECT_TRUE(clouds->updateRimLutCalled);
    EXPECT_TRUE(clouds->updateLightingLutCalled);
    EXPECT_FALSE(clouds->updateAllMaterialsCalled);
    EXPECT_FALSE(clouds->updateAllModelsCalled);
    // The frame has also filled in the gradients that were not set.
    ASSERT_TRUE(clouds->LightingColor && clouds->LightingBrightness && clouds->RimColor);

    // Objects made meanwhile were set up one by one; the settings changed since reach them on re-enabling.
    clouds->RenderQueueOffset = 7;
    clouds->Radius = 2.0f;
    GiveRoots();
    // Enabling runs the pending steps at once; no frame follows before the results are checked.
    clouds->SetEnabled(false);
    clouds->SetEnabled(true);
    EXPECT_TRUE(clouds->updateAllMaterialsCalled);
    EXPECT_TRUE(clouds->updateAllModelsCalled);
    for (M2Object* obj : objects) {
        // The default queue's 3000 plus the offset 7. The scale below is the radius 2 over the
        // default mesh radius, which is therefore 1.
        EXPECT_EQ(obj->cmaterial->GetRenderQueue(), 3007);
        EXPECT_EQ(obj->gameObjectCld->Transform().LocalScale(), glm::vec3(2.0f));
    }
}

TEST_F(CloudsphereTest, ModelFoundOnItsOwnObject) {
    platform::SceneObject& o = engine.CreateObject("Model2_Moon");
    // Inactive before the components are added, so the lookup below is made by the call to Model()
    // and not by a start of the layer.
    o.SetActive(false);
    auto& own = o.AddComponent<M2Model>();
    auto& layer = o.AddComponent<CloudsphereVariant>();
    EXPECT_EQ(layer.Model(), &own);
    // The model that was found is also stored in the field, not just returned.
    EXPECT_EQ(layer.model.Get(), &own);
    // The fixture's layer sits on an object without a model and keeps the one assigned to it.
    EXPECT_EQ(clouds->Model(), model);
}

}  // namespace
}  // namespace planet
