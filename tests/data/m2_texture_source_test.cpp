#include "data/m2_texture_source.h"

#include "texture_test_support.h"

#include "data/noise_texture.h"
#include "platform/core/errors.h"
#include "platform/render/texture2d.h"
#include "services/message_box_recorder.h"
#include "services/storage_failure.h"
#include "support/jpeg_damage.h"
#include "support/unwritable_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

namespace planet {
namespace {

using platform::Color;
using platform::Color32;
using platform::Texture2D;
using platform::TextureFormat;
using texture_testing::LogCapture;
using texture_testing::TestPlanet;

// A texture whose red channel runs over the columns and green over the rows.
std::shared_ptr<Texture2D> Gradient(int w, int h) {
    auto t = std::make_shared<Texture2D>(w, h, TextureFormat::RGB24, false);
    std::vector<Color> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The remainder keeps the channels within 0 to 1 on larger textures: column 300 gets
            // 44 / 255.
            pixels.emplace_back(static_cast<float>(x % 256) / 255.0f, static_cast<float>(y % 256) / 255.0f,
                                0.5f);
        }
    }
    t->SetPixels(pixels);
    return t;
}

TEST(TextureSource, AlterSpecColorsPutsOneMinusRedIntoAlphaAndFollowsTheSourceSize) {
    const auto src = Gradient(512, 512);
    // Starts out null, so the first call has to allocate the target itself.
    std::shared_ptr<Texture2D> dst;
    M2TextureSource::AlterSpecColors(*src, dst);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->Width(), 512);
    EXPECT_EQ(dst->Height(), 512);
    EXPECT_EQ(dst->Format(), TextureFormat::ARGB32);
    EXPECT_TRUE(dst->HasMipmaps());
    EXPECT_EQ(dst->GetWrapMode(), platform::TextureWrapMode::Clamp);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {255, 3}, {100, 511}}) {
        const Color s = src->GetPixel(x, y);
        const Color32 d(dst->GetPixel(x, y));
        // Column 0 has red 0 and gets alpha 255, column 255 gets alpha 0, and column 100 gets 255
        // - 100 = 155.
        EXPECT_EQ(d, Color32(Color(s.r, s.g, s.b, 1.0f - s.r))) << x << "," << y;
    }

    // Same size and format: the texture is written into again.
    Texture2D* first = dst.get();
    M2TextureSource::AlterSpecColors(*src, dst);
    // An unchanged address shows that the existing texture was reused rather than replaced by an
    // equal one.
    EXPECT_EQ(dst.get(), first);

    // Another size: replaced by a new texture of that size.
    M2TextureSource::AlterSpecColors(*Gradient(256, 256), dst);
    EXPECT_EQ(dst->Width(), 256);
    EXPECT_EQ(dst->Height(), 256);

    // Another format: replaced as well.
    auto rgb = std::make_shared<Texture2D>(256, 256, TextureFormat::RGB24, true);
    // The size already fits, so the format alone has to cause the replacement.
    M2TextureSource::AlterSpecColors(*Gradient(256, 256), rgb);
    EXPECT_EQ(rgb->Format(), TextureFormat::ARGB32);
}

TEST(TextureSource, AlterCloudColorsIsWhiteWithRedAsOpacityInOneBytePerPixel) {
    const auto src = Gradient(64, 32);
    std::shared_ptr<Texture2D> dst;
    M2TextureSource::AlterCloudColors(*src, dst);
    ASSERT_NE(dst, nullptr);
    // White is what an alpha-only texture reads as: the opacity alone is kept, a quarter of four channels.
    EXPECT_EQ(dst->Format(), TextureFormat::Alpha8);
    EXPECT_EQ(dst->RawData().size(), 64u * 32u);
    EXPECT_TRUE(dst->HasMipmaps());
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 5}, {17, 5}, {63, 31}, {40, 0}}) {
        EXPECT_EQ(Color32(dst->GetPixel(x, y)), Color32(Color(1, 1, 1, src->GetPixel(x, y).r)))
            << x << "," << y;
    }
    // A four-channel texture of the same size is replaced by an alpha-only one.
    auto argb = std::make_shared<Texture2D>(64, 32, TextureFormat::ARGB32, true);
    M2TextureSource::AlterCloudColors(*src, argb);
    EXPECT_EQ(argb->Format(), TextureFormat::Alpha8);
}

TEST(TextureSource, DefaultTexturesHaveTheirColoursAndFormats) {
    M2TextureSource source;
    source.CreateDefaultTextures();
    // The RGB24 entries expect alpha 255 because that format stores no alpha; the specular and
    // cloud defaults need one and are ARGB32.
    struct Case {
        std::shared_ptr<Texture2D> texture;
        Color32 color;
        TextureFormat format;
    };
    const Case cases[] = {
        {source.defTexture_spcWatter, {255, 255, 255, 255}, TextureFormat::ARGB32},
        {source.defTexture_spcLand, {0, 0, 0, 0}, TextureFormat::ARGB32},
        {source.defTexture_cld, {0, 0, 0, 0}, TextureFormat::ARGB32},
        {source.defTexture_dif, {30, 59, 117, 255}, TextureFormat::RGB24},
        {source.defTexture_nrm, {128, 128, 255, 255}, TextureFormat::RGB24},
        {source.defTexture_nig, {3, 3, 13, 255}, TextureFormat::RGB24},
        {source.defTextureMars_dif, {148, 102, 79, 255}, TextureFormat::RGB24},
        {source.defTextureMoon_dif, {148, 148, 148, 255}, TextureFormat::RGB24},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.texture, nullptr);
        EXPECT_EQ(c.texture->Width(), 1);
        EXPECT_EQ(c.texture->Height(), 1);
        EXPECT_EQ(c.texture->Format(), c.format);
        EXPECT_TRUE(c.texture->HasMipmaps());
        EXPECT_EQ(c.texture->GetWrapMode(), platform::TextureWrapMode::Clamp);
        EXPECT_EQ(Color32(c.texture->GetPixel(0, 0)), c.color);
    }

    ASSERT_NE(source.noiseTexture, nullptr);
    EXPECT_EQ(source.noiseTexture->Width(), 256);
    EXPECT_EQ(source.noiseTexture->Format(), TextureFormat::RGBA32);
    EXPECT_EQ(source.noiseTexture->GetWrapMode(), platform::TextureWrapMode::Repeat);
    std::vector<Color> expected;
    BuildNoiseTexturePixels(expected);
    std::vector<Color> actual;
    source.noiseTexture->GetPixels(actual);
    ASSERT_EQ(actual.size(), expected.size());
    // Spot checks against the generator's own output: the first pixel, the end of the first row,
    // column 7 of row 128 and the last pixel.
    for (size_t i : {size_t{0}, size_t{255}, size_t{256 * 128 + 7}, expected.size() - 1}) {
        EXPECT_EQ(Color32(actual[i]), Color32(expected[i])) << i;
    }
}

TEST(TextureSource, ShowFileErrorShowsTheStorageMessage) {
    // Collects the message box requests made while it exists, so it has to be created before the
    // call.
    planet_testing::MessageBoxRecorder recorder;
    M2TextureSource::ShowFileError("disk full");
    ASSERT_EQ(recorder.Requests().size(), 1u);
    EXPECT_EQ(recorder.Requests()[0].title, "Local Storage Issue");
    EXPECT_EQ(recorder.Requests()[0].message,
              "Unable to save data to Local Storage.\n\nPlease, check there is enough space on your local "
              "storage.\n\nError:disk full");
}

TEST(TextureSource, PresentLayersOnlyAreRequestedStoredAndCreated) {
    // Side 0: uniform land specular, no clouds configured. Side 1: neither specular flag, so it is fetched.
    TestPlanet planet({static_cast<uint8_t>(SectorDataFlags::SpcLand), 0, 0, 0, 0, 0}, false);
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    auto requests = planet.server.Requests();
    // The layers are downloaded side by side and their requests may arrive in any order; sorting
    // makes the checks below stable.
    std::sort(requests.begin(), requests.end());
    ASSERT_EQ(requests.size(), 3u);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(requests[0].rfind("/night/", 0), 0u);
    EXPECT_EQ(requests[1].rfind("/normal/", 0), 0u);
    EXPECT_EQ(requests[2].rfind("/rgb/", 0), 0u);

    planet.Frame({0});
    M2Textures* t = planet.Frame({0})[0];
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->mainTexture(), nullptr);
    EXPECT_NE(t->normalTexture(), nullptr);
    EXPECT_NE(t->nightTexture(), nullptr);
    EXPECT_EQ(t->specTexture(), nullptr);
    EXPECT_EQ(t->cloudsTexture(), nullptr);
    const SectorData stored = planet.StoredData(0);
    // Slots 0, 1 and 3 hold colour, normal and night. Slots 2 and 4 stay empty for the specular
    // and cloud layers that were not fetched.
    EXPECT_TRUE(stored[0] && stored[1] && stored[3]);
    EXPECT_FALSE(stored[2] || stored[4]);

    planet.server.ClearRequests();
    planet.Frame({1});
    TestPlanet::WaitForDownloads();
    planet.Frame({1});
    M2Textures* spec = planet.Frame({1})[1];
    ASSERT_NE(spec, nullptr);
    ASSERT_NE(spec->specTexture(), nullptr);
    EXPECT_EQ(spec->specTexture()->Format(), TextureFormat::ARGB32);
    EXPECT_EQ(spec->specTexture()->Width(), 16);
    EXPECT_NEAR(spec->specTexture()->GetPixel(3, 3).a, 0.0f, 0.02f);  // white specular: alpha 1 - red
    // Its size is not the colour layer's, so it cannot share the colour texture.
    EXPECT_FALSE(spec->glossInColour);
    // Five layers less the clouds, which this planet does not have; the specular image is now
    // among them.
    EXPECT_EQ(planet.server.Requests().size(), 4u);
}

TEST(TextureSource, EveryDecodedLayerIsFilteredAnisotropically) {
    // Side 1 stores all five layers, the specular one at its own size (not merged into the colour).
    TestPlanet planet;
    planet.Frame({1});
    TestPlanet::WaitForDownloads();
    planet.Frame({1});
    M2Textures* t = planet.Frame({1})[1];
    ASSERT_NE(t, nullptr);
    int layers = 0;
    for (const auto& texture : t->layerTextures) {
        if (texture != nullptr) {
            ++layers;
            EXPECT_EQ(texture->GetAnisoLevel(), M2TextureSource::SECTOR_ANISOTROPY);
        }
    }
    EXPECT_EQ(layers, 5);
    EXPECT_EQ(M2TextureSource::CreateNoiseTexture()->GetAnisoLevel(), M2TextureSource::SECTOR_ANISOTROPY);
}

TEST(TextureSource, GlossGoesIntoTheColourAlphaWhereTheColourIsDecoded) {
    constexpr auto Land = static_cast<uint8_t>(SectorDataFlags::SpcLand);
    constexpr auto Water = static_cast<uint8_t>(SectorDataFlags::SpcWatter);
    constexpr auto UniformColour = static_cast<uint8_t>(SectorDataFlags::Dif);
    // Per side: its flags, whether the colour carries the gloss, whether a gloss map of its own is made,
    // and the colour texture's alpha then (1 - the specular image's red of 200, or opaque water).
    struct Case {
        uint8_t flags;
        bool inColour;
        bool glossMap;
        float alpha;
    };
    // Water and land both leave the colour opaque, so the alpha cannot tell them apart;
    // glossInColour has to. Where the colour is uniform there is no decoded colour to carry the
    // gloss: a specular image then gets a texture of its own, and uniform water needs none.
    const Case cases[] = {
        {0, true, false, 55.0f / 255.0f},
        {Water, true, false, 1.0f},
        {Land, false, false, 1.0f},
        {UniformColour, false, true, -1.0f},
        {static_cast<uint8_t>(UniformColour | Water), false, false, -1.0f},
    };
    // One case per side; side 5 only fills the list and is never asked for.
    TestPlanet planet({cases[0].flags, cases[1].flags, cases[2].flags, cases[3].flags, cases[4].flags, 0});
    // 8 by 8 matches the colour layer, which the merge requires. Its red of 200 gives the alpha
    // 255 - 200 = 55.
    planet.server.SetAnswer("spec", texture_testing::MakeJpeg(8, 8, 200, 200, 200));
    // The queue and the frames' creation budget spread the five sets over a few frames.
    for (int frame = 0; frame < 6; ++frame) {
        planet.Frame({0, 1, 2, 3, 4});
        TestPlanet::WaitForDownloads();
    }
    const auto got = planet.Frame({0, 1, 2, 3, 4});
    for (int side = 0; side < 5; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        const Case& c = cases[side];
        M2Textures* t = got[static_cast<size_t>(side)];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->glossInColour, c.inColour);
        EXPECT_EQ(t->specTexture() != nullptr, c.glossMap);
        // A negative alpha marks the cases with a uniform colour layer, which have no colour
        // texture to look at.
        if (c.alpha >= 0.0f) {
            ASSERT_NE(t->mainTexture(), nullptr);
            const Color colour = t->mainTexture()->GetPixel(3, 3);
            // JPEG is lossy, so values may be off by a few steps of 255.
            EXPECT_NEAR(colour.a, c.alpha, 3.0f / 255.0f);
            EXPECT_NEAR(colour.r, 200.0f / 255.0f, 3.0f / 255.0f);  // the colour stays
        }
    }

    // A set decoded again for another sector follows that sector: merged first, then over uniform land.
    M2Textures t;
    t.SetParams(SectorKey{0, 0, 0, 0}, &planet.source, &planet.records[0]);
    // The frames above have used part of the budget, and a counter at its limit would make the
    // creation below return false.
    M2TextureSource::createCounter = 0;
    ASSERT_TRUE(planet.source.CreateSectorTexture(t));
    EXPECT_TRUE(t.glossInColour);
    // The same set moves on to uniform land, so neither the merged flag nor the alpha of side 0
    // may survive.
    t.SetParams(SectorKey{2, 0, 0, 0}, &planet.source, &planet.records[2]);
    ASSERT_TRUE(planet.source.CreateSectorTexture(t));
    EXPECT_FALSE(t.glossInColour);
    EXPECT_EQ(Color32(t.mainTexture()->GetPixel(3, 3)).a, 255);
}

TEST(TextureSource, CloudsAreWhiteWithTheImagesRedAsOpacity) {
    TestPlanet planet;
    // With green and blue at 0, an opacity taken from brightness or from another channel would
    // fall well short of 1. The unequal sides would reveal swapped width and height.
    planet.server.SetAnswer("clouds", texture_testing::MakeJpeg(8, 16, 255, 0, 0));
    planet.Frame({2});
    TestPlanet::WaitForDownloads();
    planet.Frame({2});
    M2Textures* t = planet.Frame({2})[2];
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->cloudsTexture(), nullptr);
    EXPECT_EQ(t->cloudsTexture()->Height(), 16);
    const Color c = t->cloudsTexture()->GetPixel(4, 4);
    // Alpha is replaced by 1 here because it is checked on its own, with a tolerance for the lossy
    // image.
    EXPECT_EQ(Color32(Color(c.r, c.g, c.b, 1)), Color32(255, 255, 255, 255));
    EXPECT_GT(c.a, 0.95f);
}

TEST(TextureSource, IgnoredNightLightsAreStoredButNeverDecoded) {
    TestPlanet planet;
    // Set on the source before the first frame; the set takes it over when it is created, as the
    // check on t shows.
    planet.source.ignoreNightLights = true;
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    planet.Frame({0});
    M2Textures* t = planet.Frame({0})[0];
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->ignoreNightLights);
    EXPECT_EQ(t->nightTexture(), nullptr);
    EXPECT_NE(t->mainTexture(), nullptr);
    // Only the decoding is skipped: the night image is still downloaded and kept in the file.
    EXPECT_TRUE(planet.StoredData(0)[3].has_value());
}

// All five layers are uniform, with water instead of land as the specular kind.
constexpr uint8_t HeaderOnly =
    static_cast<uint8_t>(SectorDataFlags::SpcWatter | SectorDataFlags::Dif | SectorDataFlags::Nrm |
                         SectorDataFlags::Nig | SectorDataFlags::Cld);

// Succeeds only if the call throws an InternalError with exactly this text. ADD_FAILURE records a
// failure without throwing, so the handler below cannot mistake it for the expected error.
void ExpectShouldNotBeHere(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const platform::InternalError& e) {
        EXPECT_STREQ(e.what(), "should not be here");
    }
}

TEST(TextureSource, HeaderOnlySectorNeedsNeitherBudgetNorCacheFile) {
    TestPlanet planet({HeaderOnly, 0, 0, 0, 0, 0});
    M2Textures t;
    t.SetParams(SectorKey{0, 0, 0, 0}, &planet.source, &planet.records[0]);
    // Raised on purpose, so that the check below proves that creation clears it.
    t.ignoreNightLights = true;
    // A used-up budget and a missing cache file would each stop a set with images to decode. This
    // one has none and must succeed without touching the counter.
    M2TextureSource::createCounter = M2TextureSource::maxCreatePerFrame;
    planet.source.fileCache.reset();
    EXPECT_TRUE(planet.source.CreateSectorTexture(t));
    EXPECT_FALSE(t.ignoreNightLights || t.loadTextures_rgb() || t.loadTextures_norm() ||
                 t.loadTextures_spec() || t.loadTextures_night() || t.loadTextures_clouds());
    EXPECT_EQ(M2TextureSource::createCounter, M2TextureSource::maxCreatePerFrame);
    EXPECT_FALSE(t.changed);

    // With no layer left to load, starting a download or reading from the file is a caller's
    // mistake and raises an error instead of returning false.
    ExpectShouldNotBeHere([&] { planet.source._LoadSectorTextureStart(t); });
    ExpectShouldNotBeHere([&] { planet.source.CreateSectorTexture_FromCacheFile(t); });
    // Without a cache path, creation is an error even for a sector that needs no file.
    planet.source.pathCache.clear();
    ExpectShouldNotBeHere([&] { planet.source.CreateSectorTexture(t); });
}

TEST(TextureSource, CreationWaitsForDataAndForTheBudget) {
    TestPlanet planet;
    M2Textures t;
    // This set is separate from the queue but shares the record object with it. Once the frames
    // below have stored the download, the set sees the new data offset through the record.
    t.SetParams(SectorKey{1, 0, 0, 0}, &planet.source, &planet.records[1]);
    EXPECT_FALSE(planet.source.CreateSectorTexture(t));  // not downloaded yet

    planet.Frame({1});
    TestPlanet::WaitForDownloads();
    planet.Frame({1});
    ASSERT_NE(planet.records[1].datafptr, -1);

    M2TextureSource::createCounter = M2TextureSource::maxCreatePerFrame;
    EXPECT_FALSE(planet.source.CreateSectorTexture(t));
    // A refusal must leave the load flags raised, or the next attempt would skip the layers.
    EXPECT_TRUE(t.loadTextures_rgb());
    // The budget is tested once per set: one call may go up to five beyond it.
    M2TextureSource::createCounter = M2TextureSource::maxCreatePerFrame - 1;
    EXPECT_TRUE(planet.source.CreateSectorTexture(t));
    // Five layers on top of max - 1 end at max + 4.
    EXPECT_EQ(M2TextureSource::createCounter, M2TextureSource::maxCreatePerFrame + 4);
    EXPECT_TRUE(t.changed);
    EXPECT_EQ(t.mainTexture()->Format(), TextureFormat::RGBA32);
    EXPECT_EQ(Color32(t.mainTexture()->GetPixel(2, 2)).r, 200);

    // With the cache file closed nothing can be read, so nothing is handed out.
    M2Textures again;
    again.SetParams(SectorKey{1, 0, 0, 0}, &planet.source, &planet.records[1]);
    // The record still points at data, so this attempt gets as far as needing the file and fails
    // there, not on a missing offset or the budget.
    planet.source.fileCache->CloseCache();
    M2TextureSource::createCounter = 0;
    EXPECT_FALSE(planet.source.CreateSectorTexture(again));
}

// Lowers the process's file size limit while alive; writes beyond it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int64_t bytes) {
        // By default this signal ends the process; once it is ignored, the write returns an error
        // that the cache can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise
        // the soft one again without special rights.
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // Without this, later tests in the same process could not write files beyond the limit either.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST(TextureSource, AFailedAppendIsShownAndTheCacheStaysUsable) {
    TestPlanet planet;
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    const int64_t end = planet.source.fileCache->ftotal;

    // Writing past the current end fails as a full storage would.
    {
        // The limit sits exactly at the current end, so bytes inside the file can still be
        // rewritten and only growth fails.
        FileSizeLimit limit(end);
        planet_testing::MessageBoxRecorder recorder;
        planet.Frame({0});
        EXPECT_EQ(recorder.Count("Local Storage Issue"), 1);
    }
    EXPECT_EQ(planet.records[0].datafptr, -1);
    // The known end must not move on failure, or the next append would leave a gap. The stream has
    // to be idle again for the operations that follow.
    EXPECT_EQ(planet.source.fileCache->ftotal, end);
    EXPECT_EQ(planet.source.fileCache->bstream.Mode(), BinaryStreamMode::Idle);
    // The set left the downloading state keeping what arrived: it is shown from memory and not fetched
    // again.
    EXPECT_FALSE(TestPlanet::Queued(0)->loading);
    planet.server.ClearRequests();
    M2Textures* t = planet.Frame({0})[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Color32(t->mainTexture()->GetPixel(2, 2)).r, 200);
    TestPlanet::WaitForDownloads();
    EXPECT_TRUE(planet.server.Requests().empty());
}

TEST(TextureSource, AStoreThatFitsWhereALargerOneFailedIsNoRecoveryOfAFullStorage) {
    TestPlanet planet;
    const std::vector<uint8_t> large = texture_testing::MakeJpeg(1024, 1024, 200, 100, 50);
    const std::vector<uint8_t> small = texture_testing::MakeJpeg(8, 8, 200, 100, 50);
    const int64_t end = planet.source.fileCache->GetFTotal();
    planet_testing::MessageBoxRecorder recorder;
    const auto store = [&](int side, const std::vector<uint8_t>& colour) {
        planet.server.SetAnswer("rgb", colour);
        planet.Frame({side});
        TestPlanet::WaitForDownloads();
        planet.Frame({side});
    };
    {
        // Nearly full: a large set fails part-way, a small one fits in the space the failed one reached.
        FileSizeLimit limit(end + static_cast<int64_t>(large.size() / 2));
        store(0, large);
        store(1, small);
        ASSERT_NE(planet.records[1].datafptr, -1);
        store(2, large);
        EXPECT_EQ(recorder.Count("Local Storage Issue"), 1);
    }
    // Space again: a set stored past where the failed one ended is a recovery, and the cause is said anew.
    store(3, large);
    ASSERT_NE(planet.records[3].datafptr, -1);
    FileSizeLimit limit(planet.source.fileCache->GetFTotal() + 16);
    store(4, large);
    EXPECT_EQ(recorder.Count("Local Storage Issue"), 2);
}

TEST(TextureSource, TheSameStorageFailureIsSaidOnceUntilStorageWorksAgain) {
    TestPlanet planet;
    planet_testing::MessageBoxRecorder recorder;
    // The text names the operation, the file and the cause; a repeated report with the same text
    // is kept quiet.
    const platform::StorageError full("write " + planet.cachePath + ": No space left on device");
    ReportStorageFailure(full);
    ReportStorageFailure(full);
    EXPECT_EQ(recorder.Count("Local Storage Issue"), 1);
    ReportStorageFailure(platform::StorageError("write " + planet.cachePath + ": Read-only file system"));
    EXPECT_EQ(recorder.Count("Local Storage Issue"), 2) << "another cause";
    // A store that works in between: the first cause is said again when it comes back.
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    planet.Frame({0});
    ASSERT_NE(planet.records[0].datafptr, -1);
    ReportStorageFailure(full);
    // One for the first report, one for the other cause, and one for the first cause after a
    // successful store in between.
    EXPECT_EQ(recorder.Count("Local Storage Issue"), 3);
}

TEST(TextureSource, DownloadForARecycledRecordIsStoredUnderItsOwnRecord) {
    TestPlanet planet;
    planet.Frame({0});
    M2Textures* t = TestPlanet::Queued(0);
    ASSERT_TRUE(t->loading);
    // The sector vanished and its record object now holds side 5's record.
    planet.source.fileCache->ReadHeader(texture_testing::RootRecordOffset(5), planet.records[0],
                                        planet.source.sourceName);
    TestPlanet::WaitForDownloads();
    // The finished download is handled in this frame, when the record object no longer describes
    // the sector it was started for.
    planet.Frame({});

    EXPECT_EQ(planet.records[0].datafptr, -1);  // side 5's record is untouched
    // The data belongs to the record in the file for which the download began, whatever the object
    // in memory holds now.
    EXPECT_TRUE(planet.StoredData(0)[0].has_value());
    EXPECT_FALSE(planet.StoredData(5)[0].has_value());
    EXPECT_EQ(t->fileCacheItem, nullptr);
    EXPECT_TRUE(t->loadTextures);  // nothing of side 5 was decoded into side 0's set
    EXPECT_EQ(t->mainTexture(), nullptr);
}

// Downloads side `side`'s set and returns it once created from the cache file.
M2Textures* DownloadAndCreate(TestPlanet& planet, int side) {
    planet.Frame({side});
    TestPlanet::WaitForDownloads();
    planet.Frame({side});
    return planet.Frame({side})[static_cast<size_t>(side)];
}

// Side 0's record in the file as it is now, read past every in-memory copy.
SectorFileItem RecordOnDisk(TestPlanet& planet, int side) {
    SectorFileItem item(4);
    // Goes through the cache's stream at the root record's offset, which is why changes made only
    // in memory do not show here.
    SectorFileCache::ReadRecord(planet.source.fileCache->bstream, texture_testing::RootRecordOffset(side),
                                item);
    return item;
}

TEST(TextureSource, ADamagedDataBlockIsForgottenAndDownloadedAnew) {
    struct Case {
        const char* what;
        std::function<void(SectorFileItem&)> damage;
    };
    // Three bytes cannot hold five images with their length prefixes, and 1 << 20 moves the start
    // by 1 MiB, far beyond this small file.
    const Case cases[] = {
        {"arrays run past the block", [](SectorFileItem& r) { r.datafsize = 3; }},
        {"block past the end of the file", [](SectorFileItem& r) { r.datafptr += 1 << 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlanet planet;
        // Stored and shown once; the next set asked for the sector reads the block again.
        ASSERT_NE(DownloadAndCreate(planet, 0), nullptr);
        SectorFileItem& record = planet.records[0];
        ASSERT_NE(record.datafptr, -1);
        c.damage(record);
        // Kept aside because the frame below sets the offset back to -1, while the log line must
        // name the old one.
        const int64_t damagedAt = record.datafptr;
        // The file gets the damaged record too, so that the later look at the disk proves the
        // repair was written and not just made in memory.
        planet.source.fileCache->WriteHeader(record);
        planet.server.ClearRequests();

        LogCapture log;
        std::array<M2Textures*, 6> got{};
        // The damage has to be dealt with inside the frame: no set is handed out and no exception
        // reaches the caller.
        EXPECT_NO_THROW(got = planet.Frame({0}));
        EXPECT_EQ(got[0], nullptr);
        // Said once, naming the file, the sector and the offset.
        ASSERT_EQ(log.Count("damaged data block"), 1);
        for (const std::string& line : log.Lines()) {
            if (line.find("damaged data block") != std::string::npos) {
                EXPECT_NE(line.find(planet.cachePath), std::string::npos) << line;
                EXPECT_NE(line.find("side0_lod8_x0_y0"), std::string::npos) << line;
                EXPECT_NE(line.find(std::to_string(damagedAt)), std::string::npos) << line;
            }
        }
        // The record points at no data again, in memory and in the file, and the sector is fetched again.
        EXPECT_EQ(record.datafptr, -1);
        EXPECT_EQ(RecordOnDisk(planet, 0).datafptr, -1);
        TestPlanet::WaitForDownloads();
        EXPECT_FALSE(planet.server.Requests().empty());
        planet.Frame({0});
        M2Textures* t = planet.Frame({0})[0];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Color32(t->mainTexture()->GetPixel(2, 2)).r, 200);
        // Still one line after the new download, so the replacement block was read without
        // complaint.
        EXPECT_EQ(log.Count("damaged data block"), 1);
    }
}

TEST(TextureSource, AStoredImageThatFailsToDecodeNeverShowsTheSetsEarlierPixels) {
    TestPlanet planet;
    M2Textures* t = DownloadAndCreate(planet, 1);
    ASSERT_NE(t, nullptr);
    // Confirms that the set really shows an earlier image, as the test would prove nothing
    // otherwise.
    ASSERT_EQ(Color32(t->mainTexture()->GetPixel(2, 2)).r, 200);

    // Side 0's block holds a colour layer that is no image; the set that showed side 1 is re-targeted to it.
    SectorData bad;
    // The block itself is well formed, so reading its arrays succeeds and the failure comes only
    // when the first layer is decoded.
    bad[SectorLayer::Rgb] = std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6};
    for (const SectorLayer layer :
         {SectorLayer::Normal, SectorLayer::Spec, SectorLayer::Night, SectorLayer::Clouds}) {
        bad[layer] = texture_testing::MakeJpeg(8, 8, 10, 10, 10);
    }
    SectorFileCache& cache = *planet.source.fileCache;
    SectorFileItem& record = planet.records[0];
    // Taken before the append, because the block starts at the old end; its size is the distance
    // to the new one.
    const int64_t at = cache.GetFTotal();
    cache.AppendData(record, bad);
    record.datafptr = at;
    record.datafsize = static_cast<int32_t>(cache.GetFTotal() - at);
    cache.WriteHeader(record);

    // Left raised by the first creation; cleared so that the check below shows whether the failed
    // one touched it.
    t->changed = false;
    t->SetParams({0, 0, 0, 0}, &planet.source, &record);
    M2TextureSource::createCounter = 0;
    LogCapture log;
    EXPECT_FALSE(planet.source.CreateSectorTexture(*t));
    EXPECT_FALSE(t->changed);
    EXPECT_EQ(record.datafptr, -1);  // downloaded anew instead
    EXPECT_EQ(log.Count("side0_lod8_x0_y0"), 2) << "the decoding error and the forgotten block";
}

TEST(TextureSource, TruncatedOversizedAndNonImageDownloadsAreNeverStored) {
    const std::vector<uint8_t> good = texture_testing::MakeJpeg(256, 256, 200, 100, 50);
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
    };
    // A tile is 256 pixels, so four make 1024 and 1025 is the first size refused, in either
    // direction. The cut images start out valid and break off later, so looking at their beginning
    // is not enough.
    const Case cases[] = {
        {"half an image",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"all but the end marker", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"beyond four tiles wide", texture_testing::MakeJpeg(1025, 8, 1, 2, 3)},
        {"beyond four tiles high", texture_testing::MakeJpeg(8, 1025, 1, 2, 3)},
        {"an error page", std::vector<uint8_t>{'<', 'h', 't', 'm', 'l', '>'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlanet planet;
        planet.server.SetAnswer("rgb", c.body);
        // An unusable image must leave both the record and the length of the file as they were.
        const int64_t end = planet.source.fileCache->GetFTotal();
        planet.Frame({0});
        TestPlanet::WaitForDownloads();
        planet.Frame({0});
        EXPECT_EQ(planet.records[0].datafptr, -1);
        EXPECT_EQ(planet.source.fileCache->GetFTotal(), end);
    }
    // Four tiles is still a tile.
    TestPlanet planet;
    planet.server.SetAnswer("rgb", texture_testing::MakeJpeg(1024, 8, 1, 2, 3));
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    planet.Frame({0});
    // Exactly 4 * 256 = 1024 pixels wide, so the limit itself is still accepted.
    EXPECT_NE(planet.records[0].datafptr, -1);
}

TEST(TextureSource, ATileWithADamagedHeaderDoesNotStopTheTilesAfterIt) {
    const std::vector<uint8_t> good = texture_testing::MakeJpeg(8, 8, 200, 100, 50);
    for (const test_support::JpegDamage& damage : test_support::HeaderDamages()) {
        SCOPED_TRACE(damage.what);
        TestPlanet planet;
        std::vector<uint8_t> bad = good;
        damage.apply(bad);
        planet.server.SetAnswer("rgb", bad);
        planet.Frame({0});
        TestPlanet::WaitForDownloads();
        planet.Frame({0});
        EXPECT_EQ(planet.records[0].datafptr, -1);

        // Every side served whole afterwards is stored (a few frames: the queue starts a few at a time).
        planet.server.SetAnswer("rgb", good);
        for (int frame = 0; frame < 6; ++frame) {
            planet.Frame({1, 2, 3, 4, 5});
            TestPlanet::WaitForDownloads();
        }
        for (int side = 1; side < 6; ++side) {
            EXPECT_NE(planet.records[static_cast<size_t>(side)].datafptr, -1) << "side " << side;
        }
    }
}

// Frames of side 0 with every download let through, its sector given up and asked for again whenever it
// got its set; returns how often its colour tile was asked for.
size_t ColourRequestsOver(TestPlanet& planet, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        if (M2Textures* t = planet.Frame({0})[0]) {
            M2TexturesCache::FreeTextures(t);
        }
        TestPlanet::WaitForDownloads();
    }
    size_t n = 0;
    for (const std::string& request : planet.server.Requests()) {
        n += request.starts_with("/rgb/side0_") ? 1 : 0;
    }
    return n;
}

TEST(TextureSource, ASetThatCannotBeStoredIsShownFromMemoryAndNotFetchedAgain) {
    struct Case {
        const char* what;
        std::function<void(TestPlanet&)> breakStorage;
    };
    const Case cases[] = {
        {"no cache file could be opened",
         [](TestPlanet& planet) {
             // As when a folder stands where the file should be: no file, no records read.
             planet.source.fileCache = std::make_unique<SectorFileCache>();
             planet.records[0] = SectorFileItem(4);
         }},
        {"the file lost its write access",
         [](TestPlanet& planet) {
             auto unwritable = std::make_shared<test_support::UnwritableFile>(planet.cachePath);
             if (!unwritable->Ok()) {
                 GTEST_SKIP() << "the file system cannot make a file unwritable";
             }
             planet.OpenCache();
             planet.unwritable = unwritable;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlanet planet;
        c.breakStorage(planet);
        if (IsSkipped()) {
            return;
        }
        const auto size = std::filesystem::file_size(planet.cachePath);
        planet_testing::MessageBoxRecorder recorder;
        EXPECT_EQ(ColourRequestsOver(planet, 30), 1u);
        M2Textures* t = planet.Frame({0})[0];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Color32(t->mainTexture()->GetPixel(2, 2)).r, 200);
        EXPECT_EQ(std::filesystem::file_size(planet.cachePath), size);
        EXPECT_LE(recorder.Count("Local Storage Issue"), 1);
    }
}

TEST(TextureSource, ACacheFileThatCanBeReadButNotWrittenIsUsedReadOnly) {
    TestPlanet planet;
    ASSERT_NE(DownloadAndCreate(planet, 0), nullptr);
    const int64_t stored = planet.records[0].datafptr;
    ASSERT_NE(stored, -1);
    planet.source.fileCache.reset();
    test_support::UnwritableFile unwritable(planet.cachePath);
    if (!unwritable.Ok()) {
        GTEST_SKIP() << "the file system cannot make a file unwritable";
    }
    M2TexturesCache::Reset();
    planet.OpenCache();
    ASSERT_TRUE(planet.source.fileCache->IsOpen());
    EXPECT_EQ(planet.records[0].datafptr, stored);
    planet.server.ClearRequests();
    // The stored sector is shown from the file, without a download.
    planet.Frame({0});
    M2Textures* t = planet.Frame({0})[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Color32(t->mainTexture()->GetPixel(2, 2)).r, 200);
    TestPlanet::WaitForDownloads();
    EXPECT_TRUE(planet.server.Requests().empty());
}

TEST(TextureSource, AFailedDownloadIsNotRetriedAtOnce) {
    TestPlanet planet;
    planet.server.SetAnswer("rgb", {}, 404);
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    planet.Frame({0});
    // Counts the requests of the first attempt, one for each layer it tried; the count must not
    // grow while the sector waits.
    const size_t first = planet.server.Requests().size();
    ASSERT_GT(first, 0u);
    // Twenty more frames ask for the sector while it waits; none of them may send a request or
    // count a second failure.
    for (int frame = 0; frame < 20; ++frame) {
        planet.Frame({0});
        TestPlanet::WaitForDownloads();
    }
    EXPECT_EQ(planet.server.Requests().size(), first);
    EXPECT_EQ(planet.source.backoff.Failures({0, 0, 0, 0}), 1);
    EXPECT_FALSE(TestPlanet::Queued(0)->loading);
    // Other sectors are not held back by it.
    planet.Frame({0, 1});
    TestPlanet::WaitForDownloads();
    EXPECT_GT(planet.server.Requests().size(), first);
}

TEST(TextureSource, DumpSectorTextureWritesTheColourLayer) {
    TestPlanet planet({0, static_cast<uint8_t>(SectorDataFlags::Dif), 0, 0, 0, 0});
    planet.Frame({0, 1});
    TestPlanet::WaitForDownloads();
    planet.Frame({0, 1});
    M2Textures* t = TestPlanet::Queued(0);
    ASSERT_NE(t, nullptr);
    // The dump path has no leading slash, and outside Windows backslashes are ordinary characters,
    // so the whole path is one file name in the current folder. Moving to the temporary folder
    // keeps the dump there, and moving back before the checks leaves later tests undisturbed.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(planet.folder.Path());
    const std::string path = planet.source.DumpSectorTexture(*t);
    std::filesystem::current_path(cwd);
    // The dump uses the sector's own level 0, not the lod8 of the server names.
    EXPECT_EQ(path, "c:\\_dump\\tex_side0_lod0_x0_y0.jpg");
    // The same size as the stored layer, as expected when the image bytes are written out without
    // encoding them again.
    EXPECT_EQ(std::filesystem::file_size(planet.folder.Path() / path), planet.StoredData(0)[0]->size());

    // Side 1's colour layer is uniform: nothing to dump.
    EXPECT_EQ(planet.source.DumpSectorTexture(*TestPlanet::Queued(1)), "NULL");
}

}  // namespace
}  // namespace planet
