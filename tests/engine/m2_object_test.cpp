/*
 * Checks the render object of one sector and the pool that hands such objects out. A sector key, a
 * group of sources and the texture set to draw go into the pool, and a finished object comes back
 * with its mesh, two materials and three scene objects. The tests then read names, slots, keywords
 * and constants back from it. Objects are shown and hidden with SetActive, must be inactive when
 * they are freed, and are found again by key or rebuilt for another one. The pool is static, so it
 * is emptied around each test, and cases that reuse a key also empty it in between.
 */
#include "engine/m2_object.h"

#include "data/m2_texture_source.h"
#include "data/m2_textures.h"
#include "data/sector_file_item.h"
#include "engine/m2_mesh.h"
#include "engine/m2_mesh_source.h"
#include "engine/m2_model.h"
#include "engine/m2_object_cache.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "platform/render/texture2d.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace planet {
namespace {

using TexturePtr = std::shared_ptr<platform::Texture2D>;

// The content does not matter; the name identifies the texture when it is read back from a
// material slot.
TexturePtr Tex(const char* name) {
    auto t = std::make_shared<platform::Texture2D>(1, 1);
    t->Name = name;
    return t;
}

// Shaders declaring what the real surface and cloud shaders read.
platform::Shader* SurfaceShader() {
    // Called again wherever the shader is needed. Registering the same name must give the same
    // pointer, since tests compare a material's shader with a fresh call.
    return platform::Shader::Register(
        "test/m2-object-surface",
        {"_MainTex", "_BumpMap", "_BumpScale", "_NoiseMap", "_NoisePower", "_SpecMap", "_Illum", "_Color",
         "_SpecColor", "_Shininess", "_Divide", "_Sharpness", "_Glossiness"});
}
platform::Shader* CloudShader() {
    return platform::Shader::Register("test/m2-object-clouds",
                                      {"_MainTex", "_NoiseMap", "_NoisePower", "_Color", "_RimLut"});
}
// A surface shader without the optional slots.
platform::Shader* PlainShader() {
    // It lacks the noise slots as well, so the code under test has to ask whether a property
    // exists before it sets one.
    return platform::Shader::Register("test/m2-object-plain", {"_MainTex", "_Color"});
}

// A texture set with five distinct textures, standing for the sector (side, lod, x, y) of `source`.
struct TestSet {
    M2Textures set;
    // The set points at this member when a record is wanted, so a TestSet has to stay where it was
    // built. A copy would still refer to the original's record.
    SectorFileItem record;

    TestSet(M2TextureSource& source, int side, int lod, int x, int y, bool withRecord = true) {
        set.textureSource = &source;
        set.key.side = side;
        set.key.lod = lod;
        set.key.lodx = x;
        set.key.lody = y;
        set.mainTexture() = Tex("main");
        set.normalTexture() = Tex("normal");
        set.specTexture() = Tex("spec");
        set.nightTexture() = Tex("night");
        set.cloudsTexture() = Tex("clouds");
        // An unusual value, so that finding it in a material proves it came from this set and is
        // not a default.
        set.normalStrength = 0.7f;
        set.fileCacheItem = withRecord ? &record : nullptr;
    }
};

// Each default texture is named after its own field, so a wrong choice shows in the test output by
// name. Mars and Moon have default colours of their own; the other defaults are shared.
std::unique_ptr<M2TextureSource> Source(SourceID id, const char* name) {
    auto source = std::make_unique<M2TextureSource>();
    source->sourceID = id;
    source->sourceName = name;
    source->defTexture_spcWatter = Tex("defTexture_spcWatter");
    source->defTexture_spcLand = Tex("defTexture_spcLand");
    source->defTexture_dif = Tex("defTexture_dif");
    source->defTextureMars_dif = Tex("defTextureMars_dif");
    source->defTextureMoon_dif = Tex("defTextureMoon_dif");
    source->defTexture_nrm = Tex("defTexture_nrm");
    source->defTexture_nig = Tex("defTexture_nig");
    source->defTexture_cld = Tex("defTexture_cld");
    source->noiseTexture = Tex("noise");
    return source;
}

class M2ObjectTest : public ::testing::Test {
protected:
    // Emptied before the test to get rid of what others left behind, and after it because pooled
    // objects refer to the mesh source and texture source, which are destroyed together with the
    // fixture.
    void SetUp() override { M2ObjectCache::Reset(); }
    void TearDown() override { M2ObjectCache::Reset(); }

    // `own` is the set that belongs to this very sector and may be null; `use` is the set whose
    // textures are drawn and may be an ancestor's. Without a source argument the Earth source is
    // taken.
    M2Object* Alloc(int side, int lod, int x, int y, M2Textures* own, M2Textures* use,
                    M2TextureSource* source = nullptr) {
        return M2ObjectCache::AllocSectorObject(SectorKey{side, lod, x, y},
                                                M2SectorSources{&meshSource, source ? source : earth.get(),
                                                                SurfaceShader(), CloudShader(), nullptr},
                                                own, use);
    }

    // Members are destroyed in reverse order, so the engine, being first, outlives the mesh source
    // and the texture source.
    platform::Engine engine;
    M2MeshSource meshSource;
    std::unique_ptr<M2TextureSource> earth = Source(SourceID::Earth, "earth.dat");
    // The list SetActive enters renderers in and removes them from; in the engine it would be the
    // model's.
    std::vector<platform::MeshRenderer*> renderers;
};

// The name of the texture a material holds in a slot, or "none".
std::string Slot(const platform::Material& m, const char* property) {
    const TexturePtr& t = m.GetTexture(property);
    return t ? t->Name : "none";
}

// One row: the planet, the record's flags and whether there is a record, then the texture name
// expected in each slot and the gray value of the colour.
struct ChoiceCase {
    SourceID planet;
    SectorDataFlags flags;
    bool record;
    const char* main;
    const char* normal;
    const char* spec;
    const char* night;
    const char* clouds;
    float gray;
};

TEST_F(M2ObjectTest, TexturesChosenPerPlanetAndRecordFlags) {
    using F = SectorDataFlags;
    const float g = 0.5882353f;
    // A flag means that the layer is uniform, so the default texture takes the place of the set's
    // own. With both specular flags set, as in the second row, water wins over land. Mars and Moon
    // have neither specular, night nor cloud maps, and an unknown planet with a record gets no
    // textures at all. The gray depends on the planet alone, as the two rows without a record
    // show.
    const ChoiceCase cases[] = {
        {SourceID::Earth, F::Default, true, "main", "normal", "spec", "night", "clouds", g},
        {SourceID::Earth, F::SpcWatter | F::SpcLand, true, "main", "normal", "defTexture_spcWatter", "night",
         "clouds", g},
        {SourceID::Earth, F::SpcLand, true, "main", "normal", "defTexture_spcLand", "night", "clouds", g},
        {SourceID::Earth, F::Dif | F::Nrm | F::Nig | F::Cld, true, "defTexture_dif", "defTexture_nrm", "spec",
         "defTexture_nig", "defTexture_cld", g},
        {SourceID::Mars, F::Default, true, "main", "normal", "none", "none", "none", g},
        {SourceID::Mars, F::Dif | F::Nrm, true, "defTextureMars_dif", "defTexture_nrm", "none", "none",
         "none", g},
        {SourceID::Moon, F::Dif, true, "defTextureMoon_dif", "normal", "none", "none", "none", g},
        {SourceID::Unknown, F::Default, true, "none", "none", "none", "none", "none", 1.0f},
        // Without a record the set's own textures go on as they are, whatever the planet.
        {SourceID::Mars, F::Dif, false, "main", "normal", "spec", "night", "clouds", g},
        {SourceID::Unknown, F::Default, false, "main", "normal", "spec", "night", "clouds", 1.0f},
    };
    int caseNo = 0;
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseNo++));
        auto source = Source(c.planet, "planet.dat");
        TestSet t(*source, 2, 1, 1, 0, c.record);
        // The flags have to be in the record before the object is allocated, because allocation
        // already puts the textures on.
        t.record.dataflags = c.flags;
        M2Object* obj = Alloc(2, 1, 1, 0, &t.set, &t.set, source.get());
        const platform::Material& m = *obj->material;
        EXPECT_EQ(Slot(m, "_MainTex"), c.main);
        EXPECT_EQ(Slot(m, "_BumpMap"), c.normal);
        EXPECT_EQ(Slot(m, "_SpecMap"), c.spec);
        EXPECT_EQ(Slot(m, "_Illum"), c.night);
        EXPECT_EQ(Slot(*obj->cmaterial, "_MainTex"), c.clouds);
        // A uniformly clear sky is not drawn.
        EXPECT_EQ(obj->gameObjectCld->ActiveSelf(), std::string(c.clouds) != "defTexture_cld");
        EXPECT_EQ(m.IsKeywordEnabled("_NORMALMAP"), std::string(c.normal) != "none");
        // Uniform land has no gloss to read.
        EXPECT_EQ(m.IsKeywordEnabled("_SPECGLOSSMAP"),
                  std::string(c.spec) != "none" && std::string(c.spec) != "defTexture_spcLand");
        EXPECT_EQ(m.IsKeywordEnabled("_EMISSION"), std::string(c.night) != "none");
        EXPECT_EQ(m.GetColor("_Color"), platform::Color(c.gray, c.gray, c.gray, 1.0f));
        // Hiding an object that was never shown is allowed and needs neither sector nor parent.
        obj->SetActive(false, nullptr, nullptr, renderers);
        M2ObjectCache::FreeSectorObject(obj);
        // The next case uses the same key and would otherwise be given this object, which still
        // refers to a texture source that ends with this round of the loop.
        M2ObjectCache::Reset();
    }
}

TEST_F(M2ObjectTest, ReapplyingWithoutSpecularAndNightClearsThemAndTheirKeywords) {
    auto mars = Source(SourceID::Mars, "mars.dat");
    TestSet t(*earth, 0, 0, 0, 0);
    M2Object* obj = Alloc(0, 0, 0, 0, &t.set, &t.set);
    // Both keywords must be on at the start; otherwise their absence later would not prove that
    // they were cleared.
    ASSERT_TRUE(obj->material->IsKeywordEnabled("_SPECGLOSSMAP"));
    ASSERT_TRUE(obj->material->IsKeywordEnabled("_EMISSION"));

    // Changing the source by hand turns the same material from a planet with specular and night
    // maps into one without them, so values from the earlier application have to be removed and
    // not merely left unset.
    obj->textureSource = mars.get();
    obj->TextureToObject(false, &t.set);
    const platform::Material& m = *obj->material;
    EXPECT_EQ(Slot(m, "_SpecMap"), "none");
    EXPECT_EQ(Slot(m, "_Illum"), "none");
    EXPECT_FALSE(m.IsKeywordEnabled("_SPECGLOSSMAP"));
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
    EXPECT_EQ(Slot(*obj->cmaterial, "_MainTex"), "none");
    // The name is built again from the current source, not kept from the first allocation.
    EXPECT_EQ(obj->gameObject->Name(), "mars.dat_side0_lod0_x0_y0");
}

TEST_F(M2ObjectTest, DaylightSwitchesOffTheMapsWhoseTermsAreZeroAndSurvivesReapplying) {
    struct Case {
        Daylight daylight;
        bool normal;
        bool spec;
        bool night;
    };
    // By day the night lights add nothing. By night there is no sunlight, so the relief and the
    // highlight are switched off and the lights stay.
    const Case cases[] = {
        {Daylight::Mixed, true, true, true},
        {Daylight::Day, true, true, false},
        {Daylight::Night, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("daylight " + std::to_string(static_cast<int>(c.daylight)));
        TestSet t(*earth, 1, 2, 1, 3);
        M2Object* obj = Alloc(1, 2, 1, 3, &t.set, &t.set);
        // The order is the point: applying textures sets the same keywords, so it has to take the
        // stored daylight into account or it would switch the maps on again.
        obj->SetDaylight(c.daylight);
        // A texture refresh keeps the light's choice; the maps stay bound for when the light moves on.
        obj->TextureToObject(false, &t.set);
        // A reference to the object's material, so the checks further down see the state after the
        // light has changed once more.
        const platform::Material& m = *obj->material;
        EXPECT_EQ(m.IsKeywordEnabled("_NORMALMAP"), c.normal);
        EXPECT_EQ(m.IsKeywordEnabled("_SPECGLOSSMAP"), c.spec);
        EXPECT_EQ(m.IsKeywordEnabled("_EMISSION"), c.night);
        EXPECT_EQ(Slot(m, "_Illum"), "night");
        EXPECT_EQ(Slot(m, "_SpecMap"), "spec");
        // Back to a mixed sector, every map is read again.
        obj->SetDaylight(Daylight::Mixed);
        EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
        EXPECT_TRUE(m.IsKeywordEnabled("_SPECGLOSSMAP"));
        EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
        M2ObjectCache::FreeSectorObject(obj);
        M2ObjectCache::Reset();
    }
}

TEST_F(M2ObjectTest, AColourCarryingTheGlossReadsNoGlossMap) {
    using F = SectorDataFlags;
    struct Case {
        bool inColour;
        SectorDataFlags flags;
        bool ownGlossMap;  // the set still has a gloss map of its own
        const char* specSlot;
        bool glossInColour;
        bool specular;
    };
    // The alpha of the colour is used when the set says so and neither the colour nor the specular
    // layer is replaced by a default that rules it out. In the second row the water flag is set,
    // yet no default water map is bound, because the gloss comes from the colour. In the fourth
    // row uniform land wins: its default map is bound and both keywords are off.
    const Case cases[] = {
        {true, F::Default, false, "none", true, true},
        {true, F::SpcWatter, false, "none", true, true},
        // A default colour has no gloss in its alpha, whatever the set says.
        {true, F::Dif, true, "spec", false, true},
        {true, F::SpcLand, false, "defTexture_spcLand", false, false},
        {false, F::Default, true, "spec", false, true},
    };
    int caseNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseNo++));
        TestSet t(*earth, 3, 1, 0, 1);
        t.record.dataflags = c.flags;
        t.set.glossInColour = c.inColour;
        if (!c.ownGlossMap) {
            // A set whose gloss lies in the colour normally has no separate map. The third row
            // keeps one so that there is something to fall back on.
            t.set.specTexture().reset();
        }
        M2Object* obj = Alloc(3, 1, 0, 1, &t.set, &t.set);
        const platform::Material& m = *obj->material;
        EXPECT_EQ(Slot(m, "_SpecMap"), c.specSlot);
        EXPECT_EQ(m.IsKeywordEnabled("GLOSS_IN_COLOUR_ALPHA"), c.glossInColour);
        EXPECT_EQ(m.IsKeywordEnabled("_SPECGLOSSMAP"), c.specular);
        // At night the highlight is off either way.
        obj->SetDaylight(Daylight::Night);
        EXPECT_FALSE(m.IsKeywordEnabled("_SPECGLOSSMAP"));
        M2ObjectCache::FreeSectorObject(obj);
        M2ObjectCache::Reset();
    }
}

TEST_F(M2ObjectTest, NoisePowerRisesByAQuarterPerLevelOfMagnification) {
    // Sector (0, 5, 22, 9); its ancestors up to the root.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int up = 0; up <= 5; ++up) {
        SCOPED_TRACE("levels up " + std::to_string(up));
        // Going up one level halves both coordinates, which is a shift by one bit. From (22, 9)
        // the ancestors are (11, 4), (5, 2), (2, 1), (1, 0) and (0, 0).
        TestSet t(*earth, 0, 5 - up, 22 >> up, 9 >> up);
        // No own set is passed, not even for zero levels, so the result depends on the key of the
        // set in use alone.
        M2Object* obj = Alloc(0, 5, 22, 9, nullptr, &t.set);
        for (const platform::Material* m : {obj->material.get(), obj->cmaterial.get()}) {
            EXPECT_FLOAT_EQ(m->GetFloat("_NoisePower"), expected[up]);
            EXPECT_EQ(Slot(*m, "_NoiseMap"), "noise");
            // The shaders read the grain only under the keyword: on exactly where it shows.
            EXPECT_EQ(m->IsKeywordEnabled("DETAIL_GRAIN"), expected[up] > 0.0f);
        }
        M2ObjectCache::FreeSectorObject(obj);
        M2ObjectCache::Reset();
    }
}

TEST_F(M2ObjectTest, SurfaceConstantsAndOptionalSlots) {
    TestSet t(*earth, 3, 0, 0, 0);
    M2Object* obj = Alloc(3, 0, 0, 0, &t.set, &t.set);
    const platform::Material& m = *obj->material;
    EXPECT_EQ(m.GetColor("_SpecColor"), platform::Color(0.54901963f, 0.5176471f, 0.25882354f, 1.0f));
    EXPECT_FLOAT_EQ(m.GetFloat("_Shininess"), 0.4f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Divide"), 0.0f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Sharpness"), 3.0f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.444f);
    // This one comes from the set's normalStrength; the values above it do not depend on the set.
    EXPECT_FLOAT_EQ(m.GetFloat("_BumpScale"), 0.7f);
    EXPECT_EQ(m.GetShader(), SurfaceShader());
    EXPECT_EQ(obj->cmaterial->GetShader(), CloudShader());

    // A shader without the optional slots gets none of them, but still the keywords.
    M2ObjectCache::FreeSectorObject(obj);
    obj = M2ObjectCache::AllocSectorObject(
        SectorKey{3, 0, 0, 0},
        M2SectorSources{&meshSource, earth.get(), PlainShader(), CloudShader(), nullptr}, &t.set, &t.set);
    // The same key gives back the pooled object with its material, and only the shader is
    // exchanged. That is also why the reference `m` can still be used here.
    EXPECT_EQ(obj->material.get(), &m);
    EXPECT_EQ(m.GetShader(), PlainShader());
    EXPECT_FALSE(m.HasProperty("_BumpMap"));
    // Keywords do not depend on the shader having the slot, so the normal map counts as on
    // although there is nowhere to bind it.
    EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
}

TEST_F(M2ObjectTest, SceneObjectsCarryMeshesRenderersAndName) {
    TestSet t(*earth, 4, 1, 0, 1);
    M2Object* obj = Alloc(4, 1, 0, 1, &t.set, &t.set);
    platform::SceneObject& surface = *obj->gameObject;
    EXPECT_EQ(surface.Name(), "earth.dat_side4_lod1_x0_y1");
    EXPECT_EQ(obj->gameObjectExt->Name(), "extensions");
    EXPECT_EQ(obj->gameObjectCld->Name(), "clouds");
    EXPECT_EQ(obj->gameObjectExt->Parent(), &surface);
    EXPECT_EQ(obj->gameObjectCld->Parent(), &surface);

    struct Part {
        platform::SceneObject* object;
        std::shared_ptr<platform::Mesh> mesh;
        platform::Material* material;
    };
    // The surface and its extension share one material, so new textures reach both at once. The
    // clouds have their own material with a different shader.
    const Part parts[] = {{obj->gameObject.Get(), obj->mesh->mesh, obj->material.get()},
                          {obj->gameObjectExt.Get(), obj->mesh->meshExt, obj->material.get()},
                          {obj->gameObjectCld.Get(), obj->mesh->meshCld, obj->cmaterial.get()}};
    for (const Part& p : parts) {
        SCOPED_TRACE(p.object->Name());
        ASSERT_NE(p.mesh, nullptr);
        EXPECT_EQ(p.object->GetComponent<platform::MeshFilter>()->SharedMesh(), p.mesh);
        const auto* r = p.object->GetComponent<platform::MeshRenderer>();
        EXPECT_EQ(r->SharedMaterial().get(), p.material);
        EXPECT_FALSE(r->UseReflectionProbes());
        // Sectors cast shadows but do not receive them, and the three parts are set up alike.
        EXPECT_EQ(r->GetShadowCasting(), platform::ShadowCasting::On);
        EXPECT_FALSE(r->ReceiveShadows());
    }
    // The mesh name is made from the key: side 4, lod 1, x 0, y 1.
    EXPECT_EQ(obj->mesh->mesh->Name, "M2MeshS4L1X0Y1");
    EXPECT_TRUE(obj->gameObjectCld->ActiveSelf());
}

TEST_F(M2ObjectTest, IgnoredCloudsStayHiddenButMaintained) {
    earth->ignoreClouds = true;
    TestSet t(*earth, 1, 0, 0, 0);
    M2Object* obj = Alloc(1, 0, 0, 0, &t.set, &t.set);
    platform::SceneObject& parent = engine.CreateObject("model");
    // Showing the object must not switch the clouds on as a side effect, while the extension does
    // become visible.
    obj->SetActive(true, nullptr, &parent, renderers);
    EXPECT_FALSE(obj->gameObjectCld->ActiveSelf());
    EXPECT_TRUE(obj->gameObjectExt->ActiveInHierarchy());
    // The hidden clouds still get their texture and mesh, so they could be shown without
    // rebuilding the object.
    EXPECT_EQ(Slot(*obj->cmaterial, "_MainTex"), "clouds");
    EXPECT_EQ(obj->gameObjectCld->GetComponent<platform::MeshFilter>()->SharedMesh(), obj->mesh->meshCld);
}

TEST_F(M2ObjectTest, SetActiveParentsLayersAndRendererList) {
    // Made without the pool, so it has no scene objects to show.
    M2Object bare;
    // Two checks in one: the inner handler compares the message, then passes the exception on so
    // that the outer macro can check its type.
    EXPECT_THROW(
        {
            try {
                bare.SetActive(true, nullptr, nullptr, renderers);
            } catch (const platform::InternalError& e) {
                EXPECT_STREQ(e.what(), "Internal Error (sector object not initialized)");
                throw;
            }
        },
        platform::InternalError);

    TestSet t(*earth, 5, 0, 0, 0);
    M2Object* obj = Alloc(5, 0, 0, 0, &t.set, &t.set);
    platform::SceneObject& modelA = engine.CreateObject("Model2_Earth");
    modelA.SetLayer(7);
    // The parent is moved away from the origin. A child that kept its world position on being
    // attached would then have a local position other than zero.
    modelA.Transform().SetPosition({5.0f, 0.0f, 0.0f});
    auto* sector = reinterpret_cast<M2Sector*>(&modelA);  // stands for a sector; never dereferenced

    obj->SetActive(true, sector, &modelA, renderers);
    // Showing an object that is already visible must change nothing; the single renderer checked
    // below proves that it was not entered twice.
    obj->SetActive(true, sector, &modelA, renderers);
    platform::SceneObject& surface = *obj->gameObject;
    EXPECT_EQ(surface.Parent(), &modelA);
    EXPECT_EQ(surface.Transform().LocalPosition(), glm::vec3(0.0f));
    for (auto* o : {obj->gameObject.Get(), obj->gameObjectExt.Get(), obj->gameObjectCld.Get()}) {
        EXPECT_EQ(o->Layer(), 7);
    }
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0], surface.GetComponent<platform::MeshRenderer>());
    EXPECT_TRUE(obj->active);
    EXPECT_EQ(obj->sector, sector);
    EXPECT_TRUE(surface.ActiveSelf());

    obj->SetActive(false, sector, nullptr, renderers);
    EXPECT_TRUE(renderers.empty());
    EXPECT_FALSE(obj->active);
    EXPECT_EQ(obj->sector, nullptr);
    EXPECT_FALSE(surface.ActiveSelf());
    // Hiding does not detach the object. It stays under its last parent until it is shown for
    // another one.
    EXPECT_EQ(surface.Parent(), &modelA);

    // A pooled object shown for another planet model moves under it and onto its layer.
    M2ObjectCache::FreeSectorObject(obj);
    M2Object* again = Alloc(5, 0, 0, 0, &t.set, &t.set);
    // The rest of the test still uses `surface` and `obj`, which is right only if the pool has
    // returned the same object.
    ASSERT_EQ(again, obj);
    platform::SceneObject& modelB = engine.CreateObject("Model2_Mars");
    modelB.SetLayer(9);
    again->SetActive(true, sector, &modelB, renderers);
    EXPECT_EQ(surface.Parent(), &modelB);
    EXPECT_EQ(obj->gameObjectCld->Layer(), 9);
    EXPECT_EQ(obj->parentObject.Get(), &modelB);
}

// Catches the engine's own error type alone; any other exception goes on to GoogleTest and fails
// the test there. A call that returns normally is recorded as a failure without stopping the test.
template <class F>
void ExpectInternalError(const char* message, F&& call) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const platform::InternalError& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST_F(M2ObjectTest, PoolReturnsTheSameKeyAndChecksItsFlags) {
    TestSet own(*earth, 0, 1, 1, 1);
    TestSet parentSet(*earth, 0, 0, 0, 0);
    // Drawn from the parent's set at first, with no own set, so that the later allocation with its
    // own set has something to change.
    M2Object* obj = Alloc(0, 1, 1, 1, nullptr, &parentSet.set);
    platform::Material* material = obj->material.get();
    platform::Mesh* mesh = obj->mesh->mesh.get();

    ExpectInternalError("Internal Error (freeing active sector object)", [&] {
        // The flag is set by hand to provoke the error. The refused call must leave the object out
        // of the pool, so that freeing it properly afterwards works.
        obj->active = true;
        M2ObjectCache::FreeSectorObject(obj);
    });
    obj->active = false;
    M2ObjectCache::FreeSectorObject(obj);
    EXPECT_TRUE(obj->cached);
    // Freeing twice is noticed through the `cached` flag; otherwise the object would stand in the
    // free list twice and could be given to two sectors.
    ExpectInternalError("Internal Error (cached flag mismatch)",
                        [&] { M2ObjectCache::FreeSectorObject(obj); });

    // A name of its own, because both sets would otherwise show a texture called "main" and the
    // change could not be seen.
    own.set.mainTexture() = Tex("own main");
    M2Object* same = Alloc(0, 1, 1, 1, &own.set, &own.set);
    EXPECT_EQ(same, obj);
    EXPECT_FALSE(same->cached);
    EXPECT_EQ(same->textures, &own.set);
    EXPECT_EQ(same->material.get(), material);
    EXPECT_EQ(same->mesh->mesh.get(), mesh);
    EXPECT_EQ(Slot(*same->material, "_MainTex"), "own main");
    // The set now belongs to the sector itself, so there is no magnification: the grain falls to 0
    // and the mesh covers the full width of the texture.
    EXPECT_FLOAT_EQ(same->material->GetFloat("_NoisePower"), 0.0f);
    EXPECT_EQ(same->mesh->uvSize, 1.0f);
    EXPECT_TRUE(M2ObjectCache::freeCache.empty());

    M2ObjectCache::FreeSectorObject(same);
    // Each flag is falsified in turn while the object waits in the pool. Allocation has to notice
    // both before it hands the object out.
    same->active = true;
    ExpectInternalError("Internal Error (allocating active sector object)",
                        [&] { Alloc(0, 1, 1, 1, &own.set, &own.set); });
    same->active = false;
    same->cached = false;
    ExpectInternalError("Internal Error (cached flag mismatch)",
                        [&] { Alloc(0, 1, 1, 1, &own.set, &own.set); });
}

TEST_F(M2ObjectTest, PoolRecyclesTheOldestOnceMoreThanAHundredAreFree) {
    TestSet root(*earth, 0, 0, 0, 0);
    std::vector<M2Object*> objects;
    // At lod 7 a face has 128 columns, so x from 0 to 100 gives 101 valid and different keys.
    for (int i = 0; i < 101; ++i) {
        objects.push_back(Alloc(0, 7, i, 0, nullptr, &root.set));
    }
    // Freed in order, which makes objects[0] the one that has waited longest. The last object
    // stays in use for now, so exactly 100 are free.
    for (int i = 0; i < 100; ++i) {
        M2ObjectCache::FreeSectorObject(objects[static_cast<size_t>(i)]);
    }
    // 100 free: a new key gets a new object.
    M2Object* fresh = Alloc(0, 7, 0, 1, nullptr, &root.set);
    // 101 objects from the loop and the new one make 102: at 100 free objects the limit is reached
    // but not exceeded.
    EXPECT_EQ(M2ObjectCache::allCache.size(), 102u);
    EXPECT_TRUE(std::find(objects.begin(), objects.end(), fresh) == objects.end());

    M2ObjectCache::FreeSectorObject(objects[100]);
    // 101 free: the longest free is rebuilt for the new key into its own mesh objects.
    platform::Mesh* oldMesh = objects[0]->mesh->mesh.get();
    // This key has not been used before, so no waiting object fits and one has to be rebuilt.
    M2Object* recycled = Alloc(0, 7, 5, 3, nullptr, &root.set);
    EXPECT_EQ(recycled, objects[0]);
    EXPECT_EQ(M2ObjectCache::allCache.size(), 102u);
    // 101 were free and one was taken, while the total above stays at 102, so nothing new was
    // made.
    EXPECT_EQ(M2ObjectCache::freeCache.size(), 100u);
    EXPECT_FALSE(recycled->cached);
    EXPECT_EQ(recycled->key.lodx, 5);
    EXPECT_EQ(recycled->key.lody, 3);
    // The mesh object itself is kept and filled again, which its new name on the next line
    // confirms.
    EXPECT_EQ(recycled->mesh->mesh.get(), oldMesh);
    EXPECT_EQ(oldMesh->Name, "M2MeshS0L7X5Y3");
    EXPECT_EQ(recycled->gameObject->Name(), "earth.dat_side0_lod7_x5_y3");
}

TEST_F(M2ObjectTest, APooledObjectKeepsNoneOfTheSetsTexturesAlive) {
    TestSet t(*earth, 2, 4, 3, 1);
    M2Object* obj = Alloc(2, 4, 3, 1, &t.set, &t.set);
    // Weak pointers watch the textures without keeping them alive, so they expire as soon as the
    // last real owner lets go.
    std::vector<std::weak_ptr<platform::Texture2D>> watched;
    for (const TexturePtr& texture : t.set.layerTextures) {
        watched.push_back(texture);
    }
    M2ObjectCache::FreeSectorObject(obj);
    // The texture pool lets the set's textures go while the object waits in its pool.
    t.set.ReleaseTextures();
    for (size_t layer = 0; layer < watched.size(); ++layer) {
        // The set was the other owner and has released its textures, so a texture still alive here
        // would be held by the waiting object, for example through a slot of its materials.
        EXPECT_TRUE(watched[layer].expired()) << "layer " << layer;
    }
    // The noise texture belongs to the source and not to the set, so it may stay bound while the
    // object waits.
    EXPECT_EQ(Slot(*obj->material, "_NoiseMap"), "noise");

    // Taken again for the same key, it shows the set's new textures.
    t.set.mainTexture() = Tex("main again");
    EXPECT_EQ(Alloc(2, 4, 3, 1, &t.set, &t.set), obj);
    EXPECT_EQ(Slot(*obj->material, "_MainTex"), "main again");
}

TEST_F(M2ObjectTest, PooledObjectWhoseSceneObjectsWereDestroyedIsRebuilt) {
    TestSet t(*earth, 2, 0, 0, 0);
    M2Object* obj = Alloc(2, 0, 0, 0, &t.set, &t.set);
    platform::Mesh* mesh = obj->mesh->mesh.get();
    M2ObjectCache::FreeSectorObject(obj);
    platform::Destroy(obj->gameObject.Get());
    // The scene object goes away during the frame, after which the handle tests as empty although
    // the pooled object still exists.
    engine.RunFrame();
    ASSERT_FALSE(obj->gameObject);

    M2Object* again = Alloc(2, 0, 0, 0, &t.set, &t.set);
    ASSERT_EQ(again, obj);
    ASSERT_TRUE(obj->gameObject);
    // New scene objects are made, but they are given the old mesh; the materials are kept and
    // attached again as well.
    EXPECT_EQ(obj->gameObject->GetComponent<platform::MeshFilter>()->SharedMesh().get(), mesh);
    EXPECT_EQ(obj->gameObjectCld->GetComponent<platform::MeshRenderer>()->SharedMaterial(), obj->cmaterial);
    platform::SceneObject& parent = engine.CreateObject("model");
    obj->SetActive(true, nullptr, &parent, renderers);
    EXPECT_EQ(renderers.size(), 1u);
}

TEST_F(M2ObjectTest, UpdateMeshDetectsPlacementChanges) {
    TestSet root(*earth, 0, 0, 0, 0);
    TestSet parent(*earth, 0, 1, 0, 1);
    // The sector (1, 2) at lod 2 lies within (0, 1) at lod 1, so both sets made above are
    // ancestors it can be drawn from.
    M2Object* obj = Alloc(0, 2, 1, 2, nullptr, &root.set);
    // A fresh mesh has no placement recorded yet: one more update, then none.
    EXPECT_TRUE(obj->UpdateMesh(&root.set, false));
    EXPECT_FALSE(obj->UpdateMesh(&root.set, false));
    EXPECT_EQ(obj->mesh->texturesUV, &root.set);

    EXPECT_TRUE(obj->UpdateMesh(&parent.set, false));
    // There is one level between lod 2 and lod 1, so the sector covers half of the parent
    // texture's width.
    EXPECT_FLOAT_EQ(obj->mesh->uvSize, 0.5f);
    EXPECT_FALSE(obj->UpdateMesh(&parent.set, false));
    // The placement has not changed, but the last argument forces the update.
    EXPECT_TRUE(obj->UpdateMesh(&parent.set, true));

    // Another set of the same key and source counts as the same placement.
    TestSet parentAgain(*earth, 0, 1, 0, 1);
    // The two sets lie at different addresses, so the comparison has to go by key and source and
    // not by pointer.
    EXPECT_FALSE(obj->UpdateMesh(&parentAgain.set, false));
    // The recorded set re-targeted to another sector does not.
    parent.set.key.lodx = 1;
    // Assigned by hand because the recorded set may be either of the two equal ones. The pointer
    // now leads to a set whose key has changed since the mesh was built, so the old placement
    // cannot be relied on.
    obj->mesh->texturesUV = &parent.set;
    EXPECT_TRUE(obj->UpdateMesh(&parentAgain.set, false));
}

TEST_F(M2ObjectTest, TextureApplicationClearsTheFrameRefreshAndStampsTime) {
    TestSet t(*earth, 0, 0, 0, 0);
    M2Object* obj = Alloc(0, 0, 0, 0, &t.set, &t.set);
    // A fixed step makes the clock predictable: three frames of 0.5 give the 1.5 expected as the
    // time stamp.
    engine.SetFixedDeltaTime(0.5);
    engine.RunFrames(3);
    // A static flag shared by the models. Applying textures to one object clears it, so that
    // others find it off afterwards.
    M2Model::randomTextureResetEnabled = true;
    obj->TextureToObject(false, &t.set);
    EXPECT_FALSE(M2Model::randomTextureResetEnabled);
    EXPECT_FLOAT_EQ(obj->lastTextureReset, 1.5f);
}

TEST_F(M2ObjectTest, CloudPositionSavedOnceAndRestored) {
    TestSet t(*earth, 0, 0, 0, 0);
    M2Object* obj = Alloc(0, 0, 0, 0, &t.set, &t.set);
    platform::Transform& cloud = obj->gameObjectCld->Transform();
    cloud.SetPosition({1.0f, 2.0f, 3.0f});
    obj->SaveCloudsPosition();
    cloud.SetPosition({4.0f, 0.0f, 0.0f});
    // A second save while one is still held must be ignored. If it were taken, the position
    // restored below would be (4, 0, 0) instead of (1, 2, 3).
    obj->SaveCloudsPosition();
    EXPECT_TRUE(obj->tempCldSet);
    obj->LoadCloudsPosition();
    EXPECT_FALSE(obj->tempCldSet);
    EXPECT_EQ(cloud.Position(), glm::vec3(1.0f, 2.0f, 3.0f));
    cloud.SetPosition({4.0f, 0.0f, 0.0f});
    // The first restore used up the saved position and cleared its flag, so this call must leave
    // the clouds where they are.
    obj->LoadCloudsPosition();
    EXPECT_EQ(cloud.Position(), glm::vec3(4.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace planet
