#include "platform/render/mesh_filter.h"

#include "platform/render/mesh.h"

#include <utility>

namespace platform {

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    if (mesh != mesh_) {
        mesh_ = std::move(mesh);
        ++version_;
    }
}

}  // namespace platform
