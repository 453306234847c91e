#include "engine/cloudsphere_variant.h"

#include "platform/render/texture2d.h"

namespace planet {

CloudsphereVariant::CloudsphereVariant(const CloudsphereVariant& other)
    : platform::Behaviour(other),
      Lights(other.Lights),
      Shadows(other.Shadows),
      MeshRadius(other.MeshRadius),
      Color(other.Color),
      Brightness(other.Brightness),
      RenderQueue(other.RenderQueue),
      RenderQueueOffset(other.RenderQueueOffset),
      Radius(other.Radius),
      FadeNear(other.FadeNear),
      FadeInnerRadius(other.FadeInnerRadius),
      FadeOuterRadius(other.FadeOuterRadius),
      CameraOffset(other.CameraOffset),
      LightingColor(other.LightingColor),
      LightingBrightness(other.LightingBrightness),
      RimColor(other.RimColor),
      model(other.model) {}

CloudsphereVariant::~CloudsphereVariant() = default;

}  // namespace planet
