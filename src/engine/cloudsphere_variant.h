#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/render/color.h"
#include "platform/render/gradient.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Camera;
class Component;
class Light;
class Material;
class Texture2D;
}  // namespace platform

namespace planet {

class M2Model;
class M2Object;
class M2Sector;

// Bases a cloud material's render queue is counted from.
enum class CloudRenderQueue : int {
    Background = 1000,
    Geometry = 2000,
    AlphaTest = 2450,
    Transparent = 3000,
    Overlay = 4000,
};

// Turns the "clouds" children of a planet model's render objects into a lit cloud shell: feeds the cloud
// materials with lookup textures, colour, fading and queue, writes up to two lights into them after every
// frame, scales the cloud objects to the shell's radius and may push them away from each rendering camera.
// It follows the model's sector tree and never creates or frees render objects.
class CloudsphereVariant : public platform::Behaviour {
public:
    CloudsphereVariant() = default;
    // Copies the settings; the copy builds its own lookup textures and light slots.
    CloudsphereVariant(const CloudsphereVariant& other);
    CloudsphereVariant& operator=(const CloudsphereVariant&) = delete;
    ~CloudsphereVariant() override;

    std::vector<platform::Handle<platform::Light>> Lights;       // candidate light sources
    std::vector<platform::Handle<platform::Component>> Shadows;  // not read here
    float MeshRadius = 1.0f;                                     // radius of the cloud mesh
    platform::Color Color = platform::Color::White();
    float Brightness = 1.0f;  // multiplies Color
    CloudRenderQueue RenderQueue = CloudRenderQueue::Transparent;
    int RenderQueueOffset = 0;
    float Radius = 1.5f;  // radius of the cloud shell
    bool FadeNear = false;
    float FadeInnerRadius = 0.25f;
    float FadeOuterRadius = 0.5f;
    // Distance by which cloud objects are pushed away from a rendering camera; 0 turns it off.
    float CameraOffset = 0.0f;
    std::optional<platform::Gradient> LightingColor;
    std::optional<platform::Gradient> LightingBrightness;
    std::optional<platform::Gradient> RimColor;
    platform::Handle<M2Model> model;  // none: the model on this object, found on demand
    std::shared_ptr<platform::Texture2D> LightingLut;
    std::shared_ptr<platform::Texture2D> RimLut;
    bool startCalled = false;
    bool updateRimLutCalled = false;
    bool updateLightingLutCalled = false;
    bool updateAllMaterialsCalled = false;
    bool updateAllModelsCalled = false;

    static inline const std::vector<platform::GradientColorKey> defaultLightingBrightness{
        {platform::Color::Black(), 0.4f}, {platform::Color::White(), 0.6f}};
    static inline const std::vector<platform::GradientColorKey> defaultLightingColor{
        {platform::Color::Red(), 0.25f}, {platform::Color::White(), 0.5f}};
    static inline const std::vector<platform::GradientColorKey> defaultRimColor{
        {platform::Color::Blue(), 0.0f}, {platform::Color::White(), 0.5f}};

    float lastScale = 1.0f;
    glm::vec3 lastScaleV{1.0f, 1.0f, 1.0f};
    // One entry per light slot; all three empty when no light qualifies.
    std::vector<glm::vec3> lightDirections;
    std::vector<glm::vec4> lightPositions;
    std::vector<platform::Color> lightColors;

    // Side of the lookup textures' single column.
    static constexpr int LUT_SIZE = 64;

    void UpdateRimLut();
    void UpdateLightingLut();

    void UpdateMaterials();
    void UpdateMaterials_OneMaterial(platform::Material& material);
    void UpdateMaterials_Childs(M2Sector& parent);

    void UpdateModels();
    void UpdateModels_OneObject(M2Object& obj);
    void UpdateModels_Childs(M2Sector& parent);

    void UpdateLights_Prepare(const glm::vec3& center);
    void UpdateLights_OneMaterial(M2Object& obj);
    void UpdateLights_Childs(M2Sector& parent);

    void CameraPreCull(platform::Camera& camera);
    void CameraPreCull_OneObject(platform::Camera& camera, M2Object& obj);
    void CameraPreCull_Childs(platform::Camera& camera, M2Sector& parent);
    void CameraPostRender(platform::Camera& camera);
    void CameraPostRender_OneObject(platform::Camera& camera, M2Object& obj);
    void CameraPostRender_Childs(platform::Camera& camera, M2Sector& parent);

    // Runs each one-time step whose mark is not set yet.
    void CheckUpdateCalls();

    // The model whose tree it follows: `model`, else the one on this object; null if neither.
    M2Model* Model();

    void OnStart() override;
    void OnEnable() override;
    void OnLateUpdate() override;
    void OnPreCull(platform::Camera& camera) override;
    void OnPostRender(platform::Camera& camera) override;
    void OnDestroy() override;

private:
    // Gradients missing from the scene are made from the default keys.
    void CreateMissingGradients();
    // The model exists and at least one of its roots does.
    bool ModelHasRoots();
};

}  // namespace planet
