#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Identity and change counter shared by meshes, materials and textures. A GPU backend keys its copies by
// InstanceId and uploads again only when Version moved on; it frees the copies of destroyed resources.
class RenderResource {
public:
    uint64_t InstanceId() const { return instanceId; }
    // Starts at 1 and grows by one on every change a backend would have to upload.
    uint64_t Version() const { return version; }

    // Appends the ids of resources destroyed since the last call to `out`. Ids are recorded only from the
    // first call on (so nothing piles up without a backend): a backend calls it before its first upload.
    static void TakeDestroyed(std::vector<uint64_t>& out);

protected:
    RenderResource();
    // A copy is a new resource: own id, fresh version.
    RenderResource(const RenderResource&);
    RenderResource& operator=(const RenderResource&) = delete;
    ~RenderResource();

    void Changed() { ++version; }

private:
    uint64_t instanceId;
    uint64_t version = 1;
};

}  // namespace platform
