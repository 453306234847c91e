#pragma once

namespace planet {

// The running number shared by sectors, render objects, meshes and texture sets: each takes the next one
// when constructed (the first is 1). The sector exposes it as M2Sector::lastId.
struct M2Sequence {
    static inline int lastId = 0;
    static int Next() { return ++lastId; }
};

}  // namespace planet
