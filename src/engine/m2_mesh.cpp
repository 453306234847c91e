/*
 * Gives each sector mesh record a fresh sequence number on construction and tests whether it
 * already matches a wanted key and source.
 */
#include "engine/m2_mesh.h"

#include "data/m2_sequence.h"
#include "platform/render/mesh.h"

namespace planet {

M2Mesh::M2Mesh() : id(M2Sequence::Next()) {}

M2Mesh::~M2Mesh() = default;

bool M2Mesh::Compare(const SectorKey& k, const M2MeshSource* source) const {
    return key == k && meshSource == source;
}

void M2Mesh::SetParams(const SectorKey& k, M2MeshSource* source) {
    key = k;
    meshSource = source;
}

}  // namespace planet
