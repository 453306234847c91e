#include "engine/m2_sector.h"

#include "data/m2_texture_loader.h"
#include "data/m2_textures_cache.h"
#include "engine/cloudsphere_variant.h"
#include "engine/m2_model.h"
#include "engine/m2_object.h"
#include "engine/m2_view.h"
#include "platform/core/errors.h"
#include "platform/io/file_stream.h"
#include "platform/render/texture2d.h"
#include "services/message_box_recorder.h"
#include "tree_test_support.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace planet {
namespace {

using tree_testing::HEADER_ONLY;
using tree_testing::MakeJpeg;
using tree_testing::TempFolder;
using tree_testing::TestSources;

// A view whose matrix is the identity and whose four side planes all face +z, so that every point in front
// of the eye is inside; tan = 1 makes a unit edge at depth 1 cover half the view's height.
M2View SquareView(float screenHeight) {
    M2View view;
    view.screenWidth = 1280.0f;
    view.screenHeight = screenHeight;
    view.tan = 1.0f;
    view.nearClipPlane = 0.1f;
    view.farClipPlane = 10.0f;
    for (platform::Plane& plane : view.frustumPlanes) {
        plane.Normal = glm::vec3(0.0f, 0.0f, 1.0f);
    }
    return view;
}

// A horizon plane so far behind the sectors that nothing lies beyond it.
platform::Plane NoHorizon() {
    platform::Plane plane;
    plane.Normal = glm::vec3(0.0f, 0.0f, -1.0f);
    plane.Distance = 10.0f;
    return plane;
}

// The unit square at depth z: each of its four edges has ScreenSize 0.5 / z with tan 1.
void PlaceSquare(M2Sector& sector, float z = 1.0f) {
    sector.corners = {glm::vec3(0.0f, 0.0f, z), glm::vec3(1.0f, 0.0f, z), glm::vec3(0.0f, 1.0f, z),
                      glm::vec3(1.0f, 1.0f, z)};
}

void PlaceSubtree(M2Sector* sector, float z) {
    tree_testing::Walk(sector, [z](M2Sector& s) { PlaceSquare(s, z); });
}

class SectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_testing::ResetPools();
        platform::Log::SetQuiet(true);
        NetworkMonitor::Available(false);
    }
    void TearDown() override {
        sources.reset();
        tree_testing::ResetPools();
        platform::Log::SetQuiet(false);
    }

    // Sources over a file of complete trees of `levels` levels, all records with `flags`.
    TestSources& Planet(
        int levels, uint8_t flags, int maxLod,
        const std::function<void(testing::CacheFileBuilder&, const tree_testing::TreeOffsets&)>& edit = {}) {
        const auto path = folder.Path() / "earth.cache";
        offsets = tree_testing::WriteTreeFile(path, levels, flags, maxLod, edit);
        sources = std::make_unique<TestSources>(path, "earth.cache", maxLod);
        return *sources;
    }

    TempFolder folder;
    tree_testing::TreeOffsets offsets;
    std::unique_ptr<TestSources> sources;
    M2RendererList renderers;
};

TEST(M2SectorScreenSize, IsTheShareOfTheViewHeightAtTheNearerDepth) {
    struct Case {
        glm::vec3 a, b;
        float tan;
        float expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 1}, 1.0f, 0.5f},
        {{0, 0, 2}, {0, 3, 4}, 1.0f, 0.75f},  // the nearer end sets the depth
        {{0, 0, -2}, {4, 0, 3}, 2.0f, 0.5f},  // depths count by magnitude
        {{1, 1, 1}, {1, 1, 5}, 1.0f, 0.0f},   // a segment along the view axis covers nothing
        {{0, 0, 1}, {3, 4, 1}, 0.5f, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(M2Sector::ScreenSize(c.a, c.b, c.tan), c.expected);
        EXPECT_FLOAT_EQ(M2Sector::ScreenSize(c.b, c.a, c.tan), c.expected);
    }
}

TEST_F(SectorTest, SplitAndMergeThresholdsOnTheSmallestEdge) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    struct Case {
        const char* name;
        float screenHeight;  // size in pixels = screenHeight * 0.5
        bool split;          // the sector is split, with all four children out of sight
        bool hintSplit;
        bool hintMerge;
    };
    const Case cases[] = {
        {"exactly 337.92 neither splits nor merges", 675.84f, false, false, false},
        {"just above 337.92 splits", std::nextafter(675.84f, 1e9f), false, true, false},
        {"between the thresholds", 500.0f, false, false, false},
        {"exactly 138.24 does not merge", 276.48f, false, false, false},
        {"just below 138.24 merges", std::nextafter(276.48f, 0.0f), false, false, true},
        {"a split sector above 337.92 gets no hint", 2000.0f, true, false, false},
        {"a split sector below 138.24 may merge", 100.0f, true, false, true},
    };
    M2Sector* root = planet.Root(0);
    root->SplitSector();
    M2Sector* sector = root->children[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.split && !sector->IsSplit()) {
            sector->SplitSector();
        }
        PlaceSquare(*sector);
        if (sector->IsSplit()) {
            // Behind the far plane: the children are out of sight, so the sector is judged itself.
            for (int i = 0; i < 4; ++i) {
                PlaceSquare(*sector->children[i], 50.0f);
            }
        }
        sector->UpdateHints(NoHorizon(), SquareView(c.screenHeight), -0.1f);
        EXPECT_FALSE(sector->hintInvisible);
        EXPECT_EQ(sector->hintSplit, c.hintSplit);
        EXPECT_EQ(sector->hintMerge, c.hintMerge);
    }
}

TEST_F(SectorTest, ASectorWantsTexelsForItsLongestEdgeAndItsSetIsRefinedWhenDecodedSmaller) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(0);
    root->SplitSector();
    M2Sector* sector = root->children[2];
    // Seen at a slant: 1 unit wide, a quarter of a unit deep at depth 1, over 675.84 pixels (twice the split
    // size): 337.92 by 84.48 pixels, which a 256 px tile fills at the density the levels were made for.
    sector->corners = {glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(1.0f, 0.0f, 1.0f), glm::vec3(0.0f, 0.25f, 1.0f),
                       glm::vec3(1.0f, 0.25f, 1.0f)};
    sector->UpdateHints(NoHorizon(), SquareView(2.0f * M2Sector::SPLIT_SIZE), -0.1f);
    ASSERT_FALSE(sector->hintInvisible);
    EXPECT_EQ(sector->texelsWanted, 256);
    // Out of sight it keeps what it wanted when last seen.
    sector->UpdateHints(NoHorizon(), SquareView(4.0f * M2Sector::SPLIT_SIZE), -0.1f);
    EXPECT_EQ(sector->texelsWanted, 512);
    PlaceSquare(*sector, 50.0f);
    sector->UpdateHints(NoHorizon(), SquareView(800.0f), -0.1f);
    ASSERT_TRUE(sector->hintInvisible);
    EXPECT_EQ(sector->texelsWanted, 512);

    // Its set was decoded at 256 of 1024: wanting 512 now, the textures pass asks for finer ones.
    sector->hintInvisible = false;
    sector->textures = M2TexturesCache::AllocTexturesForLoading(&planet.textureSource);
    M2Textures* own = sector->textures;
    own->texelsDecoded = 256;
    own->texelsInImage = 1024;
    sector->UpdateTextures();
    EXPECT_EQ(own->texelsWanted, 512);
    EXPECT_EQ(M2TextureLoader::refinePool, std::vector<M2Textures*>{own});
    // Wanting 200, 256 are enough: nothing is asked.
    M2TextureLoader::refinePool.clear();
    sector->texelsWanted = 200;
    sector->UpdateTextures();
    EXPECT_EQ(own->texelsWanted, 200);
    EXPECT_TRUE(M2TextureLoader::refinePool.empty());
}

// The planet seen from `distance` radii on its -z axis, looking along +z, 60 degrees over 720 pixels: camera
// space is model space moved by the distance, and every point in front of the eye is inside the view.
M2View PlanetView(float distance) {
    M2View view = SquareView(720.0f);
    view.tan = std::tan(glm::radians(30.0f));
    view.farClipPlane = 100.0f;
    view.localToCameraMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, distance));
    return view;
}

TEST_F(SectorTest, SectorsOnTheLimbSplitWhileTheirGridWouldDrawItWithCorners) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    // Seen from the -z axis the limb runs over the four side faces (1, 3, 0, 4). A root's cells are 13.7
    // degrees across their diagonal: their chords sink 1.25 px below the limb from 4 radii, 0.4 px from 12.
    // None of these roots is split by its size on the screen.
    struct Case {
        const char* name;
        int side;
        float distance;
        bool split;
    };
    const Case cases[] = {
        {"a face on the limb, near", 1, 4.0f, true},  {"another face on the limb, near", 4, 4.0f, true},
        {"the face towards the eye", 5, 4.0f, false}, {"the face behind the planet", 2, 4.0f, false},
        {"a face on the limb, far", 1, 12.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const M2View view = PlanetView(c.distance);
        const platform::Plane horizon = M2Model::HorizonPlane(view.localToCameraMatrix, glm::vec3(1.0f));
        M2Sector* root = planet.Root(c.side);
        root->UpdateHints(horizon, view, -0.29f);
        EXPECT_FALSE(root->hintInvisible);
        EXPECT_EQ(root->hintSplit, c.split);
    }

    // Split, a limb root keeps its children though they are small enough to merge: merged, its grid would
    // draw the corners again.
    const M2View near = PlanetView(4.0f);
    const platform::Plane horizon = M2Model::HorizonPlane(near.localToCameraMatrix, glm::vec3(1.0f));
    M2Sector* root = planet.Root(1);
    root->SplitSector();
    root->UpdateHints(horizon, near, -0.29f);
    EXPECT_FALSE(std::all_of(root->children.begin(), root->children.end(),
                             [](const M2Sector* child) { return child->hintMerge; }));
    // It keeps them down to half the error that splits (from 12 radii it still does); from 30 radii the
    // same children merge as their size says.
    const M2View far = PlanetView(30.0f);
    root->UpdateHints(M2Model::HorizonPlane(far.localToCameraMatrix, glm::vec3(1.0f)), far, -0.29f);
    EXPECT_TRUE(std::all_of(root->children.begin(), root->children.end(),
                            [](const M2Sector* child) { return child->hintMerge || child->hintInvisible; }));
}

TEST_F(SectorTest, VisibilityByDepthViewAndHorizon) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(2);
    root->SplitSector();
    struct Case {
        const char* name;
        bool useRoot;
        std::function<void(M2Sector&, M2View&, platform::Plane&, float&)> setup;
        bool invisible;
        platform::Color color;
    };
    const platform::Color white = platform::Color::White();
    const platform::Color red = platform::Color::Red();
    const platform::Color green = platform::Color::Green();
    const Case cases[] = {
        {"in front, inside", false, [](M2Sector&, M2View&, platform::Plane&, float&) {}, false, white},
        {"behind the far plane", false,
         [](M2Sector& s, M2View&, platform::Plane&, float&) { PlaceSquare(s, 11.0f); }, true, red},
        {"nearer than the near plane", false,
         [](M2Sector& s, M2View&, platform::Plane&, float&) { PlaceSquare(s, 0.05f); }, true, red},
        {"one corner within the depth range is enough", false,
         [](M2Sector& s, M2View&, platform::Plane&, float&) {
             PlaceSquare(s, 20.0f);
             s.corners[3].z = 5.0f;
         },
         false, white},
        {"outside one side plane (on the plane counts as outside)", false,
         [](M2Sector&, M2View& v, platform::Plane&, float&) {
             v.frustumPlanes[1].Normal = {-1.0f, 0.0f, 0.0f};
         },
         true, red},
        {"one corner inside every side plane is enough", false,
         [](M2Sector&, M2View& v, platform::Plane&, float&) {
             v.frustumPlanes[3].Normal = glm::normalize(glm::vec3(-1.0f, -1.0f, 1.5f));
         },
         false, white},
        {"all corners beyond the horizon tolerance", false,
         [](M2Sector&, M2View&, platform::Plane& p, float& d) {
             p.Distance = 0.5f;  // every corner at -0.5
             d = -0.4f;
         },
         true, green},
        {"beyond the horizon plane but within the tolerance", false,
         [](M2Sector&, M2View&, platform::Plane& p, float& d) {
             p.Distance = 0.5f;
             d = -0.6f;
         },
         false, white},
        {"exactly at the tolerance counts as beyond", false,
         [](M2Sector&, M2View&, platform::Plane& p, float& d) {
             p.Distance = 0.5f;
             d = -0.5f;
         },
         true, green},
        {"a root is never judged against the horizon", true,
         [](M2Sector&, M2View&, platform::Plane& p, float& d) {
             p.Distance = 0.5f;
             d = -0.4f;
         },
         false, white},
        {"a root still falls to the depth test", true,
         [](M2Sector& s, M2View&, platform::Plane&, float&) { PlaceSquare(s, 11.0f); }, true, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M2Sector* sector = c.useRoot ? root : root->children[0];
        if (c.useRoot) {
            // The root is judged itself only with all its children out of sight.
            for (int i = 0; i < 4; ++i) {
                PlaceSquare(*root->children[i], 50.0f);
            }
        }
        PlaceSquare(*sector);
        M2View view = SquareView(500.0f);
        platform::Plane horizon = NoHorizon();
        float tolerance = -0.1f;
        c.setup(*sector, view, horizon, tolerance);
        sector->UpdateHints(horizon, view, tolerance);
        EXPECT_EQ(sector->hintInvisible, c.invisible);
        EXPECT_EQ(sector->hintLineColor, c.color);
        EXPECT_FALSE(sector->hintSplit && sector->hintInvisible);
    }
}

// Below the lower edge of a tilted view the ground of a sector is out of sight while the cloud shell above
// it, nearer the eye, is already in it: the sector must be drawn, or its clouds end on its border.
TEST_F(SectorTest, ASectorWhoseCloudsAreInSightIsVisible) {
    TestSources& planet = Planet(2, HEADER_ONLY, 10);
    M2Sector* sector = planet.Root(2);
    CloudsphereVariant clouds;
    // A shell three times the surface's radius makes the case plain with the unit square.
    clouds.lastScale = 3.0f;
    struct Case {
        const char* name;
        bool withClouds;
        bool ignoreClouds;
        bool invisible;
    };
    const Case cases[] = {
        {"the ground alone is out of sight", false, false, true},
        {"the clouds over it are in sight", true, false, false},
        {"clouds that are not shown do not count", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceSquare(*sector);
        // The planet's centre 1.5 left of the eye: the square spans x -1.5 .. -0.5, its copy on the shell
        // x -1.5 .. 1.5; the only side plane that matters keeps x > 0.
        M2View view = SquareView(500.0f);
        view.localToCameraMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(-1.5f, 0.0f, 0.0f));
        view.farClipPlane = 100.0f;
        view.frustumPlanes[0].Normal = glm::vec3(1.0f, 0.0f, 0.0f);
        sector->cloudsphere = c.withClouds ? &clouds : nullptr;
        planet.textureSource.ignoreClouds = c.ignoreClouds;
        sector->UpdateHints(NoHorizon(), view, -0.1f);
        EXPECT_EQ(sector->hintInvisible, c.invisible);
    }
    sector->cloudsphere = nullptr;
}

TEST_F(SectorTest, ChildrenAreJudgedWithHalfTheTolerance) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(1);
    root->SplitSector();
    PlaceSubtree(root, 1.0f);
    platform::Plane horizon = NoHorizon();
    horizon.Distance = 0.5f;  // every corner lies 0.5 beyond the horizon plane
    // The root's tolerance -0.8 gives the children -0.4: they are dropped.
    root->UpdateHints(horizon, SquareView(500.0f), -0.8f);
    EXPECT_TRUE(root->children[0]->hintInvisible);
    EXPECT_TRUE(root->children[3]->hintInvisible);
    // All four children out of sight: the root is judged, stays visible, and marks them for merging.
    EXPECT_FALSE(root->hintInvisible);
    EXPECT_FALSE(root->children[0]->hintMerge);
    // -1.2 gives -0.6: they stay.
    root->UpdateHints(horizon, SquareView(500.0f), -1.2f);
    EXPECT_FALSE(root->children[0]->hintInvisible);
}

TEST_F(SectorTest, SplitMakesTheFourChildrenWithTheirRecords) {
    TestSources& planet = Planet(4, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(4);
    root->SplitSector();
    M2Sector* parent = root->children[3];  // (4, 1, 1, 1)
    parent->SplitSector();
    struct Expected {
        int ichild, x, y;
    };
    const Expected expected[] = {{0, 2, 2}, {1, 3, 2}, {2, 2, 3}, {3, 3, 3}};
    for (const Expected& e : expected) {
        const M2Sector* child = parent->children[e.ichild];
        SCOPED_TRACE(e.ichild);
        EXPECT_EQ(child->ichild, e.ichild);
        EXPECT_EQ(child->key.side, 4);
        EXPECT_EQ(child->key.lod, 2);
        EXPECT_EQ(child->key.lodx, e.x);
        EXPECT_EQ(child->key.lody, e.y);
        EXPECT_EQ(child->parent, parent);
        EXPECT_EQ(child->shader, root->shader);
        EXPECT_EQ(child->fileCacheItem.fptr, tree_testing::OffsetOf(offsets, 4, 2, e.x, e.y));
        EXPECT_EQ(child->fileCacheItem.name,
                  "side4_lod2_x" + std::to_string(e.x) + "_y" + std::to_string(e.y));
        EXPECT_FALSE(child->hintMerge || child->hintSplit || child->hintInvisible);
    }
    EXPECT_THROW(
        {
            try {
                parent->SplitSector();
            } catch (const platform::InternalError& e) {
                EXPECT_STREQ(e.what(), "Internal Error (sector already splitted)");
                throw;
            }
        },
        platform::InternalError);
    EXPECT_THROW(
        {
            try {
                parent->children[0]->MergeSectorChilds(nullptr, renderers);
            } catch (const platform::InternalError& e) {
                EXPECT_STREQ(e.what(), "Internal Error (sector already merged)");
                throw;
            }
        },
        platform::InternalError);
}

TEST_F(SectorTest, WhereTheRecordTreeEndsAboveThePlanetsLevelsTheParentsSetIsUsed) {
    // Records only for lod 0 and 1, while texture sets exist down to lod 3.
    TestSources& planet = Planet(2, HEADER_ONLY, 11);
    tree_testing::LogCapture log;
    M2Sector* root = planet.Root(0);
    root->SplitSector();
    M2Sector* parent = root->children[0];
    ASSERT_NO_THROW(parent->SplitSector());
    ASSERT_NO_THROW(root->children[3]->SplitSector());
    M2Sector* leaf = parent->children[1];
    ASSERT_NO_THROW(leaf->SplitSector());
    tree_testing::Walk(parent, [&](M2Sector& s) {
        if (&s != parent) {
            EXPECT_TRUE(s.beyondRecords) << s.fileCacheItem.name;
            EXPECT_EQ(s.fileCacheItem.fptr, -1);
        }
    });
    EXPECT_FALSE(parent->beyondRecords);
    ASSERT_EQ(log.Count("has no record for side0_lod2_x0_y0"), 1);
    EXPECT_EQ(log.Count("has no record"), 1) << "said once per file";

    // The textures pass gives the deepest sector with a record its own set, and none below it.
    root->UpdateTextures();
    EXPECT_NE(parent->textures, nullptr);
    tree_testing::Walk(parent, [&](M2Sector& s) {
        if (&s != parent) {
            EXPECT_EQ(s.textures, nullptr);
            EXPECT_EQ(tree_testing::UsedSet(s), parent->textures);
        }
    });
}

TEST_F(SectorTest, ASplitThatFailsOnALaterChildLeavesALeafAndLeaksNoSector) {
    // (0, 1, 0, 0)'s third child slot points past the end of the file; the first two children read fine.
    // The opening checks the whole tree, so the slot is damaged behind the open file's back.
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    {
        const auto path = folder.Path() / "earth.cache";
        const int64_t past = static_cast<int64_t>(std::filesystem::file_size(path)) + 1000;
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offsets[0][1][0] + 13 + 8 * 2);
        for (int i = 0; i < 8; ++i) {
            file.put(static_cast<char>(static_cast<uint64_t>(past) >> (8 * i)));
        }
    }
    M2Sector* top = planet.Root(0);
    top->SplitSector();
    M2Sector* root = top->children[0];
    const size_t tree = 5;  // the root and its four children
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_THROW(root->SplitSector(), platform::InternalError);
        for (const M2Sector* child : root->children) {
            EXPECT_EQ(child, nullptr);
        }
        // Every sector made is in the tree (the root) or in the free list, and the retries reuse them. A
        // retry that did not throw would have taken the failed child back as if its record had been read.
        EXPECT_EQ(M2SectorCache::allSectors.size(), M2SectorCache::freeCache.size() + tree);
        EXPECT_LE(M2SectorCache::allSectors.size(), tree + 3);
    }
    // The hints pass over the failed root sees a leaf.
    root->hintSplit = false;
    PlaceSquare(*root);
    root->UpdateHints(NoHorizon(), SquareView(100.0f), 0.0f);
    EXPECT_FALSE(root->IsSplit());
    // Another root splits normally with the pooled sectors.
    M2Sector* other = planet.Root(1);
    other->SplitSector();
    other->children[0]->SplitSector();
    EXPECT_EQ(other->children[0]->children[2]->fileCacheItem.fptr,
              tree_testing::OffsetOf(offsets, 1, 2, 0, 1));
}

TEST_F(SectorTest, AStorageErrorReadingARecordIsReportedAndTheSectorStays) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(0);
    SectorFileCache& cache = *planet.textureSource.fileCache;
    // A stream that is not open: every read fails as storage does.
    platform::FileStream broken;
    cache.bstream.Attach(&broken);
    planet_testing::MessageBoxRecorder recorder;
    root->SplitSector();
    cache.bstream.Attach(cache.stream.get());
    EXPECT_EQ(recorder.Count("Local Storage Issue"), 1) << "four reads failing the same way are said once";
    for (int i = 0; i < 4; ++i) {
        const M2Sector* child = root->children[i];
        EXPECT_EQ(child->key.lod, 1);
        EXPECT_EQ(child->fileCacheItem.fptr, -1);
        EXPECT_EQ(child->ichild, i);
        EXPECT_NE(child->corners[0], child->corners[3]);
    }
    // Below a sector whose record could not be read there is nothing to follow: no record, and no error.
    root->children[1]->SplitSector();
    EXPECT_EQ(root->children[1]->children[0]->fileCacheItem.fptr, -1);
    // The stream works again for the next sector.
    EXPECT_EQ(planet.Root(1)->fileCacheItem.fptr, tree_testing::OffsetOf(offsets, 1, 0, 0, 0));
}

TEST_F(SectorTest, SectorsBelowTheTextureLevelsReadNoRecord) {
    // maxLod 9: sets, and records, only down to lod 1.
    TestSources& planet = Planet(2, HEADER_ONLY, 9);
    M2Sector* root = planet.Root(0);
    root->SplitSector();
    root->children[2]->SplitSector();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root->children[2]->children[i]->fileCacheItem.fptr, -1);
    }
}

TEST_F(SectorTest, AnInvisibleLeafNeverSplits) {
    TestSources& planet = Planet(2, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(0);
    root->hintSplit = true;
    root->hintInvisible = true;
    EXPECT_FALSE(root->UpdateSectors(nullptr, renderers));
    EXPECT_FALSE(root->IsSplit());
    root->hintInvisible = false;
    EXPECT_TRUE(root->UpdateSectors(nullptr, renderers));
    EXPECT_TRUE(root->IsSplit());
}

TEST_F(SectorTest, AnInvisibleSubtreeCollapsesInOneFrameWithoutTextures) {
    // Below the roots no sector has data and nothing can be downloaded: no set can ever arrive.
    TestSources& planet =
        Planet(4, 0, 11, [](testing::CacheFileBuilder& b, const tree_testing::TreeOffsets& o) {
            for (int side = 0; side < 6; ++side) {
                testing::TestRecord r = b.GetRecord(o[static_cast<size_t>(side)][0][0]);
                r.flags = HEADER_ONLY;
                b.SetRecord(o[static_cast<size_t>(side)][0][0], r);
            }
        });
    M2Sector* root = planet.Root(0);
    ASSERT_NE(root->textures, nullptr);
    root->SplitSector();
    root->children[0]->SplitSector();
    root->children[0]->children[3]->SplitSector();
    ASSERT_EQ(tree_testing::CountSectors(root), 13);
    PlaceSubtree(root, 50.0f);  // all behind the far plane

    root->UpdateHints(NoHorizon(), SquareView(500.0f), -0.29f);
    EXPECT_TRUE(root->hintInvisible);
    EXPECT_TRUE(root->UpdateSectors(nullptr, renderers));
    EXPECT_FALSE(root->IsSplit());
    EXPECT_TRUE(root->hintWasMerged);
    EXPECT_EQ(M2SectorCache::freeCache.size(), 12u);
    for (const M2Sector* s : M2SectorCache::freeCache) {
        EXPECT_TRUE(s->cached);
        EXPECT_EQ(s->parent, nullptr);
        EXPECT_FALSE(s->IsSplit());
    }
    EXPECT_TRUE(M2TextureLoader::loadingPool.empty());
}

TEST_F(SectorTest, AVisibleSubtreeCollapsesOneLevelPerFrameFromTheBottom) {
    TestSources& planet = Planet(4, HEADER_ONLY, 11);
    M2Sector* root = planet.Root(3);
    root->SplitSector();
    root->children[1]->SplitSector();
    PlaceSubtree(root, 1.0f);
    const M2View small = SquareView(100.0f);  // every sector wants to merge
    std::vector<int> depths;
    for (int frame = 0; frame < 3; ++frame) {
        PlaceSubtree(root, 1.0f);
        root->UpdateHints(NoHorizon(), small, -0.29f);
        root->UpdateSectors(nullptr, renderers);
        depths.push_back(tree_testing::MaxDepth(root));
    }
    EXPECT_EQ(depths, (std::vector<int>{1, 0, 0}));
}

TEST_F(SectorTest, AMergeWaitsForTheParentsTextureSet) {
    const std::vector<uint8_t> jpeg = MakeJpeg(8, 8, 10, 200, 30);
    // Everything is uniform except sector (0, 1, 0, 0), whose colour layer lies in the file.
    TestSources& planet =
        Planet(3, HEADER_ONLY, 10, [&](testing::CacheFileBuilder& b, const tree_testing::TreeOffsets& o) {
            const int64_t at = tree_testing::OffsetOf(o, 0, 1, 0, 0);
            testing::TestRecord r = b.GetRecord(at);
            const testing::Bytes block = testing::BlockBytes({jpeg});
            r.flags = 0;
            r.datafptr = b.AddRaw(block);
            r.datafsize = static_cast<int32_t>(block.size());
            b.SetRecord(at, r);
        });
    M2Sector* root = planet.Root(0);
    root->SplitSector();
    M2Sector* parent = root->children[0];
    parent->SplitSector();
    ASSERT_EQ(parent->textures, nullptr);

    const auto frame = [&](bool budgetLeft) {
        M2TextureLoader::ClearNeededFlags();
        M2TextureSource::createCounter = budgetLeft ? 0 : M2TextureSource::maxCreatePerFrame;
        for (int i = 0; i < 4; ++i) {
            parent->children[i]->hintMerge = true;
        }
        const bool changed = root->UpdateSectors(nullptr, renderers);
        M2TextureLoader::ProcessLoading();
        return changed;
    };
    // The frame's budget is spent: the set cannot be created, so the children stay.
    EXPECT_FALSE(frame(false));
    EXPECT_TRUE(parent->IsSplit());
    ASSERT_EQ(M2TextureLoader::loadingPool.size(), 1u);
    EXPECT_EQ(M2TextureLoader::loadingPool[0]->key.lod, 1);
    EXPECT_FALSE(frame(false));
    EXPECT_TRUE(parent->IsSplit());
    // The first frame with budget creates the set and merges.
    EXPECT_TRUE(frame(true));
    EXPECT_FALSE(parent->IsSplit());
    ASSERT_NE(parent->textures, nullptr);
    EXPECT_TRUE(parent->textures->Compare(SectorKey{0, 1, 0, 0}, &planet.textureSource));
    ASSERT_NE(parent->textures->mainTexture(), nullptr);
    EXPECT_EQ(parent->textures->mainTexture()->Width(), 8);
}

TEST_F(SectorTest, TexturePassOwnershipRules) {
    // maxLod 10: sets down to lod 2.
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(5);
    root->SplitSector();
    root->children[0]->SplitSector();
    root->children[0]->children[0]->SplitSector();  // its children, at lod 3, are deeper than any set
    root->UpdateTextures();
    // Visible leaves down to lod 2 own their sets; lod 3 leaves own none and are not covered.
    EXPECT_NE(root->children[1]->textures, nullptr);
    EXPECT_NE(root->children[0]->children[1]->textures, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root->children[0]->children[0]->children[i]->textures, nullptr);
        EXPECT_FALSE(root->children[0]->children[0]->children[i]->hintCovered);
    }
    // Their parent cannot leave them to deeper sets, so it loads its own and covers them.
    EXPECT_FALSE(root->children[0]->children[0]->hintCoveredChildren);
    EXPECT_NE(root->children[0]->children[0]->textures, nullptr);
    EXPECT_TRUE(root->children[0]->children[0]->hintCovered);
    // All children covered: no set of its own is needed.
    EXPECT_TRUE(root->children[0]->hintCoveredChildren);
    EXPECT_TRUE(root->children[0]->hintCovered);
    EXPECT_EQ(root->children[0]->textures, nullptr);

    // An invisible leaf below the root hands its set back to the history; a root keeps its own.
    M2Textures* own = root->children[1]->textures;
    root->children[1]->hintInvisible = true;
    root->children[1]->UpdateTextures();
    EXPECT_EQ(root->children[1]->textures, nullptr);
    EXPECT_TRUE(root->children[1]->hintCovered);
    EXPECT_TRUE(own->cached);
    EXPECT_EQ(M2TexturesCache::freeCache.back(), own);
    M2Sector* other = planet.Root(1);
    other->hintInvisible = true;
    other->UpdateTextures();
    EXPECT_NE(other->textures, nullptr);
    EXPECT_TRUE(other->hintCovered);
}

TEST_F(SectorTest, PastTheByteBudgetASplitSectorWhoseChildrenAreCoveredHandsItsSetToTheHistory) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    M2Sector* root = planet.Root(4);
    root->SplitSector();
    M2Sector* parent = root->children[3];
    parent->SplitSector();
    M2Textures* own =
        M2TexturesCache::AllocTextures(parent->key, &planet.textureSource, &parent->fileCacheItem, false);
    ASSERT_NE(own, nullptr);
    parent->textures = own;
    // Within the budget the children's cover leaves it its set, ready for a merge.
    M2TexturesCache::overBudget = false;
    root->UpdateTextures();
    ASSERT_TRUE(parent->hintCoveredChildren);
    EXPECT_EQ(parent->textures, own);
    // Past it the set goes to the history; the root keeps its own.
    M2Textures* rootSet = root->textures;
    M2TexturesCache::overBudget = true;
    root->UpdateTextures();
    EXPECT_EQ(parent->textures, nullptr);
    EXPECT_TRUE(parent->hintCovered);
    EXPECT_TRUE(own->cached);
    EXPECT_EQ(M2TexturesCache::freeCache.back(), own);
    EXPECT_EQ(root->textures, rootSet);
    // A merge takes it back from the history at once.
    M2TexturesCache::overBudget = false;
    EXPECT_EQ(
        M2TexturesCache::AllocTextures(parent->key, &planet.textureSource, &parent->fileCacheItem, true),
        own);
}

TEST_F(SectorTest, ASplitSectorTakesItsOwnSetOnlyFromTheHistory) {
    // lod 2 sectors need data that never arrives; everything above is uniform.
    TestSources& planet =
        Planet(3, HEADER_ONLY, 10, [](testing::CacheFileBuilder& b, const tree_testing::TreeOffsets& o) {
            for (int64_t at : o[0][2]) {
                testing::TestRecord r = b.GetRecord(at);
                r.flags = 0;
                b.SetRecord(at, r);
            }
        });
    M2Sector* root = planet.Root(0);
    root->SplitSector();
    root->children[0]->SplitSector();
    root->UpdateTextures();
    // The children are still loading, and the parent asks only the history, which has nothing.
    EXPECT_FALSE(root->children[0]->hintCoveredChildren);
    EXPECT_EQ(root->children[0]->textures, nullptr);
    EXPECT_FALSE(root->children[0]->hintCovered);
    EXPECT_EQ(M2TextureLoader::loadingPool.size(), 4u);
    for (const M2Textures* t : M2TextureLoader::loadingPool) {
        EXPECT_EQ(t->key.lod, 2);
    }
    // With its old set in the history it gets exactly that one back.
    M2Textures* old = M2TexturesCache::AllocTextures(SectorKey{0, 1, 0, 0}, &planet.textureSource,
                                                     &root->children[0]->fileCacheItem, false);
    ASSERT_NE(old, nullptr);
    M2TexturesCache::FreeTextures(old);
    root->UpdateTextures();
    EXPECT_EQ(root->children[0]->textures, old);
    EXPECT_TRUE(root->children[0]->hintCovered);
    EXPECT_FALSE(old->cached);
}

TEST_F(SectorTest, ObjectPassShowsLeavesAndHidesSplitSectors) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    platform::Engine engine;
    platform::SceneObject& model = engine.CreateObject("Model");
    M2Sector* root = planet.Root(0);
    const M2View view = SquareView(500.0f);

    EXPECT_TRUE(root->UpdateObjects(view, &model, nullptr, renderers, false));
    ASSERT_NE(root->sectorObject, nullptr);
    EXPECT_TRUE(root->sectorObject->active);
    EXPECT_EQ(root->sectorObject->sector, root);
    EXPECT_EQ(renderers.size(), 1u);

    root->SplitSector();
    root->UpdateTextures();
    M2Model::randomTextureResetEnabled = true;
    M2Model::objectToRandomResetTexture = nullptr;
    EXPECT_TRUE(root->UpdateObjects(view, &model, nullptr, renderers, false));
    // The split root keeps its object, hidden; each child shows its own.
    ASSERT_NE(root->sectorObject, nullptr);
    EXPECT_FALSE(root->sectorObject->active);
    EXPECT_EQ(renderers.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const M2Sector* child = root->children[i];
        ASSERT_NE(child->sectorObject, nullptr);
        EXPECT_TRUE(child->sectorObject->active);
        EXPECT_EQ(child->sectorObject->gameObject->Parent(), &model);
    }

    // Hidden below the root: the object goes back to its pool.
    root->children[2]->hintInvisible = true;
    M2Object* hidden = root->children[2]->sectorObject;
    EXPECT_TRUE(root->UpdateObjects(view, &model, nullptr, renderers, false));
    EXPECT_EQ(root->children[2]->sectorObject, nullptr);
    EXPECT_TRUE(hidden->cached);
    EXPECT_FALSE(hidden->active);
    EXPECT_EQ(renderers.size(), 3u);

    // Nothing changes in a settled frame.
    root->children[2]->hintInvisible = true;
    EXPECT_FALSE(root->UpdateObjects(view, &model, nullptr, renderers, false));
}

TEST_F(SectorTest, TheRefreshCandidateIsTheObjectRefreshedLongestAgo) {
    TestSources& planet = Planet(3, HEADER_ONLY, 10);
    platform::Engine engine;
    platform::SceneObject& model = engine.CreateObject("Model");
    M2Sector* root = planet.Root(0);
    const M2View view = SquareView(500.0f);
    root->UpdateObjects(view, &model, nullptr, renderers, false);
    root->SplitSector();
    root->UpdateTextures();
    // Settled: a further pass changes nothing.
    for (int pass = 0; pass < 3 && root->UpdateObjects(view, &model, nullptr, renderers, false); ++pass) {
    }
    ASSERT_FALSE(root->UpdateObjects(view, &model, nullptr, renderers, false));
    // The split root's hidden object takes part too.
    ASSERT_NE(root->sectorObject, nullptr);
    root->children[0]->sectorObject->lastTextureReset = 7.0f;
    root->children[1]->sectorObject->lastTextureReset = 3.0f;
    root->children[2]->sectorObject->lastTextureReset = 3.0f;
    root->children[3]->sectorObject->lastTextureReset = 5.0f;
    root->sectorObject->lastTextureReset = 4.0f;

    M2Model::randomTextureResetEnabled = true;
    M2Model::objectToRandomResetTexture = nullptr;
    M2Model::randomTextureToReset = nullptr;
    root->UpdateObjects(view, &model, nullptr, renderers, false);
    // The first of the two oldest wins.
    EXPECT_EQ(M2Model::objectToRandomResetTexture, root->children[1]->sectorObject);
    EXPECT_EQ(M2Model::randomTextureToReset, root->children[1]->textures);

    // Once a material was touched in the frame, nobody is offered.
    M2Model::randomTextureResetEnabled = false;
    M2Model::objectToRandomResetTexture = nullptr;
    root->UpdateObjects(view, &model, nullptr, renderers, false);
    EXPECT_EQ(M2Model::objectToRandomResetTexture, nullptr);
}

}  // namespace
}  // namespace planet
