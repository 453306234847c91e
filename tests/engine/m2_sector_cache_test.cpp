#include "engine/m2_sector_cache.h"

#include "engine/m2_sector.h"
#include "platform/core/errors.h"
#include "tree_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace planet {
namespace {

using tree_testing::HEADER_ONLY;
using tree_testing::TempFolder;
using tree_testing::TestSources;

class SectorPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_testing::ResetPools();
        platform::Log::SetQuiet(true);
    }
    void TearDown() override {
        earth.reset();
        mars.reset();
        tree_testing::ResetPools();
        platform::Log::SetQuiet(false);
    }

    std::unique_ptr<TestSources> MakePlanet(const std::string& name, int levels = 5) {
        const auto path = folder.Path() / name;
        offsets = tree_testing::WriteTreeFile(path, levels, HEADER_ONLY, 12);
        return std::make_unique<TestSources>(path, name, 12);
    }

    // The leaf (0, 3, 0, 0) of a planet, reached by splitting down from its root.
    static M2Sector* Lod3(TestSources& planet) {
        M2Sector* root = planet.Root(0);
        root->SplitSector();
        root->children[0]->SplitSector();
        root->children[0]->children[0]->SplitSector();
        return root->children[0]->children[0]->children[0];
    }

    // Child i of `parent` (0, 3, 0, 0), allocated without being attached to it.
    static M2Sector* Alloc(TestSources& planet, M2Sector* parent, int i) {
        return M2SectorCache::AllocSector(
            i, SectorKey{0, 4, i % 2, i / 2}, parent,
            M2SectorSources{&planet.meshSource, &planet.textureSource, nullptr, nullptr, nullptr});
    }

    TempFolder folder;
    tree_testing::TreeOffsets offsets;
    std::unique_ptr<TestSources> earth;
    std::unique_ptr<TestSources> mars;
};

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::InternalError& e) {
        return e.what();
    }
    return "";
}

TEST_F(SectorPoolTest, TheSameKeyReturnsThatVerySectorAsItWasLeft) {
    earth = MakePlanet("earth.cache");
    M2Sector* root = earth->Root(2);
    root->SplitSector();
    M2Sector* child = root->children[1];
    const auto corners = child->corners;
    const int64_t record = child->fileCacheItem.fptr;
    const int id = child->id;
    ASSERT_EQ(record, tree_testing::OffsetOf(offsets, 2, 1, 1, 0));

    M2RendererList renderers;
    root->hintMerge = false;
    ASSERT_TRUE(root->MergeSectorChilds(nullptr, renderers));
    EXPECT_TRUE(child->cached);
    EXPECT_EQ(child->fileCacheItem.name, "CLR SEC : side2_lod1_x1_y0 had tex id: -1");

    // Asked again with other shaders: the sector comes back re-initialised only for its place in the tree;
    // the shaders, corners and record it had stay, and no record is read (the file's map still points the
    // record at this sector).
    platform::Shader* other = platform::Shader::Register("tests/other-surface");
    M2Sector* again = M2SectorCache::AllocSector(
        1, SectorKey{2, 1, 1, 0}, root,
        M2SectorSources{&earth->meshSource, &earth->textureSource, other, other, nullptr});
    EXPECT_EQ(again, child);
    EXPECT_FALSE(again->cached);
    EXPECT_EQ(again->id, id);
    EXPECT_EQ(again->parent, root);
    EXPECT_EQ(again->shader, tree_testing::SurfaceShader());
    EXPECT_EQ(again->corners, corners);
    EXPECT_EQ(again->fileCacheItem.fptr, record);
    EXPECT_EQ(again->fileCacheItem.name, "side2_lod1_x1_y0");
    EXPECT_EQ(earth->textureSource.fileCache->fitems.at(record), &again->fileCacheItem);
    EXPECT_EQ(M2SectorCache::freeCache.size(), 3u);
}

TEST_F(SectorPoolTest, AnotherPlanetsSectorsAreRecycledFirst) {
    earth = MakePlanet("earth.cache");
    mars = MakePlanet("mars.cache");
    M2Sector* earthParent = Lod3(*earth);
    M2Sector* marsParent = Lod3(*mars);
    M2Sector* e1 = Alloc(*earth, earthParent, 0);
    M2Sector* m1 = Alloc(*mars, marsParent, 1);
    M2Sector* e2 = Alloc(*earth, earthParent, 2);
    const int64_t marsRecord = m1->fileCacheItem.fptr;
    ASSERT_NE(marsRecord, -1);
    M2SectorCache::FreeSector(e1);
    M2SectorCache::FreeSector(m1);
    M2SectorCache::FreeSector(e2);
    ASSERT_EQ(mars->textureSource.fileCache->fitems.at(marsRecord), &m1->fileCacheItem);

    // A new Earth key: the Mars sector is taken though older Earth sectors are free.
    M2Sector* e3 = Alloc(*earth, earthParent, 3);
    EXPECT_EQ(e3, m1);
    EXPECT_EQ(e3->textureSource, &earth->textureSource);
    EXPECT_EQ(e3->fileCacheItem.fptr, tree_testing::OffsetOf(offsets, 0, 4, 1, 1));
    EXPECT_EQ(e3->fileCacheItem.sourceName, "earth.cache");
    // Mars no longer maps its record to the sector that now holds an Earth record.
    EXPECT_EQ(mars->textureSource.fileCache->fitems.at(marsRecord), nullptr);
    // Without another planet's sector and with fewer than 101 free, a new one is made.
    M2SectorCache::FreeSector(e3);
    const size_t before = M2SectorCache::allSectors.size();
    M2Sector* fresh = M2SectorCache::AllocSector(
        0, SectorKey{0, 5, 0, 0}, e1,
        M2SectorSources{&earth->meshSource, &earth->textureSource, nullptr, nullptr, nullptr});
    EXPECT_NE(fresh, e1);
    EXPECT_NE(fresh, e2);
    EXPECT_NE(fresh, e3);
    EXPECT_EQ(M2SectorCache::allSectors.size(), before + 1);
}

TEST_F(SectorPoolTest, From101FreeSectorsTheOldestIsRecycled) {
    earth = MakePlanet("earth.cache");
    const auto alloc = [&](int k) {
        return M2SectorCache::AllocSector(
            0, SectorKey{0, 4, k % 16, k / 16}, nullptr,
            M2SectorSources{&earth->meshSource, &earth->textureSource, nullptr, nullptr, nullptr});
    };
    std::vector<M2Sector*> freed;
    for (int k = 0; k < 100; ++k) {
        freed.push_back(alloc(k));
    }
    for (M2Sector* s : freed) {
        M2SectorCache::FreeSector(s);
    }
    // 100 free sectors of this planet: a new key still gets a new sector.
    size_t constructed = M2SectorCache::allSectors.size();
    M2Sector* fresh = alloc(200);
    EXPECT_EQ(M2SectorCache::allSectors.size(), constructed + 1);
    M2SectorCache::FreeSector(fresh);
    ASSERT_EQ(M2SectorCache::freeCache.size(), 101u);

    // 101: the longest free one is re-targeted instead.
    constructed = M2SectorCache::allSectors.size();
    M2Sector* recycled = alloc(201);
    EXPECT_EQ(recycled, freed.front());
    EXPECT_EQ(M2SectorCache::allSectors.size(), constructed);
    EXPECT_EQ(recycled->key.lodx, 201 % 16);
    EXPECT_EQ(recycled->key.lody, 201 / 16);
    EXPECT_EQ(M2SectorCache::freeCache.size(), 100u);
}

TEST_F(SectorPoolTest, BrokenInvariantsRaiseTheirMessages) {
    earth = MakePlanet("earth.cache");
    M2Sector* parent = Lod3(*earth);
    M2Sector* s = Alloc(*earth, parent, 1);
    M2SectorCache::FreeSector(s);
    EXPECT_EQ(ErrorOf([&] { M2SectorCache::FreeSector(s); }), "Internal Error (cached flag mismatch)");

    // A sector in the free list whose flag was cleared.
    s->cached = false;
    EXPECT_EQ(ErrorOf([&] { Alloc(*earth, parent, 1); }), "Internal Error (cached flag mismatch)");
    s->cached = true;

    M2Sector* live = Alloc(*earth, parent, 3);
    live->sectorObject = reinterpret_cast<M2Object*>(live);  // stands for any object
    EXPECT_EQ(ErrorOf([&] {
                  live->InitSector(
                      3, SectorKey{0, 4, 1, 1}, parent,
                      M2SectorSources{&earth->meshSource, &earth->textureSource, nullptr, nullptr, nullptr});
              }),
              "Internal Error (sector object should be null)");
    EXPECT_EQ(ErrorOf([&] { live->ReInitSector(nullptr, &earth->meshSource, &earth->textureSource); }),
              "Internal Error (sector object should be null)");
    live->sectorObject = nullptr;
}

TEST_F(SectorPoolTest, SectorsOfAGoneModelNeverMatchAgain) {
    earth = MakePlanet("earth.cache");
    M2Sector* s = Alloc(*earth, Lod3(*earth), 1);
    M2SectorCache::FreeSector(s);
    earth.reset();  // forgets its sources
    EXPECT_EQ(s->textureSource, nullptr);
    EXPECT_EQ(s->meshSource, nullptr);
    EXPECT_EQ(s->fileCacheItem.fptr, -1);
    // A new planet, whatever addresses its sources get, takes the sector as another planet's: its very first
    // sector, the root, is this one.
    mars = MakePlanet("mars.cache");
    M2Sector* m = mars->Root(0);
    EXPECT_EQ(m, s);
    EXPECT_EQ(m->fileCacheItem.sourceName, "mars.cache");
    EXPECT_EQ(m->fileCacheItem.fptr, tree_testing::OffsetOf(offsets, 0, 0, 0, 0));
}

TEST_F(SectorPoolTest, IdsComeFromTheSharedSequence) {
    earth = MakePlanet("earth.cache");
    M2Sector* parent = Lod3(*earth);
    const int before = M2Sector::lastId;
    M2Sector* a = Alloc(*earth, parent, 1);
    M2Sector* b = Alloc(*earth, parent, 2);
    EXPECT_EQ(a->id, before + 1);
    EXPECT_EQ(b->id, before + 2);
    EXPECT_EQ(M2Sequence::lastId, before + 2);
}

}  // namespace
}  // namespace planet
