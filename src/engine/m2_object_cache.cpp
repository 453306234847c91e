/*
 * Hands out render objects to sectors and takes them back, so that meshes and scene objects can be
 * used again. A request looks first for a free object with the same key and mesh source, then
 * recycles the oldest free one if the list is long enough, and otherwise constructs one. An object
 * leaves the free list with cached cleared and returns with it set; a flag that disagrees throws.
 */
#include "engine/m2_object_cache.h"

#include "engine/m2_mesh.h"
#include "platform/core/errors.h"

namespace planet {

namespace {

[[noreturn]] void CachedFlagMismatch() {
    throw platform::InternalError("Internal Error (cached flag mismatch)");
}

// Takes `obj` out of the free list: it must be free and hidden.
void CheckTaken(const M2Object& obj) {
    if (!obj.cached) {
        CachedFlagMismatch();
    }
    if (obj.active) {
        throw platform::InternalError("Internal Error (allocating active sector object)");
    }
}

}  // namespace

M2Object* M2ObjectCache::AllocSectorObject(const SectorKey& key, const M2SectorSources& sources,
                                           M2Textures* textures, M2Textures* useTextures) {
    for (auto it = freeCache.begin(); it != freeCache.end(); ++it) {
        M2Object* obj = *it;
        // The texture source is not compared, so a match may come from another one; the fields
        // assigned below bring it up to date.
        if (!obj->Compare(key, sources.meshSource)) {
            continue;
        }
        CheckTaken(*obj);
        // Erasing invalidates `it`, which is fine only because both paths below return without
        // going round the loop again.
        freeCache.erase(it);
        obj->textureSource = sources.textureSource;
        obj->textures = textures;
        obj->shader = sources.shader;
        obj->cached = false;
        if (!obj->gameObject) {
            // Its scene objects went with their scene: build them again around the kept meshes.
            obj->CreateObject(textures, useTextures);
            return obj;
        }
        // Same key: the meshes and materials are reused as they are, only uv and textures follow the set.
        obj->UpdateMesh(useTextures, true);
        obj->TextureToObject(false, useTextures);
        return obj;
    }

    M2Object* obj = nullptr;
    if (freeCache.size() >= RECYCLE_COUNT) {
        // Frees append at the back, so the front is the oldest. With 100 free objects a new one is
        // constructed; with 101 this one is re-targeted.
        obj = freeCache.front();
        CheckTaken(*obj);
        freeCache.erase(freeCache.begin());
        obj->cached = false;
    } else {
        allCache.push_back(std::make_unique<M2Object>());
        obj = allCache.back().get();
    }
    obj->SetParams(key, sources);
    obj->CreateObject(textures, useTextures);
    return obj;
}

void M2ObjectCache::FreeSectorObject(M2Object* sectorObject) {
    if (sectorObject->cached) {
        CachedFlagMismatch();
    }
    if (sectorObject->active) {
        throw platform::InternalError("Internal Error (freeing active sector object)");
    }
    sectorObject->cached = true;
    sectorObject->ReleaseTextures();
    freeCache.push_back(sectorObject);
}

void M2ObjectCache::ForgetSources(const M2MeshSource* meshSource, const M2TextureSource* textureSource) {
    for (M2Object* obj : freeCache) {
        if (obj->meshSource == meshSource) {
            obj->meshSource = nullptr;
            if (obj->mesh) {
                obj->mesh->meshSource = nullptr;
            }
        }
        if (obj->textureSource == textureSource) {
            obj->textureSource = nullptr;
        }
    }
}

void M2ObjectCache::Reset() {
    // The raw pointers go first, as they point at objects that allCache destroys.
    freeCache.clear();
    allCache.clear();
}

}  // namespace planet
