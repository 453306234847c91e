/*
 * Tests the validator of cache files and the step that moves an unusable file out of the way. For
 * the validator, each case receives a fresh well-formed file, damages it through the builder or in
 * the finished bytes, and returns the image; the text that comes back must contain the expected
 * phrase, while an empty text means acceptance. The move is tested on real files in a temporary
 * folder, with log lines collected in a vector.
 */
#include "data/cache_file_check.h"

#include "data/cache_file_builder.h"
#include "platform/core/log.h"
#include "platform/io/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace planet {
namespace {

using testing::Bytes;
using testing::CacheFileBuilder;
using testing::TestRecord;

// Two levels under each side, the first root with a data block at the end.
struct GoodFile {
    CacheFileBuilder builder;
    std::vector<std::vector<std::vector<int64_t>>> offsets;
    GoodFile() {
        offsets = builder.AddFullTrees(2, 0);
        const int64_t block = builder.AddRaw(testing::BlockBytes({Bytes{1, 2, 3}}));
        TestRecord r = builder.GetRecord(offsets[0][0][0]);
        r.datafptr = block;
        // The size includes the length prefix: 1 + 3 = 4 bytes.
        r.datafsize = static_cast<int32_t>(builder.End() - block);
        builder.SetRecord(offsets[0][0][0], r);
    }
};

TEST(CacheFileCheck, AWholeFileIsAcceptedAndEachDamageIsNamed) {
    EXPECT_EQ(CheckCacheFile(GoodFile().builder.Build()), "");
    // All six roots are -1, so the image is the 56-byte header alone.
    EXPECT_EQ(CheckCacheFile(CacheFileBuilder().Build()), "") << "a file without roots";

    struct Case {
        const char* what;
        std::function<Bytes(GoodFile&)> damage;
        const char* expected;
    };
    // Changes one record of side 3 and writes it back, which leaves the rest of the tree valid, so
    // the reported problem can only come from that change.
    const auto edit = [](GoodFile& f, int lod, int i, const std::function<void(TestRecord&)>& change) {
        const int64_t at = f.offsets[3][static_cast<size_t>(lod)][static_cast<size_t>(i)];
        TestRecord r = f.builder.GetRecord(at);
        change(r);
        f.builder.SetRecord(at, r);
        return f.builder.Build();
    };
    const Case cases[] = {
        {"empty", [](GoodFile&) { return Bytes{}; }, "shorter (0 bytes) than its header"},
        {"half a header",
         [](GoodFile& f) { return Bytes(f.builder.bytes.begin(), f.builder.bytes.begin() + 30); },
         "shorter (30 bytes) than its header"},
        {"an error page",
         [](GoodFile&) {
             // 39 characters and 40 spaces make 79 bytes, more than the header, so the page gets
             // past the length check and fails on its version.
             const std::string page = "<html><body>404 Not Found</body></html>" + std::string(40, ' ');
             return Bytes(page.begin(), page.end());
         },
         "wrong file version"},
        {"version 1",
         [](GoodFile& f) {
             f.builder.version = 1;
             return f.builder.Build();
         },
         "wrong file version 1"},
        {"negative level count",
         [](GoodFile& f) {
             f.builder.maxLod = -1;
             return f.builder.Build();
         },
         "level count -1 out of range"},
        {"cut off in the records",
         [](GoodFile& f) {
             Bytes b = f.builder.Build();
             // This is the last record in the file, and 20 of its 45 bytes remain. The cut also
             // removes the data block behind it, yet the message must be about a record offset.
             b.resize(static_cast<size_t>(f.offsets[5][1][3] + 20));
             return b;
         },
         "record offset"},
        {"a root past the end",
         [](GoodFile& f) {
             // End() is the first offset outside the file, the tightest case for the bounds check.
             f.builder.roots[2] = f.builder.End();
             return f.builder.Build();
         },
         "record offset"},
        {"a child inside the header",
         [&](GoodFile& f) { return edit(f, 0, 0, [](TestRecord& r) { r.children[1] = 8; }); },
         "record offset 8 outside the file"},
        {"a child slot pointing back at the root",
         [&](GoodFile& f) {
             // The link closes a loop, so a walk that did not remember visited offsets would never
             // finish.
             const int64_t root = f.offsets[3][0][0];
             return edit(f, 1, 2, [root](TestRecord& r) { r.children[0] = root; });
         },
         "reached twice"},
        {"a data block past the end",
         [&](GoodFile& f) {
             // Starts inside the file and ends one byte past it, so testing the start alone would
             // miss it.
             return edit(f, 1, 0, [&](TestRecord& r) { r.datafptr = f.builder.End() - 2, r.datafsize = 3; });
         },
         "data block of the record at"},
        {"a negative data size",
         [&](GoodFile& f) { return edit(f, 1, 0, [](TestRecord& r) { r.datafptr = 60, r.datafsize = -1; }); },
         "data block of the record at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoodFile file;
        const std::string problem = CheckCacheFile(c.damage(file));
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    }
}

TEST(CacheFileCheck, AnUnusableFileIsMovedAsideAndSaidOnce) {
    test_support::TempFolder dir("cache-file-check");
    const std::string path = dir / "earth.cache";
    const Bytes old{1, 2, 3};
    platform::Files::WriteAllBytes(path, old);
    // A leftover from an earlier move is already there; the new one has to replace it.
    platform::Files::WriteAllBytes(path + ".damaged", Bytes{9});
    std::vector<std::string> lines;
    // The listener refers to a local vector, so the previous one must be put back before the test
    // ends.
    const auto previous = platform::Log::SetListener(
        [&lines](platform::LogLevel, std::string_view text) { lines.emplace_back(text); });
    platform::Log::SetQuiet(true);
    EXPECT_TRUE(SetCacheFileAside(path, "wrong file version 7"));
    // A failed move returns false but still writes its own log line, the second one expected
    // below.
    EXPECT_FALSE(SetCacheFileAside(dir / "missing.cache", "gone"));
    platform::Log::SetListener(previous);
    platform::Log::SetQuiet(false);

    EXPECT_FALSE(platform::Files::Exists(path));
    EXPECT_EQ(platform::Files::ReadAllBytes(path + ".damaged"), old);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(path), std::string::npos);
    EXPECT_NE(lines[0].find("wrong file version 7"), std::string::npos);
    EXPECT_NE(lines[0].find(path + ".damaged"), std::string::npos);
    EXPECT_NE(lines[1].find("cannot be moved aside"), std::string::npos);
}

}  // namespace
}  // namespace planet
