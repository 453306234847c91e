#include "engine/m2_mesh.h"

#include "data/m2_sequence.h"
#include "platform/render/mesh.h"

namespace planet {

M2Mesh::M2Mesh() : id(M2Sequence::Next()) {}

M2Mesh::~M2Mesh() = default;

bool M2Mesh::Compare(int s, int l, int x, int y, const M2MeshSource* source) const {
    return side == s && lod == l && lodx == x && lody == y && meshSource == source;
}

void M2Mesh::SetParams(int s, int l, int x, int y, M2MeshSource* source) {
    side = s;
    lod = l;
    lodx = x;
    lody = y;
    meshSource = source;
}

}  // namespace planet
