/*
 * Converts between projection matrices and view tangents for each eye of a stereo pair, then folds
 * both eyes into one symmetric view for culling. Of reads each eye's Tangents and Position to find
 * the widest half-angles and the distance Back. CullView and CullProjection both apply that Back,
 * so they must come from the same union.
 */
#include "platform/render/stereo_layout.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace platform {

glm::vec4 EyeLayout::Tangents() const {
    // A projection maps the tangent t on the right to clip x = (t - c)·s with s = P[0][0], c = -P[2][0] / s
    // (and so on up): clip x of ±1 lies at (±1 - P[2][0]) / P[0][0].
    const float sx = Projection[0][0] != 0.0f ? Projection[0][0] : 1.0f;
    const float sy = Projection[1][1] != 0.0f ? Projection[1][1] : 1.0f;
    return {(1.0f - Projection[2][0]) / sx, (1.0f + Projection[2][0]) / sx, (1.0f - Projection[2][1]) / sy,
            (1.0f + Projection[2][1]) / sy};
}

glm::vec3 EyeLayout::Position() const {
    return glm::vec3(glm::inverse(View)[3]);
}

glm::mat4 EyeLayout::ProjectionFor(float nearClip, float farClip) const {
    glm::mat4 p = Projection;
    // Only the depth terms depend on the clip planes, which must differ. With near 1 and far 3
    // they are -2 and -3, so z = -1 maps to depth -1 and z = -3 to 1.
    p[2][2] = -(farClip + nearClip) / (farClip - nearClip);
    p[3][2] = -2.0f * farClip * nearClip / (farClip - nearClip);
    p[2][3] = -1.0f;
    p[3][3] = 0.0f;
    p[0][3] = 0.0f;
    p[1][3] = 0.0f;
    return p;
}

glm::mat4 EyeLayout::Frustum(float tanLeft, float tanRight, float tanBottom, float tanTop) {
    glm::mat4 p(0.0f);
    p[0][0] = 2.0f / (tanLeft + tanRight);
    p[1][1] = 2.0f / (tanBottom + tanTop);
    p[2][0] = (tanRight - tanLeft) / (tanLeft + tanRight);
    p[2][1] = (tanTop - tanBottom) / (tanBottom + tanTop);
    p[2][3] = -1.0f;
    // Depth from 1 to 1000: the renderer puts the camera's own in.
    p[2][2] = -1001.0f / 999.0f;
    p[3][2] = -2000.0f / 999.0f;
    return p;
}

StereoUnion StereoUnion::Of(const StereoLayout& layout) {
    StereoUnion u;
    float halfX = 0.0f;
    float halfY = 0.0f;
    for (const EyeLayout& eye : layout.Eyes) {
        const glm::vec4 t = eye.Tangents();
        u.TanX = std::max({u.TanX, t.x, t.y});
        u.TanY = std::max({u.TanY, t.z, t.w});
        const glm::vec3 at = eye.Position();
        halfX = std::max(halfX, std::abs(at.x));
        halfY = std::max(halfY, std::abs(at.y));
        u.PixelHeight = std::max(u.PixelHeight, eye.Area.Height);
    }
    // The widened view must already span halfX and halfY at the centre eye: an offset of 0.03 with
    // TanX 1 needs Back 0.03. A zero tangent contributes nothing, avoiding a division by zero.
    u.Back = std::max(u.TanX > 0.0f ? halfX / u.TanX : 0.0f, u.TanY > 0.0f ? halfY / u.TanY : 0.0f);
    return u;
}

glm::mat4 StereoUnion::CullView(const glm::mat4& centreView) const {
    // Pushing points further down -z equals moving the apex back.
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -Back)) * centreView;
}

glm::mat4 StereoUnion::CullProjection(float nearClip, float farClip) const {
    return glm::frustum(-TanX * nearClip, TanX * nearClip, -TanY * nearClip, TanY * nearClip, nearClip,
                        farClip + Back);
}

float StereoUnion::PixelsPerUnit(int eyeHeight) const {
    // The view is 2 × TanY high at distance 1, so 1000 pixels with TanY 1 give 500.
    return TanY > 0.0f ? 0.5f * static_cast<float>(eyeHeight) / TanY : 0.0f;
}

}  // namespace platform
