/*
 * Builds what one sector is drawn with and re-targets it when a pooled object gets another sector.
 * SetParams stores the key and the sources. CreateObject acts on them: it makes the scene objects
 * when there are none, then runs UpdateMesh, MeshToObject and TextureToObject in that order.
 * SetActive comes after that, since it throws without a surface object. TextureToObject picks one
 * texture per layer and notes which optional maps are present; ApplyLightingKeywords joins those
 * notes with the daylight state, so either side can change without the other being set again.
 */
#include "engine/m2_object.h"

#include "data/m2_sequence.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures.h"
#include "data/planet_table.h"
#include "data/sector_layer.h"
#include "data/sector_file_item.h"
#include "engine/cloudsphere_variant.h"
#include "engine/m2_mesh.h"
#include "engine/m2_mesh_source.h"
#include "engine/material_refresh.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "platform/render/texture2d.h"

#include <algorithm>
#include <cstdio>

namespace planet {

namespace {

// Colour multiplier of the known planets' surfaces (150/255).
constexpr float PLANET_GRAY = 0.5882353f;
constexpr platform::Color SPEC_COLOR{0.54901963f, 0.5176471f, 0.25882354f, 1.0f};
constexpr float GLOSSINESS = 0.444f;
constexpr float SHININESS = 0.4f;
constexpr float NOISE_POWER_PER_LEVEL = 0.25f;

constexpr const char* KW_NORMALMAP = "_NORMALMAP";
constexpr const char* KW_SPECGLOSSMAP = "_SPECGLOSSMAP";
constexpr const char* KW_EMISSION = "_EMISSION";
// The grain is read only where it shows: a sector drawn with its own set has none, and skipping its texture
// read is a good share of the pixel's cost on a software renderer.
constexpr const char* KW_DETAIL_GRAIN = "DETAIL_GRAIN";
// The gloss mask is the colour texture's alpha: one texture read fewer per pixel.
constexpr const char* KW_GLOSS_IN_COLOUR = "GLOSS_IN_COLOUR_ALPHA";

// Property ids of the surface and cloud shaders, interned once.
struct SurfaceIds {
    platform::PropertyId MainTex = platform::Shader::PropertyToID("_MainTex");
    platform::PropertyId BumpMap = platform::Shader::PropertyToID("_BumpMap");
    platform::PropertyId BumpScale = platform::Shader::PropertyToID("_BumpScale");
    platform::PropertyId NoiseMap = platform::Shader::PropertyToID("_NoiseMap");
    platform::PropertyId NoisePower = platform::Shader::PropertyToID("_NoisePower");
    platform::PropertyId SpecMap = platform::Shader::PropertyToID("_SpecMap");
    platform::PropertyId Illum = platform::Shader::PropertyToID("_Illum");
    platform::PropertyId Color = platform::Shader::PropertyToID("_Color");
    platform::PropertyId SpecColor = platform::Shader::PropertyToID("_SpecColor");
    platform::PropertyId Shininess = platform::Shader::PropertyToID("_Shininess");
    platform::PropertyId Divide = platform::Shader::PropertyToID("_Divide");
    platform::PropertyId Sharpness = platform::Shader::PropertyToID("_Sharpness");
    platform::PropertyId Glossiness = platform::Shader::PropertyToID("_Glossiness");
};

// A function-local static is built on the first call, so the ids are not requested from the
// platform during static initialisation.
const SurfaceIds& Ids() {
    static const SurfaceIds ids;
    return ids;
}

using TexturePtr = std::shared_ptr<platform::Texture2D>;

// The five textures a material gets, by layer; none where the planet has no such layer.
using ChosenTextures = PerLayer<const TexturePtr*>;

// Turns a missing choice into an empty pointer. The static gives the returned reference something
// that outlives the call.
const TexturePtr& Or(const TexturePtr* texture) {
    static const TexturePtr none;
    return texture != nullptr ? *texture : none;
}

// A texture can be absent in two ways: the layer was not chosen at all (null outer pointer), or
// its slot exists but holds no texture yet.
bool Present(const TexturePtr* texture) {
    return texture != nullptr && *texture != nullptr;
}

// A uniform layer (flag set in the record) takes the source's default texture in the set's place.
ChosenTextures ChooseTextures(const M2TextureSource& source, const M2Textures& set) {
    // The entries point into the set or the source and are not copies. TextureToObject depends on
    // this: it recognises default textures by comparing these addresses.
    ChosenTextures chosen{};
    // Without a record there are no uniform flags to consult, so each slot is taken as it is, even
    // for layers the planet table does not list.
    if (set.fileCacheItem == nullptr) {
        for (const SectorLayer layer : SECTOR_LAYERS) {
            chosen[layer] = &set.layerTextures[layer];
        }
        return chosen;
    }
    const PlanetInfo* planet = PlanetTable::Find(source.sourceID);
    // For a planet that is not in the table every layer stays null, and the material ends up with
    // no textures from the set.
    if (planet == nullptr) {
        return chosen;
    }
    const SectorDataFlags flags = set.fileCacheItem->dataflags;
    for (const SectorLayer layer : SECTOR_LAYERS) {
        if (planet->Layers[layer]) {
            // If the record's flags contain a bit of this layer, the default stands in for the
            // set's slot, even if that slot holds a texture. The flags are passed on because the
            // default can depend on them, as with water and land gloss.
            chosen[layer] = HasAnyFlag(flags, LayerFlags(layer)) ? source.DefaultTexture(layer, flags)
                                                                 : &set.layerTextures[layer];
        }
    }
    return chosen;
}

// Without any set (a root whose textures have not arrived) the planet is drawn in its default colours, as
// if every layer of the sector were uniform; Earth reads as its default ocean.
ChosenTextures ChooseDefaults(const M2TextureSource& source) {
    ChosenTextures chosen{};
    const PlanetInfo* planet = PlanetTable::Find(source.sourceID);
    if (planet == nullptr) {
        return chosen;
    }
    for (const SectorLayer layer : SECTOR_LAYERS) {
        if (planet->Layers[layer]) {
            chosen[layer] = source.DefaultTexture(layer, SectorDataFlags::SpcWatter);
        }
    }
    return chosen;
}

// Switching off is as necessary as switching on: a re-used material still has the keywords of the
// sector it was drawn for before.
void SetKeyword(platform::Material& material, const char* keyword, bool on) {
    if (on) {
        material.EnableKeyword(keyword);
    } else {
        material.DisableKeyword(keyword);
    }
}

// An optional map where the material has the slot; its keyword follows presence and light together.
bool SetOptionalMap(platform::Material& material, platform::PropertyId id, const TexturePtr* texture) {
    const bool present = Present(texture);
    if (material.HasProperty(id)) {
        // An absent map is written as null, which clears what the previous set left in the slot.
        material.SetTexture(id, present ? *texture : nullptr);
    }
    // Reports whether the texture exists, not whether the material had a slot for it.
    return present;
}

// The keyword follows the power alone, so a power of 0 or below turns the grain off while the
// noise texture stays bound.
void SetNoise(platform::Material& material, const TexturePtr& noise, float power) {
    const SurfaceIds& ids = Ids();
    if (material.HasProperty(ids.NoiseMap)) {
        material.SetTexture(ids.NoiseMap, noise);
        material.SetFloat(ids.NoisePower, power);
    }
    SetKeyword(material, KW_DETAIL_GRAIN, power > 0.0f);
}

platform::MeshFilter* FilterOf(const platform::Handle<platform::SceneObject>& object) {
    return object ? object->GetComponent<platform::MeshFilter>() : nullptr;
}

platform::MeshRenderer* RendererOf(const platform::Handle<platform::SceneObject>& object) {
    return object ? object->GetComponent<platform::MeshRenderer>() : nullptr;
}

// Called once per scene object, right after it is made. Later changes of mesh and material go
// through PutMesh and PutMaterial.
void AddRenderer(platform::SceneObject& object) {
    object.AddComponent<platform::MeshFilter>();
    auto& renderer = object.AddComponent<platform::MeshRenderer>();
    renderer.SetUseReflectionProbes(false);
    renderer.SetShadowCasting(platform::ShadowCasting::On);
    renderer.SetReceiveShadows(false);
}

// Does nothing when the object or its filter is gone, and leaves the filter untouched when it
// already has this mesh, the usual case for a re-targeted object whose mesh was refilled in place.
void PutMesh(const platform::Handle<platform::SceneObject>& object,
             const std::shared_ptr<platform::Mesh>& mesh) {
    platform::MeshFilter* filter = FilterOf(object);
    if (filter != nullptr && filter->SharedMesh() != mesh) {
        filter->SetSharedMesh(mesh);
    }
}

void PutMaterial(const platform::Handle<platform::SceneObject>& object,
                 const std::shared_ptr<platform::Material>& material) {
    platform::MeshRenderer* renderer = RendererOf(object);
    if (renderer != nullptr && renderer->SharedMaterial() != material) {
        renderer->SetSharedMaterial(material);
    }
}

}  // namespace

// The id is taken once here. SetParams leaves it alone, so a pooled object keeps it from sector to
// sector.
M2Object::M2Object() : id(M2Sequence::Next()) {}

// Defined here because the unique_ptr to M2Mesh needs the complete type, which the header only
// forward-declares.
M2Object::~M2Object() = default;

// Sources are compared by address. Textures play no part, so a match says nothing about the set
// the object was last drawn with.
bool M2Object::Compare(const SectorKey& k, const M2MeshSource* source) const {
    return key == k && meshSource == source;
}

// Only stores the values; nothing visible changes until CreateObject runs. UpdateMesh then notices
// the new key or mesh source by comparing them with those kept in the mesh.
void M2Object::SetParams(const SectorKey& k, const M2SectorSources& sources) {
    key = k;
    meshSource = sources.meshSource;
    textureSource = sources.textureSource;
    shader = sources.shader;
    cshader = sources.cshader;
    cloudsphere = sources.cloudsphere;
}

void M2Object::SetActive(bool value, M2Sector* activeSector, platform::SceneObject* parent,
                         std::vector<platform::MeshRenderer*>& renderers) {
    platform::SceneObject* surface = gameObject.Get();
    if (surface == nullptr) {
        // Thrown before any member is changed, so a failed call leaves active and sector as they
        // were.
        throw platform::InternalError("Internal Error (sector object not initialized)");
    }
    active = value;
    sector = value ? activeSector : nullptr;
    platform::MeshRenderer* renderer = SurfaceRenderer();
    if (value) {
        // Parent and layers are touched only when the parent differs from the last one. The layer
        // is set on the surface and both children separately; under a null parent they keep the
        // layer they had.
        if (parentObject.Get() != parent) {
            parentObject = parent;
            surface->SetParent(parent, false);
            if (parent != nullptr) {
                const int layer = parent->Layer();
                surface->SetLayer(layer);
                if (gameObjectExt) {
                    gameObjectExt->SetLayer(layer);
                }
                if (gameObjectCld) {
                    gameObjectCld->SetLayer(layer);
                }
            }
        }
        // A renderer is listed once however often its object is shown.
        if (renderer != nullptr &&
            std::find(renderers.begin(), renderers.end(), renderer) == renderers.end()) {
            renderers.push_back(renderer);
        }
    } else if (renderer != nullptr) {
        // Hiding an object whose renderer is not listed is allowed, so a second hide removes
        // nothing.
        const auto it = std::find(renderers.begin(), renderers.end(), renderer);
        if (it != renderers.end()) {
            renderers.erase(it);
        }
    }
    // Comes last, so a shown object already has its parent and layer when it becomes active.
    surface->SetActive(value);
}

void M2Object::CreateObject(M2Textures* ownTextures, M2Textures* useTextures) {
    // The scene objects go when their scene does; a pooled object then builds a new set.
    const bool create = !gameObject;
    if (create) {
        platform::Engine& engine = platform::Engine::Current();
        platform::SceneObject& surface = engine.CreateObject("");
        platform::SceneObject& ext = engine.CreateObject("extensions");
        platform::SceneObject& cld = engine.CreateObject("clouds");
        ext.SetParent(&surface, false);
        cld.SetParent(&surface, false);
        gameObject = surface;
        gameObjectExt = ext;
        gameObjectCld = cld;
        // Forgets the parent of the former scene objects. Otherwise SetActive could find the same
        // parent again and leave the new surface unattached.
        parentObject = nullptr;
    }
    NameObject(useTextures != nullptr ? useTextures->textureSource : nullptr);
    // The sector's own set is only remembered here. Drawing uses useTextures, which may belong to
    // an ancestor.
    textures = ownTextures;
    // Forced, so the uv are written again for an unchanged key without comparing placements first.
    UpdateMesh(useTextures, true);
    MeshToObject(create);
    TextureToObject(create, useTextures);
}

bool M2Object::UpdateMesh(M2Textures* useTextures, bool forceUpdate) {
    const bool created = mesh == nullptr;
    if (created) {
        mesh = std::make_unique<M2Mesh>();
    }
    // A new key or mesh source means new geometry. SetParams records both in the mesh, so the next
    // call for the same sector goes on to the uv check below.
    if (created || !mesh->Compare(key, meshSource)) {
        mesh->SetParams(key, meshSource);
        meshSource->CreateSectorMesh(*mesh, key.side, key.lod, key.lodx, key.lody, M2Object::CLD_EXTENDS,
                                     useTextures);
        meshSource->CreateSectorMeshExtension(*mesh, key.lod);
        return true;
    }
    if (!forceUpdate) {
        float uvX = 0.0f;
        float uvY = 0.0f;
        float uvSize = 0.0f;
        meshSource->PlaceUV(key.side, key.lod, key.lodx, key.lody, useTextures, uvX, uvY, uvSize);
        // The uv are compared exactly, and a missing set on either side counts as a change. An
        // unforced call therefore returns false only when the placement and the set both match.
        if (uvX == mesh->uvX && uvY == mesh->uvY && uvSize == mesh->uvSize && mesh->texturesUV != nullptr &&
            useTextures != nullptr && mesh->texturesUV->Compare(*useTextures)) {
            return false;
        }
    }
    mesh->texturesUV = useTextures;
    meshSource->UpdateSectorMesh(*mesh, key.side, key.lod, key.lodx, key.lody, useTextures);
    meshSource->UpdateSectorMeshExtension(*mesh, key.lod);
    return true;
}

// Pass create as true only for scene objects just made, as they have no filter or renderer yet.
// The cloud layer is told last, when all three meshes are in place.
void M2Object::MeshToObject(bool create) {
    if (create) {
        AddRenderer(*gameObject);
        AddRenderer(*gameObjectExt);
        AddRenderer(*gameObjectCld);
    }
    PutMesh(gameObject, mesh->mesh);
    PutMesh(gameObjectCld, mesh->meshCld);
    PutMesh(gameObjectExt, mesh->meshExt);
    if (CloudsphereVariant* clouds = cloudsphere.Get()) {
        clouds->UpdateModels_OneObject(*this);
    }
}

void M2Object::TextureToObject(bool create, M2Textures* useTextures) {
    // This flag belongs to MaterialRefresh and not to this object, so clearing it affects
    // everything that reads it.
    MaterialRefresh::randomTextureResetEnabled = false;
    lastTextureReset = static_cast<float>(platform::Time::Now());

    const SurfaceIds& ids = Ids();
    // New scene objects get new materials even if old ones exist. Otherwise the materials are
    // kept, and a changed surface shader is swapped in place.
    if (create || material == nullptr) {
        material = std::make_shared<platform::Material>(shader);
        if (material->HasProperty(ids.Glossiness)) {
            material->SetFloat(ids.Glossiness, GLOSSINESS);
        }
        cmaterial = std::make_shared<platform::Material>(cshader);
    } else if (material->GetShader() != shader) {
        material->SetShader(shader);
    }
    PutMaterial(gameObject, material);
    PutMaterial(gameObjectExt, material);
    PutMaterial(gameObjectCld, cmaterial);

    // The object's own source decides the planet; a set without a record carries its textures as they are.
    const M2TextureSource* source = textureSource != nullptr ? textureSource
                                    : useTextures != nullptr ? useTextures->textureSource
                                                             : nullptr;
    // With neither a set nor a source, each layer stays null and the materials are cleared of
    // textures.
    ChosenTextures chosen{};
    if (useTextures != nullptr && source != nullptr) {
        chosen = ChooseTextures(*source, *useTextures);
    } else if (source != nullptr) {
        chosen = ChooseDefaults(*source);
    }
    const bool hasRecord = useTextures != nullptr && useTextures->fileCacheItem != nullptr;
    // A set without a record lends its own source's name; in the other cases the object's source
    // names it.
    NameObject(hasRecord || useTextures == nullptr ? textureSource : useTextures->textureSource);

    platform::Material& surface = *material;
    platform::Material& clouds = *cmaterial;
    surface.SetTexture(ids.MainTex, Or(chosen[SectorLayer::Rgb]));
    clouds.SetTexture(ids.MainTex, Or(chosen[SectorLayer::Clouds]));

    hasNormalMap = Present(chosen[SectorLayer::Normal]);
    if (surface.HasProperty(ids.BumpMap)) {
        surface.SetTexture(ids.BumpMap, hasNormalMap ? *chosen[SectorLayer::Normal] : nullptr);
    }
    if (hasNormalMap && surface.HasProperty(ids.BumpScale)) {
        surface.SetFloat(ids.BumpScale, useTextures != nullptr ? useTextures->normalStrength : 1.0f);
    }

    // Noise hides the blur of a magnified ancestor's set: none with the sector's own textures.
    const int magnification = useTextures != nullptr ? key.lod - useTextures->key.lod : 0;
    // Example: a lod 7 sector drawn with a lod 5 set is magnified by 2 levels and gets 2 * 0.25 =
    // 0.5. From 4 levels on the power stays at 1.
    const float noisePower = std::min(static_cast<float>(magnification) * NOISE_POWER_PER_LEVEL, 1.0f);
    static const TexturePtr noNoise;
    const TexturePtr& noise = textureSource != nullptr ? textureSource->noiseTexture : noNoise;
    SetNoise(surface, noise, noisePower);
    SetNoise(clouds, noise, noisePower);

    // Uniform land has no gloss (alpha 0): its highlight term is 0 everywhere, so the map need not be read.
    static_assert(SectorFileItem::C_SPC_LAND.a == 0.0f);
    // Compares slot addresses, so only the source's land default counts, not a set's slot that
    // happens to hold the same texture.
    const bool glossless = source != nullptr && chosen[SectorLayer::Spec] == &source->defTexture_spcLand;
    // Only the set's own decoded colour carries the gloss; a default colour stands in with its own alpha.
    const bool glossInColour = !glossless && useTextures != nullptr && useTextures->glossInColour &&
                               chosen[SectorLayer::Spec] != nullptr &&
                               chosen[SectorLayer::Rgb] == &useTextures->mainTexture() &&
                               Present(chosen[SectorLayer::Rgb]);
    // When the gloss comes from the colour's alpha, null is passed, which also unbinds a gloss map
    // left from an earlier set.
    const bool specMapBound =
        SetOptionalMap(surface, ids.SpecMap, glossInColour ? nullptr : chosen[SectorLayer::Spec]);
    // The land default may be bound and still leave this false, which keeps the gloss keyword off.
    hasSpecMap = (specMapBound || glossInColour) && !glossless;
    SetKeyword(surface, KW_GLOSS_IN_COLOUR, glossInColour);
    hasNightMap = SetOptionalMap(surface, ids.Illum, chosen[SectorLayer::Night]);
    // Must follow the three map flags set above. The daylight is the one last given to
    // SetDaylight, so new textures keep the sector's light state.
    ApplyLightingKeywords();

    const bool knownPlanet = source != nullptr && PlanetTable::Find(source->sourceID) != nullptr;
    const float gray = knownPlanet ? PLANET_GRAY : 1.0f;
    surface.SetColor(ids.Color, platform::Color(gray, gray, gray, 1.0f));
    surface.SetColor(ids.SpecColor, SPEC_COLOR);
    surface.SetFloat(ids.Shininess, SHININESS);
    surface.SetFloat(ids.Divide, TERMINATOR_DIVIDE);
    surface.SetFloat(ids.Sharpness, TERMINATOR_SHARPNESS);

    if (gameObjectCld) {
        // A uniformly clear sky (coverage 0) would blend to the very pixels under it: a full layer of
        // blending for nothing. The object stays maintained for when the sky fills in.
        static_assert(SectorFileItem::C_CLD_DEF.a == 0.0f);
        const bool clearSky = source != nullptr && chosen[SectorLayer::Clouds] == &source->defTexture_cld;
        // The clouds are hidden if the object's own source ignores them or the sky is uniformly
        // clear. Without an own source the first condition does not apply.
        gameObjectCld->SetActive((textureSource == nullptr || !textureSource->ignoreClouds) && !clearSky);
    }
    if (CloudsphereVariant* cloudLayer = cloudsphere.Get()) {
        cloudLayer->UpdateMaterials_OneMaterial(clouds);
    }
}

// The value is kept even before a material exists; TextureToObject applies it once there is one.
void M2Object::SetDaylight(Daylight value) {
    if (value != daylight) {
        daylight = value;
        ApplyLightingKeywords();
    }
}

// Mixed light allows all three maps, Day drops the night lights, Night drops relief and gloss. A
// sector with normal and night maps but no gloss thus has _NORMALMAP alone by day, _EMISSION alone
// by night, and both in mixed light.
void M2Object::ApplyLightingKeywords() {
    if (material == nullptr) {
        return;
    }
    platform::Material& surface = *material;
    SetKeyword(surface, KW_NORMALMAP, hasNormalMap && daylight != Daylight::Night);
    SetKeyword(surface, KW_SPECGLOSSMAP, hasSpecMap && daylight != Daylight::Night);
    SetKeyword(surface, KW_EMISSION, hasNightMap && daylight != Daylight::Day);
}

void M2Object::ReleaseTextures() {
    const SurfaceIds& ids = Ids();
    if (material != nullptr) {
        // The noise map is left bound because it belongs to the texture source, not to a set.
        // Keywords and map flags also stay until TextureToObject sets them again.
        for (const platform::PropertyId property : {ids.MainTex, ids.BumpMap, ids.SpecMap, ids.Illum}) {
            if (material->GetTexture(property) != nullptr) {
                material->SetTexture(property, nullptr);
            }
        }
    }
    if (cmaterial != nullptr && cmaterial->GetTexture(ids.MainTex) != nullptr) {
        cmaterial->SetTexture(ids.MainTex, nullptr);
    }
}

void M2Object::SaveCloudsPosition() {
    // The first save counts: a second one before LoadCloudsPosition is ignored, so a position
    // moved in between cannot replace the original.
    if (!tempCldSet && gameObjectCld) {
        tempCldPosition = gameObjectCld->Transform().Position();
        tempCldSet = true;
    }
}

void M2Object::LoadCloudsPosition() {
    if (tempCldSet) {
        if (gameObjectCld) {
            gameObjectCld->Transform().SetPosition(tempCldPosition);
        }
        // Cleared even if the cloud object is gone, so that the next save starts afresh.
        tempCldSet = false;
    }
}

platform::MeshRenderer* M2Object::SurfaceRenderer() const {
    return RendererOf(gameObject);
}

// After the scene objects are destroyed this gives null although the material itself is still
// held. The pointer is borrowed; the object keeps ownership.
platform::Material* M2Object::CloudMaterial() const {
    return gameObjectCld ? cmaterial.get() : nullptr;
}

void M2Object::NameObject(const M2TextureSource* nameSource) {
    if (!gameObject) {
        return;
    }
    nameBuffer.clear();
    if (nameSource != nullptr) {
        nameBuffer += nameSource->sourceName;
    }
    char label[64];
    // Side 2, lod 3, x 5, y 1 gives "_side2_lod3_x5_y1". Four 32-bit numbers of at most 11
    // characters plus 13 fixed ones make 57, so the buffer holds any key.
    std::snprintf(label, sizeof label, "_side%d_lod%d_x%d_y%d", key.side, key.lod, key.lodx, key.lody);
    nameBuffer += label;
    // Re-applying a set to the same sector keeps the name: no new string.
    if (gameObject->Name() != nameBuffer) {
        gameObject->SetName(nameBuffer);
    }
}

}  // namespace planet
