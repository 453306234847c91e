#include "data/m2_textures_cache.h"

#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace planet {
namespace {

class TexturesPool : public ::testing::Test {
protected:
    void SetUp() override { M2TexturesCache::Reset(); }
    void TearDown() override { M2TexturesCache::Reset(); }

    // A set owned by a sector of `source`, handed back into the history.
    M2Textures* Handback(M2TextureSource* source, int32_t lodx) {
        M2Textures* t = M2TexturesCache::AllocTexturesForLoading(source);
        t->SetParams(SectorKey{0, 5, lodx, 0}, source, nullptr);
        M2TexturesCache::FreeTextures(t);
        return t;
    }

    M2TextureSource earth;
    M2TextureSource mars;
};

TEST_F(TexturesPool, HistoryReturnsTheSameSetWithItsTexturesAndNewRecord) {
    M2Textures* t = Handback(&earth, 7);
    t->loadTextures = true;  // would need decoding if the history path decoded anything
    EXPECT_TRUE(t->cached);
    EXPECT_EQ(t->fileCacheItem, nullptr);

    auto* record = reinterpret_cast<SectorFileItem*>(0x1234);
    EXPECT_EQ(M2TexturesCache::AllocTextures(SectorKey{0, 5, 7, 0}, &earth, record, true), t);
    EXPECT_FALSE(t->cached);
    EXPECT_EQ(t->fileCacheItem, record);
    EXPECT_TRUE(M2TexturesCache::freeCache.empty());
}

TEST_F(TexturesPool, HistoryMatchesSourceObjectAndKey) {
    Handback(&earth, 7);
    EXPECT_EQ(M2TexturesCache::AllocTextures(SectorKey{0, 5, 7, 0}, &mars, nullptr, true), nullptr);
    EXPECT_EQ(M2TexturesCache::AllocTextures(SectorKey{0, 5, 6, 0}, &earth, nullptr, true), nullptr);
    EXPECT_EQ(M2TexturesCache::AllocTextures(SectorKey{1, 5, 7, 0}, &earth, nullptr, true), nullptr);
    EXPECT_EQ(M2TexturesCache::freeCache.size(), 1u);
}

TEST_F(TexturesPool, NewSetsUntilHistoryExceedsForcedHistoryThenOldestIsRecycled) {
    std::vector<M2Textures*> handed;
    for (int32_t i = 0; i < 34; ++i) {
        handed.push_back(Handback(&earth, i));
    }
    // 34 sets in the history: the oldest is reused.
    EXPECT_EQ(M2TexturesCache::AllocTexturesForLoading(&earth), handed[0]);
    EXPECT_FALSE(handed[0]->cached);
    EXPECT_EQ(M2TexturesCache::freeCache.size(), 33u);
    EXPECT_EQ(M2TexturesCache::allCache.size(), 34u);

    // 33 left: a new set is constructed and the history stays intact.
    M2Textures* fresh = M2TexturesCache::AllocTexturesForLoading(&earth);
    EXPECT_EQ(M2TexturesCache::allCache.size(), 35u);
    EXPECT_EQ(M2TexturesCache::freeCache.size(), 33u);
    EXPECT_NE(fresh, handed[0]);
    EXPECT_EQ(fresh->normalStrength, 1.0f);
    EXPECT_GT(fresh->id, handed[33]->id);
}

TEST_F(TexturesPool, OtherPlanetsSetsAreRecycledFirst) {
    // Three sets made while the history is empty, then handed back: earth, mars, earth.
    M2Textures* a = M2TexturesCache::AllocTexturesForLoading(&earth);
    M2Textures* m = M2TexturesCache::AllocTexturesForLoading(&mars);
    M2Textures* b = M2TexturesCache::AllocTexturesForLoading(&earth);
    a->SetParams(SectorKey{0, 5, 0, 0}, &earth, nullptr);
    m->SetParams(SectorKey{0, 5, 1, 0}, &mars, nullptr);
    b->SetParams(SectorKey{0, 5, 2, 0}, &earth, nullptr);
    for (M2Textures* t : {a, m, b}) {
        M2TexturesCache::FreeTextures(t);
    }
    EXPECT_EQ(M2TexturesCache::AllocTexturesForLoading(&earth), m);
    EXPECT_FALSE(m->cached);
    EXPECT_EQ(M2TexturesCache::AllocTexturesForLoading(&mars), a);
    EXPECT_EQ(M2TexturesCache::freeCache, std::vector<M2Textures*>{b});
    EXPECT_EQ(M2TexturesCache::allCache.size(), 3u);
}

TEST_F(TexturesPool, CachedFlagMismatchIsAProgramError) {
    M2Textures* t = Handback(&earth, 0);
    EXPECT_THROW(
        {
            try {
                M2TexturesCache::FreeTextures(t);
            } catch (const platform::InternalError& e) {
                EXPECT_STREQ(e.what(), "Internal Error (cached flag mismatch)");
                throw;
            }
        },
        platform::InternalError);

    // A history entry whose flag was cleared behind the pool's back.
    t->cached = false;
    EXPECT_THROW(M2TexturesCache::AllocTextures(SectorKey{0, 5, 0, 0}, &earth, nullptr, true),
                 platform::InternalError);
    EXPECT_THROW(M2TexturesCache::AllocTexturesForLoading(&mars), platform::InternalError);
}

TEST_F(TexturesPool, HandedBackWhileLoadingKeepsItsRecord) {
    M2Textures* t = M2TexturesCache::AllocTexturesForLoading(&earth);
    auto* record = reinterpret_cast<SectorFileItem*>(0x10);
    t->SetParams(SectorKey{0, 1, 0, 0}, &earth, record);
    t->loading = true;
    M2TexturesCache::FreeTextures(t);
    EXPECT_EQ(t->fileCacheItem, record);
    t->loading = false;
}

TEST_F(TexturesPool, TestTexturesBeforeAllocNamesTheExistingSet) {
    M2Textures* t = Handback(&earth, 3);
    EXPECT_NO_THROW(M2TexturesCache::TestTexturesBeforeAlloc(SectorKey{0, 5, 3, 0}, &mars));
    try {
        M2TexturesCache::TestTexturesBeforeAlloc(SectorKey{0, 5, 3, 0}, &earth);
        FAIL();
    } catch (const platform::InternalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Internal Error (texture already exists:" + std::to_string(t->id) + ")");
    }
}

}  // namespace
}  // namespace planet
