#pragma once

#include <vector>

namespace planet {

class M2Model;

// The planet models under the one object tagged ModelNames::PlanetModelRootTag, hidden ones included, in
// hierarchy order (none without such an object): what the menus switch on and off by name.
void FindPlanetModels(std::vector<M2Model*>& out);

}  // namespace planet
