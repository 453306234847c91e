/*
 * Swaps the shared mesh and raises the version only when the pointer differs.
 */
#include "platform/render/mesh_filter.h"

#include "platform/render/mesh.h"

#include <utility>

namespace platform {

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> newMesh) {
    if (newMesh != mesh) {
        mesh = std::move(newMesh);
        ++version;
    }
}

}  // namespace platform
