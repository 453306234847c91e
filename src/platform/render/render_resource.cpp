#include "platform/render/render_resource.h"

#include <utility>

namespace platform {

namespace {

uint64_t nextInstanceId = 1;
bool trackDestroyed = false;

std::vector<uint64_t>& DestroyedIds() {
    static std::vector<uint64_t> ids;
    return ids;
}

}  // namespace

RenderResource::RenderResource() : instanceId_(nextInstanceId++) {}

RenderResource::RenderResource(const RenderResource&) : instanceId_(nextInstanceId++) {}

RenderResource::~RenderResource() {
    if (!trackDestroyed) {
        return;
    }
    // A destructor must not throw; losing one id only leaks one GPU copy until exit.
    try {
        DestroyedIds().push_back(instanceId_);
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
