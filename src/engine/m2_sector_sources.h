#pragma once

namespace platform {
class Shader;
}

namespace planet {

class CloudsphereVariant;
class M2MeshSource;
class M2TextureSource;

// What all sectors of one planet model share and hand on to their children and render objects.
struct M2SectorSources {
    M2MeshSource* meshSource = nullptr;
    M2TextureSource* textureSource = nullptr;
    platform::Shader* shader = nullptr;   // surface and extension materials
    platform::Shader* cshader = nullptr;  // cloud materials
    CloudsphereVariant* cloudsphere = nullptr;
};

}  // namespace planet
