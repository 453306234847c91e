#pragma once

#include "planet-tiles/bake/equirect_image.h"
#include "planet-tiles/bake/land_mask.h"

namespace planet {

// Some colour images paint lakes and rivers over the land as specks of flat light blue or grey, and the
// coasts as pale rims. Where the land polygons say land, a pixel bluer than the land around it (blue over the
// mean of red and green, by more than PAINT_MARGIN above that measure's mean within PAINT_RADIUS pixels) is
// painted over with the mean colour of the land pixels within that radius that are not. Water that the
// polygons know (the sea) stays as it is; a pixel with no such land around it (inside a large lake) too.
class PaintedWater {
public:
    static constexpr int PAINT_RADIUS = 7;
    static constexpr int PAINT_MARGIN = 10;

    // `image`: RGB, row-major, top row first, covering `extent`. Returns the number of pixels painted over.
    static size_t PaintOver(RawImage& image, const ImageExtent& extent, const LandMask& land);
};

}  // namespace planet
