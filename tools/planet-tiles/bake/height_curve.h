#pragma once

#include <span>
#include <utility>
#include <vector>

namespace planet {

// Metres above sea level of an elevation image's 8-bit value, for images whose scale is not linear:
// piecewise linear between knots (value, metres), evaluated at continuous values so that an interpolated
// height stays smooth.
class HeightCurve {
public:
    using Knot = std::pair<double, double>;

    HeightCurve() = default;
    // Knots in increasing value with non-decreasing metres, from value 0 to 255. Throws std::invalid_argument
    // otherwise.
    explicit HeightCurve(std::span<const Knot> knots);

    // The calibrated scale of the 10800x5400 elevation tiles with sea floor that fetch-imagery gets for the
    // Earth. Fitted by matching every 5-minute cell of a metre grid (ETOPO5) where the tiles are locally
    // flat to the tile's value there (the median per value), sea level pinned at the value the flat coasts
    // take, and above 5400 m, where the grid's cells average peaks away, by the highest summits' values.
    static const HeightCurve& EarthRelief();

    bool Empty() const { return knots.empty(); }
    // Metres at a value 0..255 (clamped).
    double Metres(double value) const;

private:
    std::vector<Knot> knots;
};

}  // namespace planet
