#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class Mesh;

// The GPU copy of a mesh: a vertex array with one buffer of all channels (each in its own block) and an
// index buffer.
struct GlMesh {
    unsigned VertexArray = 0;
    unsigned VertexBuffer = 0;
    unsigned IndexBuffer = 0;
    int IndexCount = 0;
    uint64_t Version = 0;
    size_t VertexBytes = 0;
    size_t IndexBytes = 0;
};

// GPU copies of meshes keyed by instance id. A mesh is uploaded when first drawn and again only when its
// version moved on; buffers are refilled in place when the sizes stay.
class GlMeshCache {
public:
    GlMeshCache() = default;
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;
    ~GlMeshCache();

    // The up-to-date copy; null for a mesh without triangles.
    const GlMesh* Get(const Mesh& mesh);
    void Release(uint64_t instanceId);
    size_t Count() const { return meshes.size(); }
    // Uploads since construction, for tests and benchmarks.
    uint64_t Uploads() const { return uploads; }

private:
    void Upload(const Mesh& mesh, GlMesh& gl);

    std::unordered_map<uint64_t, GlMesh> meshes;
    std::vector<uint8_t> scratch;
    uint64_t uploads = 0;
};

}  // namespace platform
