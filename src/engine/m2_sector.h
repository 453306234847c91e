#pragma once

#include "data/m2_sequence.h"
#include "data/sector_file_item.h"
#include "data/sector_key.h"
#include "engine/m2_sector_sources.h"
#include "platform/render/color.h"

#include <glm/vec3.hpp>

#include <array>
#include <vector>

namespace platform {
class MeshRenderer;
class SceneObject;
class Shader;
struct Plane;
}  // namespace platform

namespace planet {

class CloudsphereVariant;
class M2MeshSource;
class M2Object;
class M2TextureSource;
class M2Textures;
class M2View;

// The list of surface renderers a planet model hands to its sectors and render objects.
using M2RendererList = std::vector<platform::MeshRenderer*>;

// A node of a cube face's quad-tree. Pooled by M2SectorCache: never destroyed, re-targeted to other keys.
class M2Sector {
public:
    M2Sector();
    M2Sector(const M2Sector&) = delete;
    M2Sector& operator=(const M2Sector&) = delete;

    bool cached = false;  // lies in the free list
    int ichild = 0;       // index among the parent's children; a root's side
    SectorKey key;        // side, lod, lodx, lody
    M2Sector* parent = nullptr;
    M2TextureSource* textureSource = nullptr;
    M2MeshSource* meshSource = nullptr;
    M2Object* sectorObject = nullptr;  // its render object, or null
    M2Textures* textures = nullptr;    // its own fully loaded set, or null
    platform::Shader* shader = nullptr;
    platform::Shader* cshader = nullptr;
    CloudsphereVariant* cloudsphere = nullptr;
    // c0, c1, c2, c3: all four null (a leaf) or all four set. Child i of (side, lod, x, y) is
    // (side, lod + 1, 2x + i % 2, 2y + i / 2).
    std::array<M2Sector*, 4> children{};
    // The file's record tree ends above it (the planet's levels go deeper than the file): it owns no set and
    // is drawn with an ancestor's.
    bool beyondRecords = false;
    // Its header record in the cache file, kept for the sector's whole life.
    SectorFileItem fileCacheItem{4};
    // Corner points on the unit sphere, model space.
    std::array<glm::vec3, 4> corners{};
    // This frame's decisions, valid from the hints pass to the end of the frame.
    bool hintMerge = false;
    bool hintSplit = false;
    bool hintInvisible = false;
    bool hintWasMerged = false;
    bool hintCovered = false;
    bool hintCoveredChildren = false;
    // The longest projected edge in pixels when last seen: what its textures are decoded for.
    int32_t texelsWanted = 0;
    // White visible, red outside the depth range or the view, green beyond the horizon.
    platform::Color hintLineColor = platform::Color::White();
    int id = 0;
    // The running number shared by sectors, render objects, meshes and texture sets.
    static inline int& lastId = M2Sequence::lastId;

    bool IsSplit() const { return children[0] != nullptr; }
    // The sources it was initialised with, to hand on.
    M2SectorSources Sources() const;
    // The key of child `index` (0..3).
    SectorKey ChildKey(int index) const;

    void InitSector(int ichild, const SectorKey& key, M2Sector* parent, const M2SectorSources& sources);
    // A sector taken back from the free list for its own key: corners and header record stay valid.
    void ReInitSector(M2Sector* parent, M2MeshSource* meshSource, M2TextureSource* textureSource);
    // Reads the header record when the sector has none yet (its file could not be read when it was made).
    void ReadMissingRecord();
    // Frees children, render object and own texture set.
    void ClearSector();
    bool Compare(const SectorKey& key, const M2MeshSource* meshSource,
                 const M2TextureSource* textureSource) const;

    // Hints pass: visibility against depth range, view and horizon, and the split / merge wish.
    void UpdateHints(const platform::Plane& pplane, const M2View& view, float _dist);
    // Radius factor of the cloud shell its render object shows over the surface; 0 when it shows none.
    float CloudShellFactor() const;
    // Sectors pass: splits and merges; true when the tree's structure changed.
    bool UpdateSectors(platform::SceneObject* parentObject, M2RendererList& renderers);
    // Textures pass: which sectors own a texture set.
    void UpdateTextures();
    // Objects pass: which sectors are drawn with which set; true when something drawn changed. The debug
    // lines of `wireframe` are not drawn by this build.
    bool UpdateObjects(const M2View& view, platform::SceneObject* parentObject, M2Textures* useTextures,
                       M2RendererList& renderers, bool wireframe);
    // This frame, every visible leaf of the subtree that can own a set has its own: nothing drawn waits for
    // textures.
    bool Streamed() const;
    // The four subtrees first, then its own render object.
    void SetActive(bool active, platform::SceneObject* parentObject, M2RendererList& renderers);

    // Share of the view's height the segment covers at the depth of its nearer end.
    static float ScreenSize(const glm::vec3& a, const glm::vec3& b, float tan);
    void SplitSector();
    bool MergeSectorChilds(platform::SceneObject* parentObject, M2RendererList& renderers);

    // Split when the smallest projected edge is longer than this many pixels (a leaf only) ...
    static constexpr float SPLIT_SIZE = 337.92f;
    // ... and may merge into the parent when shorter than this.
    static constexpr float MERGE_SIZE = 138.24f;
    // A sector on the limb splits while its grid's outline falls more pixels than this inside the sphere's,
    // and stays split while its own would fall half as far.
    static constexpr float LIMB_ERROR = 0.5f;
    // Larger than any tile's side: the texels wanted of a sector reaching to the eye.
    static constexpr float MAX_TEXELS_WANTED = 16384.0f;
    // Texels a sector's set is decoded with per pixel of its longest edge: what a 256 px tile gives a sector
    // when it splits, the density the levels were made for. Larger tiles keep their detail for a sector
    // drawn larger.
    static constexpr float TEXELS_PER_PIXEL = 256.0f / SPLIT_SIZE;

    // Pixels by which the outline of the grid of a sector with camera-space corners `k` (and `shellCorners`
    // on its cloud shell of radius factor `shell`, 0 for none) falls inside the sphere's where the sector
    // holds part of the limb, the horizon circle of `pplane` or the shell's; 0 away from it.
    float LimbError(const std::array<glm::vec3, 4>& k, const std::array<glm::vec3, 4>& shellCorners,
                    float shell, const platform::Plane& pplane, const M2View& view) const;
    // Clears the children's merge wish while this sector's own grid would draw the limb with corners.
    void KeepSplitAlongTheLimb(const platform::Plane& pplane, const M2View& view);
    // Whether the cloud shell over a sector whose ground lies beyond the horizon still shows above it.
    bool CloudsAboveHorizon(const std::array<glm::vec3, 4>& k, const std::array<glm::vec3, 4>& shellCorners,
                            float shell, const platform::Plane& pplane) const;

private:
    // Clears the six hint flags (not the debug colour).
    void ClearHints();
    void SetLabel();
    void ReadRecord();
    bool TexturesAllowed() const;
    // Asks the texture pool for this sector's own set.
    M2Textures* AllocOwnTextures(bool onlyFromCache);
    // The flag is set on all four children.
    bool AllChildren(bool M2Sector::*flag) const;
};

}  // namespace planet
