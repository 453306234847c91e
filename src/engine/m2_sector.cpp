#include "engine/m2_sector.h"

#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures.h"
#include "data/m2_textures_cache.h"
#include "data/sector_file_cache.h"
#include "engine/cloudsphere_variant.h"
#include "engine/m2_mesh_source.h"
#include "engine/m2_object.h"
#include "engine/m2_object_cache.h"
#include "engine/m2_sector_cache.h"
#include "engine/m2_view.h"
#include "engine/material_refresh.h"
#include "engine/sector_daylight.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/math/matrix.h"
#include "platform/math/plane.h"
#include "services/storage_failure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace planet {

namespace {

[[noreturn]] void Fail(const char* message) {
    throw platform::InternalError(message);
}

// The record slot a sector follows: its parent's record, or for a root the cache file's own header.
const SectorFileItem& SlotOwner(const M2Sector* parent, const SectorFileCache& fileCache) {
    // The file cache is usable as a SectorFileItem too, so roots and children look up their slot
    // through the same code.
    return parent != nullptr ? parent->fileCacheItem : fileCache;
}

}  // namespace

M2Sector::M2Sector() : id(M2Sequence::Next()) {}

M2SectorSources M2Sector::Sources() const {
    // The values are matched by position, so this order has to follow the field order of
    // M2SectorSources.
    return {meshSource, textureSource, shader, cshader, cloudsphere};
}

SectorKey M2Sector::ChildKey(int index) const {
    // The low bit of the index picks the column and the high bit the row: child 3 of lod 2, x 3, y
    // 1 is lod 3, x 7, y 3.
    return {key.side, key.lod + 1, 2 * key.lodx + index % 2, 2 * key.lody + index / 2};
}

bool M2Sector::Compare(const SectorKey& k, const M2MeshSource* mesh, const M2TextureSource* source) const {
    // Sources are compared by address, so the same key on another planet is no match, and neither
    // is a pooled sector whose sources were set to null.
    return key == k && meshSource == mesh && textureSource == source;
}

bool M2Sector::TexturesAllowed() const {
    // HasLod stands for the source's levels and beyondRecords for the file's; failing either
    // leaves the sector to be drawn with an ancestor's set.
    return textureSource != nullptr && textureSource->HasLod(key.lod) && !beyondRecords;
}

M2Textures* M2Sector::AllocOwnTextures(bool onlyFromCache) {
    return M2TexturesCache::AllocTextures(key, textureSource, &fileCacheItem, onlyFromCache, texelsWanted);
}

bool M2Sector::AllChildren(bool M2Sector::*flag) const {
    // Dereferences all four children, so callers must check IsSplit first.
    return std::all_of(children.begin(), children.end(),
                       [flag](const M2Sector* child) { return child->*flag; });
}

void M2Sector::ClearHints() {
    hintMerge = false;
    hintSplit = false;
    hintInvisible = false;
    hintWasMerged = false;
    hintCovered = false;
    hintCoveredChildren = false;
}

void M2Sector::SetLabel() {
    // Formatted into a stack buffer: the label's string keeps its capacity, so re-targeting does not
    // allocate.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "side%d_lod%d_x%d_y%d", key.side, key.lod, key.lodx, key.lody);
    fileCacheItem.name.assign(buffer);
}

void M2Sector::InitSector(int ichild_, const SectorKey& key_, M2Sector* parent_,
                          const M2SectorSources& sources) {
    if (sectorObject != nullptr) {
        Fail("Internal Error (sector object should be null)");
    }
    ichild = ichild_;
    key = key_;
    SetLabel();
    meshSource = sources.meshSource;
    textureSource = sources.textureSource;
    shader = sources.shader;
    cshader = sources.cshader;
    cloudsphere = sources.cloudsphere;
    parent = parent_;
    meshSource->CreateSectorCorners(corners, key.side, key.lod, key.lodx, key.lody);
    ClearHints();
    // Has to be reset before ReadRecord, which gives up at once through TexturesAllowed while the
    // flag from an earlier key is still set.
    beyondRecords = false;
    ReadRecord();
}

void M2Sector::ReadRecord() {
    if (!TexturesAllowed()) {
        return;
    }
    SectorFileCache* fileCache = textureSource->fileCache.get();
    if (fileCache == nullptr || !fileCache->IsOpen()) {
        return;
    }
    const SectorFileItem& owner = SlotOwner(parent, *fileCache);
    // A parent whose own record could not be read (a storage failure, already reported) has no slots to
    // follow; that is no gap in the file.
    if (parent != nullptr && owner.fptr == -1) {
        beyondRecords = parent->beyondRecords;
        return;
    }
    // A root uses its side as the index into the file header's slots, a child its position 0 to 3
    // in the parent's record.
    if (ichild < 0 || static_cast<size_t>(ichild) >= owner.childsfptr.size()) {
        Fail("Internal Error (wrong child index)");
    }
    try {
        const int64_t slot = owner.childsfptr[static_cast<size_t>(ichild)];
        if (slot != -1) {
            fileCache->ReadHeader(slot, fileCacheItem, textureSource->sourceName);
        } else {
            // The tree stops here though the planet's levels go on: the sector is drawn with its parent's
            // set. Said once per file.
            fileCacheItem.Clear(*fileCache);
            // The label lives in the record just cleared, and the message below prints it.
            SetLabel();
            beyondRecords = true;
            if (!fileCache->treeEndReported) {
                fileCache->treeEndReported = true;
                platform::Log::Error("cache file " + fileCache->pathCache + " has no record for " +
                                     fileCacheItem.name +
                                     ": its levels end above the planet's; deeper sectors "
                                     "are drawn with their parent's textures");
            }
        }
    } catch (const platform::StorageError& e) {
        // Only storage errors are handled here. Other exceptions leave InitSector and reach
        // AllocSector, which returns the sector to the free list and rethrows.
        ReportStorageFailure(e);
    }
}

void M2Sector::ReadMissingRecord() {
    // An fptr of -1 means that no record is held. A sector marked beyondRecords is still turned
    // away inside ReadRecord, so the end of the tree is not looked up again.
    if (fileCacheItem.fptr == -1) {
        ReadRecord();
    }
}

void M2Sector::ReInitSector(M2Sector* parent_, M2MeshSource* meshSource_, M2TextureSource* textureSource_) {
    if (sectorObject != nullptr) {
        Fail("Internal Error (sector object should be null)");
    }
    // ClearSector left its "CLR SEC" text in the name, so the normal label is put back.
    SetLabel();
    meshSource = meshSource_;
    textureSource = textureSource_;
    parent = parent_;
    ClearHints();
}

void M2Sector::ClearSector() {
    if (IsSplit()) {
        for (M2Sector* child : children) {
            // FreeSector calls ClearSector on the child in turn, so the whole subtree returns to
            // the pool, deepest sectors first.
            M2SectorCache::FreeSector(child);
        }
        children.fill(nullptr);
    }
    if (sectorObject != nullptr) {
        // Throws if the object is still active, so whoever frees a sector must have hidden it
        // before.
        M2ObjectCache::FreeSectorObject(sectorObject);
        sectorObject = nullptr;
    }
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "CLR SEC : side%d_lod%d_x%d_y%d had tex id: %d", key.side, key.lod,
                  key.lodx, key.lody, textures != nullptr ? textures->id : -1);
    fileCacheItem.name.assign(buffer);
    if (textures != nullptr) {
        M2TexturesCache::FreeTextures(textures);
        textures = nullptr;
    }
    // Key, sources, corners and header record are left alone: Compare needs the first two to find
    // this sector again, and ReInitSector does not rebuild the others.
    parent = nullptr;
    // hintCoveredChildren is informational and stays as it was.
    const bool coveredChildren = hintCoveredChildren;
    ClearHints();
    hintCoveredChildren = coveredChildren;
}

float M2Sector::ScreenSize(const glm::vec3& a, const glm::vec3& b, float tan) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float q = dx * dx + dy * dy;
    const float length = q > 0.0f ? std::sqrt(q) : q;
    // The view is 2 * tan * z high at depth z. With tan 0.5, a segment of length 1 whose nearer
    // end is at depth 2 gives 1 / (2 * 0.5 * 2) = 0.5, half the view's height. Depths are taken as
    // absolute values because a corner may lie behind the camera.
    return length / (2.0f * tan * std::min(std::fabs(a.z), std::fabs(b.z)));
}

namespace {

// The horizon plane of a sphere `factor` times the planet's size around the same centre, from the planet's
// own: the planes share their normal, and the planet's lies R²/m from the centre at distance m from the eye.
platform::Plane ScaledHorizon(const platform::Plane& pplane, float radius, float factor) {
    const float d = pplane.Distance;
    const float m = 0.5f * (d + std::sqrt(d * d + 4.0f * radius * radius));
    const float r = radius * factor;
    platform::Plane scaled;
    scaled.Normal = pplane.Normal;
    scaled.Distance = m - r * r / m;
    return scaled;
}

// Pixels by which the grid outline of a sector with camera-space corners `k` on a sphere of camera-space
// radius `radius` falls inside the sphere's where it holds part of the limb, the circle of `horizon`; 0 away
// from it. `sectorAngle` is the sector's diagonal as an angle at the centre.
float GridLimbError(const std::array<glm::vec3, 4>& k, float radius, float sectorAngle,
                    const platform::Plane& horizon, const M2View& view) {
    // The grid's edges are chords of the sphere; the longest, a cell's diagonal, sinks deepest below it.
    const float cellAngle = sectorAngle / static_cast<float>(M2MeshSource::GRID_SIZE);
    const float cellSag = (1.0f - std::cos(cellAngle * 0.5f)) * radius;
    // A sector whose corners all lie in the visible cap lies in it whole (the cap is convex on the sphere);
    // one whose corners all lie beyond may still bulge into it by up to its own sag.
    const float sectorSag = (1.0f - std::cos(sectorAngle * 0.5f)) * radius;
    bool before = false;
    bool beyond = false;
    float nearest = std::numeric_limits<float>::max();
    for (const glm::vec3& p : k) {
        const float d = horizon.GetDistanceToPoint(p);
        before |= d > -sectorSag;
        beyond |= d < 0.0f;
        nearest = std::min(nearest, glm::length(p));
    }
    if (!before || !beyond || !(nearest > 0.0f)) {
        return 0.0f;
    }
    // A point sunk below the limb moves across the line of sight by as much as it sinks.
    return cellSag / nearest * view.screenHeight / (2.0f * view.tan);
}

}  // namespace

float M2Sector::LimbError(const std::array<glm::vec3, 4>& k, const std::array<glm::vec3, 4>& shellCorners,
                          float shell, const platform::Plane& pplane, const M2View& view) const {
    const float modelDiagonal = glm::length(corners[3] - corners[0]);
    if (!(modelDiagonal > 0.0f)) {
        return 0.0f;
    }
    const float radius = glm::length(k[3] - k[0]) / modelDiagonal;
    const float sectorAngle = 2.0f * std::asin(std::min(modelDiagonal * 0.5f, 1.0f));
    float error = GridLimbError(k, radius, sectorAngle, pplane, view);
    // The cloud shell draws its own outline above the ground's, from a horizon a little farther out.
    if (shell > 0.0f) {
        error = std::max(error, GridLimbError(shellCorners, radius * shell, sectorAngle,
                                              ScaledHorizon(pplane, radius, shell), view));
    }
    return error;
}

bool M2Sector::CloudsAboveHorizon(const std::array<glm::vec3, 4>& k,
                                  const std::array<glm::vec3, 4>& shellCorners, float shell,
                                  const platform::Plane& pplane) const {
    if (!(shell > 0.0f)) {
        return false;
    }
    const float modelDiagonal = glm::length(corners[3] - corners[0]);
    if (!(modelDiagonal > 0.0f)) {
        return false;
    }
    const float radius = glm::length(k[3] - k[0]) / modelDiagonal;
    const platform::Plane horizon = ScaledHorizon(pplane, radius, shell);
    return std::any_of(shellCorners.begin(), shellCorners.end(),
                       [&horizon](const glm::vec3& p) { return horizon.GetDistanceToPoint(p) > 0.0f; });
}

float M2Sector::CloudShellFactor() const {
    if (cloudsphere == nullptr || textureSource == nullptr || textureSource->ignoreClouds) {
        // Zero makes UpdateHints test the ground corners alone.
        return 0.0f;
    }
    return M2Object::CLD_EXTENDS * cloudsphere->lastScale;
}

void M2Sector::UpdateHints(const platform::Plane& pplane, const M2View& view, float _dist) {
    ClearHints();
    hintLineColor = platform::Color::White();

    const bool split = IsSplit();
    if (split) {
        const float childDist = _dist * 0.5f;
        for (M2Sector* child : children) {
            child->UpdateHints(pplane, view, childDist);
        }
        // A split sector is only judged itself when all its children are out of sight.
        if (!AllChildren(&M2Sector::hintInvisible)) {
            KeepSplitAlongTheLimb(pplane, view);
            return;
        }
    }

    const std::array<glm::vec3, 4> k{
        platform::MultiplyPoint(view.localToCameraMatrix, corners[0]),
        platform::MultiplyPoint(view.localToCameraMatrix, corners[1]),
        platform::MultiplyPoint(view.localToCameraMatrix, corners[2]),
        platform::MultiplyPoint(view.localToCameraMatrix, corners[3]),
    };

    // The cloud shell lies above the surface, nearer the eye: at the lower edge of a tilted view the clouds
    // over a sector are in sight while its ground is not yet, so its corners on the shell count too.
    const float shell = CloudShellFactor();
    std::array<glm::vec3, 8> seen{k[0], k[1], k[2], k[3]};
    size_t count = k.size();
    if (shell > 0.0f) {
        for (const glm::vec3& corner : corners) {
            seen[count++] = platform::MultiplyPoint(view.localToCameraMatrix, corner * shell);
        }
    }
    const auto first = seen.begin();
    const auto last = seen.begin() + static_cast<std::ptrdiff_t>(count);

    const auto inDepth = [&view](const glm::vec3& p) {
        return view.nearClipPlane <= p.z && p.z <= view.farClipPlane;
    };
    if (!std::any_of(first, last, inDepth)) {
        hintInvisible = true;
        hintLineColor = platform::Color::Red();
    } else {
        for (const platform::Plane& plane : view.frustumPlanes) {
            const auto inside = [&plane](const glm::vec3& p) { return plane.GetDistanceToPoint(p) > 0.0f; };
            if (!std::any_of(first, last, inside)) {
                hintInvisible = true;
                hintLineColor = platform::Color::Red();
                break;
            }
        }
    }
    std::array<glm::vec3, 4> shellCorners{};
    std::copy(seen.begin() + 4, seen.end(), shellCorners.begin());
    // Roots are never dropped at the horizon: a face always reaches around to the visible side.
    if (!hintInvisible && key.lod >= 1) {
        const auto beyond = [&pplane, _dist](const glm::vec3& p) {
            return pplane.GetDistanceToPoint(p) <= _dist;
        };
        if (std::all_of(k.begin(), k.end(), beyond) && !CloudsAboveHorizon(k, shellCorners, shell, pplane)) {
            hintInvisible = true;
            hintLineColor = platform::Color::Green();
        }
    }

    if (!hintInvisible) {
        const std::array<float, 4> edges{ScreenSize(k[0], k[1], view.tan), ScreenSize(k[0], k[2], view.tan),
                                         ScreenSize(k[3], k[1], view.tan), ScreenSize(k[3], k[2], view.tan)};
        const float edge = *std::min_element(edges.begin(), edges.end());
        const float size = view.screenHeight * edge;
        // Seen at a slant a sector is longer one way than the other: the longer way sets the texels it
        // shows. An edge reaching to the eye is as long as any tile.
        const float longest =
            TEXELS_PER_PIXEL * view.screenHeight * *std::max_element(edges.begin(), edges.end());
        texelsWanted =
            longest > 0.0f ? static_cast<int32_t>(std::ceil(std::min(longest, MAX_TEXELS_WANTED))) : 0;
        if (size > SPLIT_SIZE) {
            if (!split) {
                hintSplit = true;
            }
        } else if (size < MERGE_SIZE) {
            hintMerge = true;
        }
        // Seen edge-on, sectors along the limb are small on the screen and would draw the outline against
        // space with their coarse grids' corners.
        if (!split && LimbError(k, shellCorners, shell, pplane, view) > LIMB_ERROR) {
            hintSplit = true;
        }
    }

    if (split && hintInvisible) {
        for (M2Sector* child : children) {
            child->hintMerge = true;
        }
    }
}

void M2Sector::KeepSplitAlongTheLimb(const platform::Plane& pplane, const M2View& view) {
    if (!std::any_of(children.begin(), children.end(),
                     [](const M2Sector* child) { return child->hintMerge; })) {
        return;
    }
    std::array<glm::vec3, 4> k{};
    std::array<glm::vec3, 4> shellCorners{};
    const float shell = CloudShellFactor();
    for (size_t i = 0; i < corners.size(); ++i) {
        k[i] = platform::MultiplyPoint(view.localToCameraMatrix, corners[i]);
        shellCorners[i] = platform::MultiplyPoint(view.localToCameraMatrix, corners[i] * shell);
    }
    // Judged by its own grid, which merging would bring back, with half the error that splits a leaf so that
    // it does not split and merge by turns.
    if (LimbError(k, shellCorners, shell, pplane, view) > LIMB_ERROR * 0.5f) {
        for (M2Sector* child : children) {
            child->hintMerge = false;
        }
    }
}

bool M2Sector::UpdateSectors(platform::SceneObject* parentObject, M2RendererList& renderers) {
    bool changed = false;
    // Children go first, so several levels can merge in one pass, from the bottom up. Splitting
    // adds just one level per pass, because new children are made after this loop.
    if (IsSplit()) {
        for (M2Sector* child : children) {
            changed |= child->UpdateSectors(parentObject, renderers);
        }
    }
    // UpdateHints sets hintSplit on leaves only, which keeps SplitSector from throwing. The
    // children it makes start with cleared hints and count as visible until the next hints pass.
    if (hintSplit && !hintInvisible) {
        SplitSector();
        changed = true;
    } else if (IsSplit() && AllChildren(&M2Sector::hintMerge)) {
        changed |= MergeSectorChilds(parentObject, renderers);
    }
    return changed;
}

void M2Sector::SplitSector() {
    if (IsSplit()) {
        Fail("Internal Error (sector already splitted)");
    }
    const M2SectorSources sources = Sources();
    // All four or none: a later child failing (a damaged record) must not leave a half-split sector.
    std::array<M2Sector*, 4> made{};
    try {
        for (size_t i = 0; i < made.size(); ++i) {
            made[i] =
                M2SectorCache::AllocSector(static_cast<int>(i), ChildKey(static_cast<int>(i)), this, sources);
        }
    } catch (...) {
        for (M2Sector* child : made) {
            if (child != nullptr) {
                M2SectorCache::FreeSector(child);
            }
        }
        throw;
    }
    // Assigned only once all four exist, because IsSplit looks at the first child alone.
    children = made;
}

bool M2Sector::MergeSectorChilds(platform::SceneObject* parentObject, M2RendererList& renderers) {
    (void)parentObject;
    if (!IsSplit()) {
        Fail("Internal Error (sector already merged)");
    }
    // A visible sector is never merged before its own textures are ready.
    if (!hintInvisible && textures == nullptr && TexturesAllowed()) {
        textures = AllocOwnTextures(false);
        if (textures == nullptr) {
            // The children stay and keep being drawn; the merge is tried again in a later pass
            // while they still wish for it.
            return false;
        }
    }
    // SetActive reaches the whole subtree. It has to come before the freeing below, since the
    // object pool refuses an active object.
    for (M2Sector* child : children) {
        child->SetActive(false, nullptr, renderers);
    }
    for (M2Sector* child : children) {
        M2SectorCache::FreeSector(child);
    }
    children.fill(nullptr);
    hintWasMerged = true;
    return true;
}

void M2Sector::UpdateTextures() {
    if (IsSplit()) {
        for (M2Sector* child : children) {
            child->UpdateTextures();
        }
        if (AllChildren(&M2Sector::hintCovered)) {
            hintCoveredChildren = true;
            hintCovered = true;
            // Nothing draws this set while the children cover it: past the byte budget it goes to the
            // history, where it waits for a merge unless the budget takes it first. Roots keep theirs.
            if (textures != nullptr && key.lod > 0 && M2TexturesCache::overBudget) {
                M2TexturesCache::FreeTextures(textures);
                textures = nullptr;
            }
            return;
        }
        hintCoveredChildren = false;
        if (textures != nullptr) {
            hintCovered = true;
        } else if (TexturesAllowed()) {
            // While the children can own sets, a split sector only takes its set back from the history.
            textures = AllocOwnTextures(children[0]->TexturesAllowed());
            hintCovered = textures != nullptr;
        }
        return;
    }
    if (hintInvisible) {
        if (key.lod > 0 && textures != nullptr) {
            M2TexturesCache::FreeTextures(textures);
            textures = nullptr;
        }
        hintCovered = true;
        return;
    }
    if (textures != nullptr) {
        hintCovered = true;
        textures->texelsWanted = texelsWanted;
        if (textures->WantsFinerTextures()) {
            M2TextureLoader::Refine(textures);
        }
    } else if (TexturesAllowed()) {
        textures = AllocOwnTextures(false);
        hintCovered = textures != nullptr;
    }
}

bool M2Sector::Streamed() const {
    if (IsSplit()) {
        for (const M2Sector* child : children) {
            if (!child->Streamed()) {
                return false;
            }
        }
        return true;
    }
    return hintInvisible || textures != nullptr || !TexturesAllowed();
}

namespace {

// The render object whose textures were applied longest ago becomes this frame's refresh candidate.
void OfferRefreshCandidate(M2Object* object, M2Textures* used) {
    if (used == nullptr || object == nullptr || !MaterialRefresh::randomTextureResetEnabled) {
        return;
    }
    M2Object* candidate = MaterialRefresh::objectToRandomResetTexture;
    // The strict comparison keeps the earlier candidate when two objects have the same reset time.
    if (candidate == nullptr || object->lastTextureReset < candidate->lastTextureReset) {
        MaterialRefresh::objectToRandomResetTexture = object;
        MaterialRefresh::randomTextureToReset = used;
    }
}

}  // namespace

bool M2Sector::UpdateObjects(const M2View& view, platform::SceneObject* parentObject, M2Textures* useTextures,
                             M2RendererList& renderers, bool wireframe) {
    (void)wireframe;
    // The nearest set on the way up wins: a sector without its own passes the one it received on
    // to its children, so a leaf may show the set of an ancestor several levels above.
    M2Textures* used = textures != nullptr ? textures : useTextures;
    bool changed = false;

    if (IsSplit() || hintInvisible) {
        if (sectorObject != nullptr) {
            // Hiding comes first because FreeSectorObject throws on an active object.
            if (sectorObject->active) {
                sectorObject->SetActive(false, nullptr, parentObject, renderers);
                changed = true;
            }
            // Roots keep their object, hidden, for the whole run.
            if (key.lod > 0) {
                M2ObjectCache::FreeSectorObject(sectorObject);
                sectorObject = nullptr;
            }
        }
        // Below the roots the object has just been freed and is null, so in this branch only a
        // root's hidden object can become the candidate.
        OfferRefreshCandidate(sectorObject, used);
        if (IsSplit()) {
            for (M2Sector* child : children) {
                changed |= child->UpdateObjects(view, parentObject, used, renderers, wireframe);
            }
        }
        return changed;
    }

    if (sectorObject != nullptr) {
        const bool meshMoved = sectorObject->UpdateMesh(used, false);
        changed |= meshMoved;
        const bool ownChanged = used == textures && textures->changed;
        // The uv now place `used`: its textures go on the material in the same frame, so the object never
        // shows one set's images at another set's placement.
        if (ownChanged || meshMoved) {
            sectorObject->TextureToObject(false, used);
            if (used == textures) {
                textures->changed = false;
            }
            changed = true;
        }
    } else {
        // Both sets are handed over: the sector's own, which may be null, and the one actually to
        // be shown.
        sectorObject = M2ObjectCache::AllocSectorObject(key, Sources(), textures, used);
        changed = true;
    }
    // Covers an object just taken from the pool as well as a root's object that was hidden while
    // the root was split or out of sight.
    if (!sectorObject->active) {
        sectorObject->SetActive(true, this, parentObject, renderers);
        changed = true;
    }
    // Without a light there is no direction to judge the corners against, so the sector counts as
    // Mixed.
    sectorObject->SetDaylight(view.hasLight ? SectorDaylight(corners, view.normalToWorld, view.towardsLight)
                                            : Daylight::Mixed);
    OfferRefreshCandidate(sectorObject, used);
    return changed;
}

void M2Sector::SetActive(bool active, platform::SceneObject* parentObject, M2RendererList& renderers) {
    if (IsSplit()) {
        for (M2Sector* child : children) {
            child->SetActive(active, parentObject, renderers);
        }
    }
    if (sectorObject != nullptr) {
        // The sector is passed along only when showing; hiding passes null in its place.
        sectorObject->SetActive(active, active ? this : nullptr, parentObject, renderers);
    }
}

}  // namespace planet
