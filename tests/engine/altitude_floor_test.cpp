#include "engine/altitude_floor.h"

#include "data/tile_levels.h"
#include "engine/m2_model.h"
#include "engine/m2_view.h"
#include "platform/math/rotation.h"
#include "services/viewer_settings.h"
#include "tree_test_support.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace planet {
namespace {

constexpr float KM_PER_RADIUS = 6371.0f;

TEST(AltitudeFloor, TheShippedDepthKeepsTheSpecifiedAltitudeAndEachDeeperLevelHalvesIt) {
    struct Case {
        int maxLod;
        float km;
    };
    const Case cases[] = {
        {8, 280.0f}, {12, 280.0f},  {13, 280.0f},  {14, 140.0f}, {15, 70.0f},
        {17, 17.5f}, {20, 2.1875f}, {24, 2.1875f},  // deeper than any bake: the floor stays where the
                                                    // camera's numbers still hold
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(AltitudeFloor(c.maxLod), c.km) << "maxLod " << c.maxLod;
    }
}

// The sector tree of one planet grown by the real split rule (hints and sectors passes) under a camera
// looking straight down at `place` from `km` above the ground, until it stops changing.
class SplitRule : public ::testing::Test {
protected:
    void SetUp() override {
        // No level owns textures: the passes split and merge on sizes alone.
        source.maxLod = SERVER_LEVEL_OFFSET - 1;
    }
    void TearDown() override {
        FreeRoots();
        M2SectorCache::ForgetSources(&mesh, &source);
    }

    // The deepest level, in server numbering, that the split rule makes.
    int DeepestLevel(const glm::vec3& place, float km, int width, int height) {
        platform::Screen::SetSize(width, height);
        const glm::vec3 down = glm::normalize(place);
        world.cameraObject->Transform().SetPosition(down * (1.0f + km / KM_PER_RADIUS));
        world.cameraObject->Transform().SetRotation(platform::LookRotation(-down, AnyUp(down)));
        world.camera->SetNearClipPlane(0.5f * km / KM_PER_RADIUS);
        const M2SectorSources sources{&mesh, &source, tree_testing::SurfaceShader(),
                                      tree_testing::CloudShader(), nullptr};
        for (int side = 0; side < 6; ++side) {
            roots[static_cast<size_t>(side)] =
                M2SectorCache::AllocSector(side, SectorKey{side, 0, 0, 0}, nullptr, sources);
        }
        M2View view;
        view.UpdateView(*world.camera, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), planet.Transform());
        const glm::vec3 scale(1.0f);
        const platform::Plane horizon = M2Model::HorizonPlane(view.localToCameraMatrix, scale);
        const float tolerance = M2Model::HORIZON_TOLERANCE;
        M2RendererList renderers;
        for (int frame = 0, still = 0; frame < 200 && still < 3; ++frame) {
            bool changed = false;
            for (M2Sector* root : roots) {
                root->UpdateHints(horizon, view, tolerance);
            }
            for (M2Sector* root : roots) {
                changed |= root->UpdateSectors(nullptr, renderers);
            }
            still = changed ? 0 : still + 1;
        }
        int deepest = 0;
        for (M2Sector* root : roots) {
            deepest = std::max(deepest, tree_testing::MaxDepth(root));
        }
        FreeRoots();
        return ServerLevel(deepest);
    }

    void FreeRoots() {
        for (M2Sector*& root : roots) {
            if (root != nullptr) {
                M2SectorCache::FreeSector(root);
                root = nullptr;
            }
        }
    }

    static glm::vec3 AnyUp(const glm::vec3& down) {
        return std::abs(down.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    }

    tree_testing::ModelWorld world;
    platform::SceneObject& planet = world.engine.CreateObject("planet");
    M2MeshSource mesh;
    M2TextureSource source;
    std::array<M2Sector*, 6> roots{};
};

TEST_F(SplitRule, AtTheFloorTheDeepestLevelIsAskedForAsTheShippedTreesIsAt280Km) {
    struct Place {
        const char* name;
        glm::vec3 direction;
    };
    // A face's centre, the middle of an edge and a corner: the cube's sectors are largest on the sphere at
    // a face's centre and smallest at its corners.
    const Place places[] = {
        {"face centre", {0.0f, 0.0f, -1.0f}},
        {"near an edge", {0.0f, 0.95f, -1.0f}},
        {"near a corner", {0.95f, 0.95f, -1.0f}},
        {"Milan", {-0.1157f, 0.7133f, 0.6914f}},
    };
    const std::array<std::array<int, 2>, 2> screens = {{{1280, 720}, {1920, 1080}}};
    for (const auto& screen : screens) {
        for (const Place& place : places) {
            const std::string where = std::string(place.name) + " at " + std::to_string(screen[0]) + "x" +
                                      std::to_string(screen[1]);
            const int shipped =
                DeepestLevel(place.direction, ViewerSettings::CameraAltitudeNear, screen[0], screen[1]);
            EXPECT_GE(shipped, SHIPPED_MAX_LOD) << where;
            EXPECT_FLOAT_EQ(AltitudeFloor(SHIPPED_MAX_LOD), ViewerSettings::CameraAltitudeNear);
            for (const int maxLod : {15, 17, DEEPEST_MAX_LOD}) {
                const int atFloor =
                    DeepestLevel(place.direction, AltitudeFloor(maxLod), screen[0], screen[1]);
                // Reached, with no more to spare than the shipped tree has at 280 km: a floor too high
                // leaves the last levels unseen, one too low brings the camera nearer the ground (and the
                // near plane) than the tree needs.
                EXPECT_GE(atFloor, maxLod) << where << ", maxLod " << maxLod;
                EXPECT_LE(atFloor - maxLod, shipped - SHIPPED_MAX_LOD) << where << ", maxLod " << maxLod;
            }
        }
    }
}

}  // namespace
}  // namespace planet
