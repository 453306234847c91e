#pragma once

#include <cstddef>
#include <cstdint>

namespace planet {

// Coherent simplex noise in two, three and four dimensions, with box-blurred and seamlessly tiling forms.
// All arithmetic is single precision, so results are reproducible bit for bit across platforms.
class XNoise {
public:
    // Edge midpoints of a cube; the 2D noise uses the first two components.
    static const int grad3[12][3];
    // Vectors with one zero component and three of +-1.
    static const int grad4[32][4];
    // Corner traversal order of the 4D simplex for each of the 24 valid magnitude orderings.
    static const int simplex[64][4];
    // The permutation of improved Perlin noise.
    static const int p[256];
    // p repeated twice so hash chains need no wrapping; all zeros until Init runs.
    static int perm[512];

    // Fills perm from p. Call before the first evaluation; must not run while another thread evaluates noise.
    static void Init();

    // Truncates toward zero and subtracts 1 unless x > 0: fastfloor(0) is -1, fastfloor(-2) is -3.
    static int32_t fastfloor(float x);

    static float dot(const int* g, float x, float y);
    static float dot(const int* g, float x, float y, float z);
    static float dot(const int* g, float x, float y, float z, float w);

    // Simplex noise, roughly within [-1, 1].
    static float Noise(float xin, float yin);
    static float Noise(float xin, float yin, float zin);
    static float Noise(float x, float y, float z, float w);
    // The 3D noise of `count` points at once, four at a time: out[i] is Noise(x[i], y[i], z[i]) bit for bit.
    static void Noise(size_t count, const float* x, const float* y, const float* z, float* out);

    // Mean of Noise over the grid of spacing stepSize from -stepSize to +stepSize around the point (nominally
    // 3x3 or 3x3x3x3 samples). Positions are accumulated in single precision, so a row's last sample can
    // land past the bound and be skipped. stepSize must be greater than 0.
    static float BlurredNoise(float stepSize, float x, float y);
    static float BlurredNoise(float stepSize, float x, float y, float z, float w);

    // 2D noise with period 1 in x and in y, taken on a torus in 4D; dx and dy set how many features fit in
    // one period, xyOffset shifts the torus through the noise field.
    static float SeamlessNoise(float x, float y, float dx, float dy, float xyOffset);
};

}  // namespace planet
