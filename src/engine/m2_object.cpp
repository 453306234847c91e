#include "engine/m2_object.h"

#include "data/m2_sequence.h"
#include "engine/m2_mesh.h"

namespace planet {

M2Object::M2Object() : id(M2Sequence::Next()) {}

M2Object::~M2Object() = default;

}  // namespace planet
