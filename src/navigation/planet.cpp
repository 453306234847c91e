#include "navigation/planet.h"

#include "navigation/earth.h"
#include "navigation/mars.h"
#include "navigation/moon.h"

namespace planet {

const std::vector<Planet::Entry>& Planet::Planets() {
    // The keys are the object names of the planet models in the planet scene.
    static const Earth earth;
    static const Mars mars;
    static const Moon moon;
    static const std::vector<Entry> planets{
        {"Model2_Earth", &earth},
        {"Model2_Mars", &mars},
        {"Model2_Moon", &moon},
    };
    return planets;
}

const IPlanet* Planet::Find(std::string_view key) {
    for (const auto& [name, planet] : Planets()) {
        if (name == key) {
            return planet;
        }
    }
    return nullptr;
}

void Planet::SetCurrentPlanet(std::string_view name) {
    if (const IPlanet* planet = Find(name)) {
        _currentPlanet = planet;
    }
}

const IPlanet& Planet::GetCurrentPlanet() {
    if (_currentPlanet == nullptr) {
        _currentPlanet = Find("Model2_Earth");
    }
    return *_currentPlanet;
}

}  // namespace planet
