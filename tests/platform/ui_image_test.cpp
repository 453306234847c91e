#include "platform/render/texture2d.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

using namespace platform;

namespace {

// Twice the signed area of the list's triangles, summed (counter-clockwise positive), halved.
float Area(const UiDrawList& list) {
    float twice = 0.0f;
    const auto& v = list.Vertices();
    const auto& i = list.Indices();
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        const glm::vec2 a = v[i[t]].Position;
        const glm::vec2 b = v[i[t + 1]].Position;
        const glm::vec2 c = v[i[t + 2]].Position;
        twice += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return 0.5f * twice;
}

UiDrawList& Build(Image& image, const Rect& rect, float scale = 1.0f) {
    static UiDrawList list;
    list.Begin();
    image.Populate(list, UiDrawContext{rect, scale, scale, nullptr});
    list.End();
    return list;
}

TEST(UiImage, FillAmountStaysWithinZeroAndOne) {
    Image image;
    const float cases[][2] = {{0.4f, 0.4f},
                              {1.5f, 1.0f},
                              {-0.2f, 0.0f},
                              {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                              {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        image.SetFillAmount(c[0]);
        EXPECT_EQ(image.FillAmount(), c[1]) << c[0];
    }
}

TEST(UiImage, HorizontalAndVerticalFillsGrowFromTheLeftAndTheBottom) {
    Image image;
    image.SetSprite(Sprite::Create(std::make_shared<Texture2D>(8, 8)));
    image.SetType(ImageType::Filled);
    image.SetFillAmount(0.3f);
    const Rect rect{100, 50, 200, 40};
    const UiDrawList& h = Build(image, rect);
    ASSERT_EQ(h.Vertices().size(), 4u);
    EXPECT_EQ(h.Vertices()[0].Position, glm::vec2(100, 50));
    EXPECT_EQ(h.Vertices()[2].Position, glm::vec2(160, 90));
    // The sprite is cut, not squeezed: the uv stops where the fill does.
    EXPECT_FLOAT_EQ(h.Vertices()[2].Uv.x, 0.3f);
    image.SetFillMethod(FillMethod::Vertical);
    const UiDrawList& v = Build(image, rect);
    EXPECT_EQ(v.Vertices()[2].Position, glm::vec2(300, 62));
    EXPECT_FLOAT_EQ(v.Vertices()[2].Uv.y, 0.3f);
    image.SetFillAmount(0.0f);
    EXPECT_TRUE(Build(image, rect).Vertices().empty());
}

TEST(UiImage, RadialFillSweepsClockwiseFromTheTop) {
    Image image;
    image.SetType(ImageType::Filled);
    image.SetFillMethod(FillMethod::Radial360);
    const Rect rect{0, 0, 100, 60};
    const float full = rect.w * rect.h;
    // At eighths the swept area is exactly that share of the rect.
    for (int eighths = 1; eighths <= 8; ++eighths) {
        image.SetFillAmount(static_cast<float>(eighths) / 8.0f);
        EXPECT_NEAR(Area(Build(image, rect)), full * static_cast<float>(eighths) / 8.0f, 0.01f) << eighths;
    }
    // A quarter is the top-right quarter, a half the right half.
    for (const auto& [amount, minX, minY] :
         {std::tuple{0.25f, 50.0f, 30.0f}, std::tuple{0.5f, 50.0f, 0.0f}}) {
        image.SetFillAmount(amount);
        for (const UiVertex& vertex : Build(image, rect).Vertices()) {
            EXPECT_GE(vertex.Position.x, minX - 1e-3f) << amount;
            EXPECT_GE(vertex.Position.y, minY - 1e-3f) << amount;
        }
    }
    // Between eighths the area grows steadily.
    float previous = 0.0f;
    for (int step = 1; step <= 100; ++step) {
        image.SetFillAmount(static_cast<float>(step) / 100.0f);
        const float area = Area(Build(image, rect));
        EXPECT_GT(area, previous) << step;
        previous = area;
    }
}

TEST(UiImage, SlicedBordersKeepTheirSizeAndShrinkWhenTheRectIsSmaller) {
    Image image;
    image.SetSprite(Sprite::Create(std::make_shared<Texture2D>(30, 30), {10, 10, 10, 10}));
    image.SetType(ImageType::Sliced);
    struct Case {
        Rect rect;
        float scale;
        float corner;  // the lower-left cell's side in draw units
        size_t cells;  // empty middle cells are left out
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, 1.0f, 10.0f, 9},
        {{0, 0, 400, 200}, 2.0f, 20.0f, 9},  // a high-DPI screen: border in canvas units, twice the pixels
        {{0, 0, 15, 15}, 1.0f, 7.5f, 4},     // smaller than both borders: they share the room
    };
    for (const Case& c : cases) {
        const UiDrawList& list = Build(image, c.rect, c.scale);
        ASSERT_EQ(list.Vertices().size(), c.cells * 4u);
        EXPECT_EQ(list.Vertices()[2].Position, glm::vec2(c.corner, c.corner)) << c.rect.w;
        EXPECT_FLOAT_EQ(list.Vertices()[2].Uv.x, 1.0f / 3.0f);
        // The nine cells tile the rect exactly.
        EXPECT_NEAR(Area(list), c.rect.w * c.rect.h, 0.01f);
    }
}

}  // namespace
