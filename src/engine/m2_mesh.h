#pragma once

#include "data/sector_key.h"

#include <memory>

namespace platform {
class Mesh;
}

namespace planet {

class M2MeshSource;
class M2Sector;
class M2Textures;

// One sector's surface, cloud and skirt meshes, with the key they were built for and the texture placement
// their uv were last written for. Owned by a pooled render object and rebuilt in place when it is
// re-targeted.
class M2Mesh {
public:
    M2Mesh();
    M2Mesh(const M2Mesh&) = delete;
    M2Mesh& operator=(const M2Mesh&) = delete;
    ~M2Mesh();

    bool cached = false;
    M2Sector* sector = nullptr;
    M2MeshSource* meshSource = nullptr;
    SectorKey key;  // side, lod, lodx, lody
    std::shared_ptr<platform::Mesh> mesh;
    std::shared_ptr<platform::Mesh> meshCld;
    std::shared_ptr<platform::Mesh> meshExt;
    const M2Textures* texturesUV = nullptr;
    float uvX = 0.0f;
    float uvY = 0.0f;
    float uvSize = 0.0f;
    int id = 0;

    // Same key and the same mesh source object.
    bool Compare(const SectorKey& k, const M2MeshSource* source) const;
    void SetParams(const SectorKey& k, M2MeshSource* source);
};

}  // namespace planet
