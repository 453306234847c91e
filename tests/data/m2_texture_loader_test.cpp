#include "data/m2_texture_loader.h"

#include "texture_test_support.h"

#include "platform/render/texture2d.h"
#include "services/message_box_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace planet {
namespace {

using texture_testing::LogCapture;
using texture_testing::TestPlanet;

// Flags all five layers as uniform, which leaves no image to fetch.
constexpr uint8_t HeaderOnly =
    static_cast<uint8_t>(SectorDataFlags::SpcLand | SectorDataFlags::Dif | SectorDataFlags::Nrm |
                         SectorDataFlags::Nig | SectorDataFlags::Cld);

TEST(LoadingQueue, HeaderOnlySectorIsReadyAtOnceWithoutDownloadOrTexture) {
    TestPlanet planet({HeaderOnly, 0, 0, 0, 0, 0});
    M2Textures* t = planet.Frame({0})[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fileCacheItem, &planet.records[0]);
    EXPECT_EQ(t->mainTexture(), nullptr);
    EXPECT_EQ(M2TextureSource::createCounter, 0);
    EXPECT_TRUE(M2TextureLoader::loadingPool.empty());
    // Waiting first gives a download started by mistake the time to show up among the requests.
    TestPlanet::WaitForDownloads();
    EXPECT_TRUE(planet.server.Requests().empty());
}

TEST(LoadingQueue, AtMostThreeDownloadAndTheFourthStartsWhenOneFinishes) {
    TestPlanet planet;
    auto got = planet.Frame({0, 1, 2, 3});
    for (M2Textures* t : got) {
        EXPECT_EQ(t, nullptr);
    }
    // All four sets are in the queue; the limit of three applies to running downloads, not to
    // queued sets.
    ASSERT_EQ(M2TextureLoader::loadingPool.size(), 4u);
    EXPECT_EQ(TestPlanet::Downloading(), 3);
    EXPECT_FALSE(TestPlanet::Queued(3)->loading);
    // Lists the running downloads only, one name per line, so the waiting fourth set is absent.
    EXPECT_EQ(M2TextureLoader::strLoading, "side0_lod8_x0_y0\nside1_lod8_x0_y0\nside2_lod8_x0_y0\n");

    TestPlanet::WaitForDownloads();
    got = planet.Frame({0, 1, 2, 3});
    // The three finished, were stored and created; the fourth started in the same call.
    EXPECT_TRUE(TestPlanet::Queued(3)->loading);
    EXPECT_EQ(TestPlanet::Downloading(), 1);
    EXPECT_EQ(M2TextureLoader::strLoading, "side3_lod8_x0_y0\n");
    for (int side = 0; side < 3; ++side) {
        EXPECT_NE(planet.records[static_cast<size_t>(side)].datafptr, -1) << side;
    }

    got = planet.Frame({0, 1, 2, 3});
    for (int side = 0; side < 3; ++side) {
        ASSERT_NE(got[static_cast<size_t>(side)], nullptr) << side;
        EXPECT_EQ(got[static_cast<size_t>(side)]->mainTexture()->Width(), 8);
    }
    TestPlanet::WaitForDownloads();
    // Stores and creates the fourth set, which empties the list of running downloads; the next
    // frame hands the set out and takes it off the queue.
    planet.Frame({3});
    EXPECT_EQ(M2TextureLoader::strLoading, "");
    EXPECT_NE(planet.Frame({3})[3], nullptr);
    EXPECT_TRUE(M2TextureLoader::loadingPool.empty());
}

// Requests for `side` the server has seen, waiting up to two seconds for at least `want` of them. Nothing
// pumps the transfers meanwhile: only what the frame itself sent can arrive.
size_t RequestsSeen(TestPlanet& planet, int side, size_t want) {
    const std::string name = "side" + std::to_string(side) + "_lod8";
    size_t seen = 0;
    for (int i = 0; i < 200 && seen < want; ++i) {
        seen = 0;
        for (const std::string& request : planet.server.Requests()) {
            seen += request.find(name) != std::string::npos ? 1 : 0;
        }
        if (seen < want) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return seen;
}

TEST(LoadingQueue, ADownloadGoesOutInTheFrameItsSlotFrees) {
    TestPlanet planet;
    planet.Frame({0, 1, 2, 3});
    ASSERT_EQ(TestPlanet::Downloading(), 3);
    // The first of them is on its way before the next frame's pump.
    EXPECT_GE(RequestsSeen(planet, 0, 1), 1u);
    TestPlanet::WaitForDownloads();
    ASSERT_EQ(RequestsSeen(planet, 3, 0), 0u);

    // The frame that finishes the three starts the fourth and sends its requests.
    planet.Frame({0, 1, 2, 3});
    ASSERT_TRUE(TestPlanet::Queued(3)->loading);
    EXPECT_GE(RequestsSeen(planet, 3, 1), 1u);
}

TEST(LoadingQueue, AnAnswerFinishedBeforeTheSectorsAskIsHandedOutInThatFrame) {
    TestPlanet planet;
    planet.Frame({0});
    ASSERT_TRUE(TestPlanet::Queued(0)->loading);
    TestPlanet::WaitForDownloads();

    // The frame as the model runs it: the answers that came in are finished before the sectors ask.
    M2TextureLoader::ClearNeededFlags();
    M2TextureSource::createCounter = 0;
    M2TextureLoader::FinishDownloads();
    M2Textures* t =
        M2TexturesCache::AllocTextures(SectorKey{0, 0, 0, 0}, &planet.source, &planet.records[0], false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mainTexture()->Width(), 8);
    EXPECT_NE(planet.records[0].datafptr, -1);
    M2TextureLoader::ProcessLoading();
    EXPECT_TRUE(M2TextureLoader::loadingPool.empty());
}

TEST(LoadingQueue, AskingTwiceInOneFrameQueuesOnce) {
    TestPlanet planet;
    // Opens a frame by hand and calls AllocTextures directly, so that both requests fall into the
    // same frame. The second must find the queued set instead of adding another.
    M2TextureLoader::ClearNeededFlags();
    EXPECT_EQ(
        M2TexturesCache::AllocTextures(SectorKey{0, 0, 0, 0}, &planet.source, &planet.records[0], false),
        nullptr);
    EXPECT_EQ(
        M2TexturesCache::AllocTextures(SectorKey{0, 0, 0, 0}, &planet.source, &planet.records[0], false),
        nullptr);
    EXPECT_EQ(M2TextureLoader::loadingPool.size(), 1u);
    EXPECT_TRUE(M2TextureLoader::loadingPool[0]->needed);
}

TEST(LoadingQueue, CachedDataIsCreatedWithinTheFrameBudget) {
    TestPlanet planet;
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    planet.Frame({0});
    ASSERT_NE(planet.records[0].datafptr, -1);

    // A fresh run over the same file: the data is there, nothing is downloaded.
    M2TexturesCache::Reset();
    // Forgets the first run's requests, so the empty list at the end speaks for the second run
    // alone.
    planet.server.ClearRequests();
    planet.source.fileCache->CloseCache();
    planet.OpenCache();

    M2TextureLoader::ClearNeededFlags();
    // With the budget used up, the set has to stay queued. ProcessLoading must not take it for one
    // that needs a download, because its record already points at data.
    M2TextureSource::createCounter = M2TextureSource::maxCreatePerFrame;
    EXPECT_EQ(
        M2TexturesCache::AllocTextures(SectorKey{0, 0, 0, 0}, &planet.source, &planet.records[0], false),
        nullptr);
    M2TextureLoader::ProcessLoading();
    EXPECT_EQ(TestPlanet::Downloading(), 0);

    M2Textures* t = planet.Frame({0})[0];
    ASSERT_NE(t, nullptr);
    // The count starts afresh in the new frame and grows by one for each of the five layers.
    EXPECT_EQ(M2TextureSource::createCounter, 5);
    EXPECT_TRUE(t->changed);
    EXPECT_EQ(t->mainTexture()->Width(), 8);
    TestPlanet::WaitForDownloads();
    EXPECT_TRUE(planet.server.Requests().empty());
}

TEST(LoadingQueue, LargerTilesKeepTheSetsWithinTheirBudgetByGivingUpTheHistorysOldest) {
    TestPlanet planet;
    // The budget is static and would carry over into later tests. The destructor restores it even
    // when an ASSERT leaves the test early.
    struct KeepBudget {
        size_t saved = M2TexturesCache::BYTE_BUDGET;
        ~KeepBudget() { M2TexturesCache::BYTE_BUDGET = saved; }
    } keepBudget;
    const auto serve = [&planet](int size) {
        for (const char* layer : TestPlanet::Layers) {
            planet.server.SetAnswer(layer, texture_testing::MakeJpeg(size, size, 90, 90, 90));
        }
    };
    // Shared by all calls of load, so the pointers from the first round can still be compared
    // after the second.
    std::array<M2Textures*, 6> got{};
    // Runs frames until each listed side has been handed out, keeping the first pointer seen for
    // it. The limit of 50 turns a stuck queue into a failure instead of an endless loop.
    const auto load = [&](std::initializer_list<int> sides) {
        for (int frame = 0; frame < 50; ++frame) {
            const auto now = planet.Frame(sides);
            bool all = true;
            for (int side : sides) {
                const auto s = static_cast<size_t>(side);
                got[s] = got[s] != nullptr ? got[s] : now[s];
                all = all && got[s] != nullptr;
            }
            if (all) {
                return;
            }
            TestPlanet::WaitForDownloads();
        }
        FAIL() << "sets not ready";
    };
    serve(8);
    load({0, 1, 2});
    const size_t small = got[0]->Bytes();
    ASSERT_GT(small, 0u);
    for (int side : {0, 1, 2}) {
        ASSERT_EQ(got[static_cast<size_t>(side)]->Bytes(), small);
        // Freed in the order 0, 1, 2, which makes side 0's set the oldest in the history.
        M2TexturesCache::FreeTextures(got[static_cast<size_t>(side)]);
    }

    // Room for four and a half sets of 8 px: a set of 12 px tiles (2.25 times the pixels) takes the sets past
    // it once decoded, and the oldest in the history gives its textures up.
    M2TexturesCache::BYTE_BUDGET = 4 * small + small / 2;
    // Sides 0 to 2 are already loaded, so only side 3 gets the larger tiles. In units of a small
    // set, 3 + 2.25 = 5.25 exceeds the budget of 4.5, and giving up one small set brings it to
    // 4.25.
    serve(12);
    load({3});
    EXPECT_GT(got[3]->Bytes(), 2 * small);
    EXPECT_LE(M2TexturesCache::Bytes(), M2TexturesCache::BYTE_BUDGET);
    EXPECT_EQ(got[0]->mainTexture(), nullptr);
    // The set that gave up its textures has left the history; the other two keep their order and
    // their size.
    EXPECT_EQ(M2TexturesCache::freeCache, (std::vector<M2Textures*>{got[1], got[2]}));
    EXPECT_EQ(got[1]->Bytes(), small);
    EXPECT_EQ(got[2]->Bytes(), small);
}

// A set of 1024 px tiles as a drawn sector holds it: four textures with their mips, on the GPU only.
M2Textures* InUseSetOf1024PixelTiles(M2TextureSource& source, int side) {
    M2Textures* t = M2TexturesCache::AllocTexturesForLoading(&source);
    t->SetParams(SectorKey{side, 9, 0, 0}, &source, nullptr);
    t->loadTextures = false;
    t->loadLayers.fill(false);
    for (const SectorLayer layer :
         {SectorLayer::Rgb, SectorLayer::Normal, SectorLayer::Night, SectorLayer::Clouds}) {
        auto texture =
            std::make_shared<platform::Texture2D>(1024, 1024, platform::TextureFormat::RGBA32, true);
        texture->SetReadable(false);
        texture->PixelsUploaded();
        t->layerTextures[layer] = texture;
    }
    return t;
}

TEST(LoadingQueue, TheRootsOf1024PixelTilesPastTheBudgetDoNotKeepAnotherSectorFromStreaming) {
    TestPlanet planet;
    std::vector<M2Textures*> roots;
    for (int side = 0; side < 6; ++side) {
        roots.push_back(InUseSetOf1024PixelTiles(planet.source, side));
    }
    const size_t rootBytes = M2TexturesCache::Bytes();
    ASSERT_GT(rootBytes, M2TexturesCache::BYTE_BUDGET);

    // A sector below them asks: it is queued and downloads at once, and gets its set.
    EXPECT_EQ(planet.Frame({0})[0], nullptr);
    ASSERT_NE(TestPlanet::Queued(0), nullptr);
    EXPECT_TRUE(TestPlanet::Queued(0)->loading);
    M2Textures* got = nullptr;
    for (int frame = 0; frame < 10 && got == nullptr; ++frame) {
        TestPlanet::WaitForDownloads();
        got = planet.Frame({0})[0];
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->mainTexture()->Width(), 8);
    // The roots are in use: they keep their textures past the budget.
    EXPECT_EQ(M2TexturesCache::Bytes(), rootBytes + got->Bytes());
    for (const M2Textures* root : roots) {
        EXPECT_NE(root->mainTexture(), nullptr);
    }
}

TEST(LoadingQueue, LargeTilesAreDecodedForTheSizeTheirSectorIsDrawnAtAndFinerOnceItIsDrawnLarger) {
    TestPlanet planet;
    for (const char* layer : TestPlanet::Layers) {
        planet.server.SetAnswer(layer, texture_testing::MakeJpeg(1024, 1024, 120, 130, 140));
    }
    // A sector 300 pixels long on the screen: half of each 1024 px tile holds that.
    M2Textures* t = nullptr;
    for (int frame = 0; frame < 10 && t == nullptr; ++frame) {
        t = planet.Frame({1}, 300)[1];
        TestPlanet::WaitForDownloads();
    }
    ASSERT_NE(t, nullptr);
    const auto sizes = [t] {
        std::vector<int> widths;
        for (const auto& texture : t->layerTextures) {
            widths.push_back(texture != nullptr ? texture->Width() : 0);
        }
        return widths;
    };
    // The specular layer went into the colour's alpha; the clouds keep their opacity alone.
    EXPECT_EQ(sizes(), (std::vector<int>{512, 512, 0, 512, 512}));
    EXPECT_EQ(t->cloudsTexture()->Format(), platform::TextureFormat::Alpha8);
    EXPECT_FALSE(t->WantsFinerTextures());

    // Drawn at 700 pixels now: the sector asks for finer textures, decoded into the same texture objects
    // once the frame's budget has room; the sector draws the coarser ones until then.
    const platform::Texture2D* colour = t->mainTexture().get();
    t->texelsWanted = 700;
    ASSERT_TRUE(t->WantsFinerTextures());
    M2TextureLoader::ClearNeededFlags();
    M2TextureSource::createCounter = M2TextureSource::maxCreatePerFrame;
    M2TextureLoader::Refine(t);
    M2TextureLoader::ProcessLoading();
    EXPECT_EQ(sizes(), (std::vector<int>{512, 512, 0, 512, 512}));

    // Nor while the sets hold more than their byte budget: a sector keeps its texels then.
    struct KeepBudget {
        size_t saved = M2TexturesCache::BYTE_BUDGET;
        ~KeepBudget() { M2TexturesCache::BYTE_BUDGET = saved; }
    } keepBudget;
    M2TexturesCache::BYTE_BUDGET = M2TexturesCache::Bytes() - 1;
    M2TextureLoader::ClearNeededFlags();
    M2TextureSource::createCounter = 0;
    M2TextureLoader::Refine(t);
    M2TextureLoader::ProcessLoading();
    EXPECT_EQ(sizes(), (std::vector<int>{512, 512, 0, 512, 512}));
    EXPECT_TRUE(M2TextureLoader::refinePool.empty());
    M2TexturesCache::BYTE_BUDGET = keepBudget.saved;

    t->changed = false;
    M2TextureLoader::ClearNeededFlags();
    M2TextureSource::createCounter = 0;
    M2TextureLoader::Refine(t);
    M2TextureLoader::ProcessLoading();
    EXPECT_EQ(sizes(), (std::vector<int>{1024, 1024, 0, 1024, 1024}));
    EXPECT_EQ(t->mainTexture().get(), colour);
    EXPECT_TRUE(t->changed);
    EXPECT_TRUE(t->glossInColour);
    EXPECT_EQ(M2TextureSource::createCounter, 5);
    // Whole now: asked no further.
    t->texelsWanted = 5000;
    EXPECT_FALSE(t->WantsFinerTextures());
}

TEST(LoadingQueue, ASectorOfUnknownSizeGetsWholeTiles) {
    TestPlanet planet;
    planet.server.SetAnswer("rgb", texture_testing::MakeJpeg(256, 256, 10, 20, 30));
    M2Textures* t = nullptr;
    for (int frame = 0; frame < 10 && t == nullptr; ++frame) {
        t = planet.Frame({0})[0];
        TestPlanet::WaitForDownloads();
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mainTexture()->Width(), 256);
    EXPECT_FALSE(t->WantsFinerTextures());
}

TEST(LoadingQueue, NothingStartsWhileTheNetworkIsUnavailable) {
    TestPlanet planet;
    NetworkMonitor::Available(false);
    planet.Frame({0, 1});
    EXPECT_EQ(TestPlanet::Downloading(), 0);
    // Being offline holds back the downloads, not the queueing, so both sets are ready to start in
    // the next frame after the network returns.
    EXPECT_EQ(M2TextureLoader::loadingPool.size(), 2u);
    NetworkMonitor::Available(true);
    planet.Frame({0, 1});
    EXPECT_EQ(TestPlanet::Downloading(), 2);
}

TEST(LoadingQueue, ASetNobodyAsksForIsParkedOnlyAfterItsDownloadIsStored) {
    TestPlanet planet;
    planet.Frame({0});
    M2Textures* t = TestPlanet::Queued(0);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->loading);

    // The sector is gone, but a running download is never dropped.
    planet.Frame({});
    EXPECT_EQ(TestPlanet::Queued(0), t);
    TestPlanet::WaitForDownloads();
    // The finished data is stored in this frame although nobody asks for the sector; parking
    // follows only in the next one.
    planet.Frame({});
    EXPECT_FALSE(t->loading);
    EXPECT_NE(planet.records[0].datafptr, -1);
    EXPECT_TRUE(planet.StoredData(0)[0].has_value());

    planet.Frame({});
    EXPECT_TRUE(M2TextureLoader::loadingPool.empty());
    ASSERT_EQ(M2TextureLoader::freePool.size(), 1u);
    EXPECT_EQ(M2TextureLoader::freePool[0], t);
    // A parked set lets go of its record, which may stand for another sector by the time the set
    // is used again.
    EXPECT_EQ(t->fileCacheItem, nullptr);

    // The same sector asks again: its parked set comes back, already created.
    EXPECT_EQ(planet.Frame({0})[0], t);
    EXPECT_EQ(t->fileCacheItem, &planet.records[0]);
    EXPECT_TRUE(M2TextureLoader::freePool.empty());
}

TEST(LoadingQueue, AParkedSetIsRecycledForAnotherSector) {
    TestPlanet planet;
    // Offline, the set never starts a download, and so it can be parked as soon as nobody asks for
    // it.
    NetworkMonitor::Available(false);
    planet.Frame({0});
    M2Textures* t = TestPlanet::Queued(0);
    planet.Frame({});
    ASSERT_EQ(M2TextureLoader::freePool.size(), 1u);
    planet.Frame({1});
    // The same object serves the new sector: its key has to follow, and its layers must be marked
    // as still to be loaded.
    EXPECT_EQ(TestPlanet::Queued(1), t);
    EXPECT_EQ(t->key.side, 1);
    EXPECT_TRUE(t->loadTextures && t->loadTextures_rgb() && t->loadTextures_clouds());
}

TEST(LoadingQueue, RequestNamesUseServerLevelsAndOneRandomValuePerSector) {
    TestPlanet planet;
    planet.Frame({3});
    TestPlanet::WaitForDownloads();
    const auto requests = planet.server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    // The sector's own level 0 is requested as lod8.
    const std::string name = "/side3_lod8_x0_y0.raw.jpg?t=";
    std::set<std::string> layers;
    std::set<std::string> values;
    for (const auto& r : requests) {
        const size_t at = r.find(name);
        ASSERT_NE(at, std::string::npos) << r;
        ASSERT_EQ(r[0], '/') << r;
        // In "/rgb/side3_lod8..." the name is found at 4, so substr(1, 3) yields "rgb".
        layers.insert(r.substr(1, at - 1));
        const std::string value = r.substr(at + name.size());
        ASSERT_TRUE(!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) << r;
        values.insert(value);
        const long n = std::stol(value);
        EXPECT_GE(n, 1000000);
        EXPECT_LT(n, 8000000);
    }
    EXPECT_EQ(layers, (std::set<std::string>{"rgb", "normal", "spec", "night", "clouds"}));
    // A set keeps one entry per distinct value, so five requests with the same number leave a
    // single one.
    EXPECT_EQ(values.size(), 1u);
}

// A failed layer discards the whole attempt; the sector waits before it is fetched again.
struct FailureCase {
    const char* name;
    std::vector<uint8_t> body;
    int status;
};

// Each parameter is one way in which a layer's answer can be unusable.
class FailedDownload : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedDownload, IsNotStoredAndWaitsBeforeItStartsAgain) {
    TestPlanet planet;
    // Only the night layer fails. The other four arrive intact, and still nothing of the sector
    // may be stored.
    planet.server.SetAnswer("night", GetParam().body, GetParam().status);
    planet.Frame({0});
    // Taken before the result is processed, so any byte appended for the failed attempt would show
    // as a changed end.
    const int64_t end = planet.source.fileCache->ftotal;
    TestPlanet::WaitForDownloads();
    // From here on, a recorded request would mean an early retry.
    planet.server.ClearRequests();

    // Both recorders are set up before the frame that processes the failure, since that is when
    // the log line and the dialog appear.
    LogCapture log;
    planet_testing::MessageBoxRecorder recorder;
    planet.Frame({0});
    EXPECT_EQ(planet.records[0].datafptr, -1);
    EXPECT_EQ(planet.source.fileCache->ftotal, end);
    EXPECT_FALSE(planet.StoredData(0)[0].has_value());
    EXPECT_EQ(log.Count("loading error[" + planet.server.Base("night") + "side0_lod8_x0_y0.raw.jpg?t="), 1);
    // The dialog names the error the log names.
    ASSERT_EQ(recorder.Count("Network Issue"), 1);
    const auto logged = std::find_if(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
        return line.find("loading error[") != std::string::npos;
    });
    ASSERT_NE(logged, log.Lines().end());
    // The separator "] : " is four characters long; what follows it is the error text, which the
    // dialog must repeat at its end.
    const std::string error = logged->substr(logged->find("] : ") + 4);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(recorder.Requests()[0].message.ends_with("\n\nError:" + error))
        << recorder.Requests()[0].message;
    // Still wanted, but retried only once its wait is over.
    EXPECT_FALSE(TestPlanet::Queued(0)->loading);
    EXPECT_EQ(planet.source.backoff.Failures({0, 0, 0, 0}), 1);
    EXPECT_EQ(planet.server.Requests().size(), 0u);
}

// HttpError carries a valid image, so only the status can reject it. The names become part of the
// test names, for which googletest accepts letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    LoadingQueue, FailedDownload,
    ::testing::Values(FailureCase{"NotAJpeg", {'<', 'h', 't', 'm', 'l', '>'}, 200},
                      FailureCase{"Empty", {}, 200}, FailureCase{"TruncatedHeader", {0xFF, 0xD8, 0xFF}, 200},
                      FailureCase{"TooLarge", texture_testing::MakeJpeg(4097, 8, 1, 2, 3), 200},
                      FailureCase{"HttpError", texture_testing::MakeJpeg(8, 8, 1, 2, 3), 500}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(LoadingQueue, DownloadsFinishedWhileTheCacheIsClosedAreDropped) {
    TestPlanet planet;
    planet.Frame({0});
    TestPlanet::WaitForDownloads();
    // Closed between the end of the download and the frame that would store it.
    planet.source.fileCache->CloseCache();
    planet.Frame({0});
    EXPECT_EQ(planet.records[0].datafptr, -1);
    // Not stored, but kept: the set is made from memory and nothing is requested again.
    M2Textures* t = TestPlanet::Queued(0);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->loading);
    EXPECT_TRUE(t->HoldsData());
    planet.server.ClearRequests();
    M2Textures* got = planet.Frame({0})[0];
    ASSERT_EQ(got, t);
    // The red of 200 comes from the downloaded image, which shows that the texture was made
    // without the file.
    EXPECT_EQ(platform::Color32(got->mainTexture()->GetPixel(2, 2)).r, 200);
    TestPlanet::WaitForDownloads();
    EXPECT_TRUE(planet.server.Requests().empty());
}

}  // namespace
}  // namespace planet
