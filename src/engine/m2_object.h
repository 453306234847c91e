#pragma once

#include "data/sector_key.h"
#include "engine/m2_sector_sources.h"
#include "engine/sector_daylight.h"
#include "platform/core/handle.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Material;
class MeshFilter;
class MeshRenderer;
class SceneObject;
class Shader;
}  // namespace platform

namespace planet {

class CloudsphereVariant;
class M2Mesh;
class M2MeshSource;
class M2Sector;
class M2Textures;
class M2TextureSource;

// The render object of one visible leaf sector: a surface object with two children, "extensions" (the skirt)
// and "clouds", carrying the sector's three meshes and two materials with the textures of the set it is drawn
// with. Pooled by M2ObjectCache; its scene objects, meshes and materials are made once and re-targeted.
class M2Object {
public:
    // Radius factor of the cloud mesh over the surface.
    static constexpr float CLD_EXTENDS = 1.0015f;

    M2Object();
    M2Object(const M2Object&) = delete;
    M2Object& operator=(const M2Object&) = delete;
    ~M2Object();

    bool cached = false;            // lies in the free list
    bool active = false;            // shown
    M2Sector* sector = nullptr;     // the sector it is shown for; null while inactive
    SectorKey key;                  // side, lod, lodx, lody
    float lastTextureReset = 0.0f;  // engine time of the last texture application
    M2MeshSource* meshSource = nullptr;
    M2TextureSource* textureSource = nullptr;
    platform::Handle<platform::SceneObject> parentObject;   // the object it was last placed under
    platform::Handle<platform::SceneObject> gameObject;     // the surface object; none until created
    platform::Handle<platform::SceneObject> gameObjectExt;  // child "extensions"
    platform::Handle<platform::SceneObject> gameObjectCld;  // child "clouds"
    std::unique_ptr<M2Mesh> mesh;
    M2Textures* textures = nullptr;  // the sector's own set at allocation time (may be null)
    platform::Shader* shader = nullptr;
    platform::Shader* cshader = nullptr;
    platform::Handle<CloudsphereVariant> cloudsphere;  // may be none
    std::shared_ptr<platform::Material> material;      // surface and skirt
    std::shared_ptr<platform::Material> cmaterial;     // clouds
    bool tempCldSet = false;                           // a cloud position is saved
    glm::vec3 tempCldPosition{0.0f};
    int id = 0;

    // Same key and the same mesh source object.
    bool Compare(const SectorKey& k, const M2MeshSource* source) const;
    void SetParams(const SectorKey& k, const M2SectorSources& sources);

    // Shows the object for `activeSector` under `parent` and enters its surface renderer in `renderers`, or
    // hides it and takes the renderer out.
    void SetActive(bool value, M2Sector* activeSector, platform::SceneObject* parent,
                   std::vector<platform::MeshRenderer*>& renderers);

    // Makes the scene objects on first use, names them and builds meshes and materials for `useTextures`.
    void CreateObject(M2Textures* ownTextures, M2Textures* useTextures);
    // True when the meshes changed: rebuilt for a new key, or their uv moved to another texture placement.
    bool UpdateMesh(M2Textures* useTextures, bool forceUpdate);
    void MeshToObject(bool create);
    // Puts the textures of `useTextures` (defaults where its record marks a layer uniform) on the materials.
    void TextureToObject(bool create, M2Textures* useTextures);
    // Takes the set's textures off the materials, so that a pooled object keeps none alive that the texture
    // pool let go; TextureToObject puts them back when the object is used again.
    void ReleaseTextures();

    // Switches the surface's optional maps to what the Sun leaves visible on the sector: the night lights off
    // in full day, the relief and the gloss off in full night. Changes the material only on a change.
    void SetDaylight(Daylight value);

    // Used by the cloud layer while a camera renders.
    void SaveCloudsPosition();
    void LoadCloudsPosition();

    // The surface renderer; null before the object is created or after its scene objects were destroyed.
    platform::MeshRenderer* SurfaceRenderer() const;
    // The cloud material when the cloud object exists.
    platform::Material* CloudMaterial() const;

private:
    void NameObject(const M2TextureSource* nameSource);
    void ApplyLightingKeywords();

    // Which optional maps the set on the material has, and the light over the sector.
    bool hasNormalMap = false;
    bool hasSpecMap = false;
    bool hasNightMap = false;
    Daylight daylight = Daylight::Mixed;

    // Reused for renaming so re-targeting does not allocate.
    std::string nameBuffer;
};

}  // namespace planet
