#pragma once

namespace platform {

// Whether a renderer casts shadows.
enum class ShadowCasting { Off, On, TwoSided, ShadowsOnly };

}  // namespace platform
