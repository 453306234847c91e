#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <memory>

namespace platform {

class Mesh;

// Holds the mesh its object's renderer draws. Clones share the mesh.
class MeshFilter : public Component {
public:
    MeshFilter() = default;
    MeshFilter(const MeshFilter&) = default;

    const std::shared_ptr<Mesh>& SharedMesh() const { return mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    // Grows when another mesh is set (the mesh's own changes count in its own version).
    uint64_t Version() const { return version; }

private:
    std::shared_ptr<Mesh> mesh;
    uint64_t version = 1;
};

}  // namespace platform
