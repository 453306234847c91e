#include "platform/render/render_resource.h"

#include <utility>

namespace platform {

namespace {

uint64_t nextInstanceId = 1;
bool trackDestroyed = false;

// Never destroyed: the process-wide pools release their textures and materials during static
// destruction, possibly after this list would otherwise be gone.
std::vector<uint64_t>& DestroyedIds() {
    static auto* ids = new std::vector<uint64_t>();
    return *ids;
}

}  // namespace

RenderResource::RenderResource() : instanceId(nextInstanceId++) {}

RenderResource::RenderResource(const RenderResource&) : instanceId(nextInstanceId++) {}

RenderResource::~RenderResource() {
    if (!trackDestroyed) {
        return;
    }
    // A destructor must not throw; losing one id only leaks one GPU copy until exit.
    try {
        DestroyedIds().push_back(instanceId);
    } catch (...) {
    }
}

void RenderResource::TakeDestroyed(std::vector<uint64_t>& out) {
    trackDestroyed = true;
    auto& ids = DestroyedIds();
    out.insert(out.end(), ids.begin(), ids.end());
    ids.clear();
}

}  // namespace platform
