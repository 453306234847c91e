/*
 * Covers whole-file reads and writes, the splitting and joining of paths, folder creation and the
 * lookup of data and asset folders, all on the real file system. Writing is tested as all or
 * nothing: after a success or a failure the folder must list the target alone, holding either the
 * new bytes or the old ones. The folder lookup test changes process-wide state, namely environment
 * variables and the settings in Paths, and puts it back as it goes, so the order of its steps
 * matters.
 */
#include "platform/core/errors.h"
#include "platform/io/files.h"
#include "platform/io/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using platform::Files;
using platform::Paths;
using platform::StorageError;
using test_support::TempFolder;

namespace {

// Lists hidden names too, so a leftover temporary file would show up. The order is unspecified,
// which does not matter to callers that expect a single entry.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace

TEST(Files, ReadAllBytesOfMissingFileNamesPathAndError) {
    TempFolder folder("io-files");
    const std::string path = folder / "absent.bin";
    EXPECT_FALSE(Files::Exists(path));
    try {
        Files::ReadAllBytes(path);
        FAIL() << "no StorageError";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Files::Exists(folder.Path()));  // a folder is not a file
}

TEST(Files, WriteAllBytesReplacesTheWholeFileAndLeavesNoTemporary) {
    TempFolder folder("io-files");
    const std::string path = folder / "seed.bin";
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i) {
        // The cast keeps the low byte, so i = 37 gives 259 and stores 3. Neighbouring bytes
        // differ, so content shifted by a few bytes would not compare equal.
        big[i] = static_cast<uint8_t>(i * 7);
    }
    Files::WriteAllBytes(path, big);
    EXPECT_EQ(Files::ReadAllBytes(path), big);
    const std::vector<uint8_t> small = {1, 2, 3};
    // Going from 200000 bytes to 3 shows that no tail of the longer content survives.
    Files::WriteAllBytes(path, small);
    EXPECT_EQ(Files::ReadAllBytes(path), small);
    // Writing nothing must still leave a file behind, an empty one.
    Files::WriteAllBytes(path, {});
    EXPECT_TRUE(Files::Exists(path));
    EXPECT_TRUE(Files::ReadAllBytes(path).empty());
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"seed.bin"});
}

TEST(Files, FailedWriteKeepsOldContentAndRemovesTemporary) {
    TempFolder folder("io-files");
    const std::string path = folder / "seed.bin";
    const std::vector<uint8_t> old = {9, 8, 7};
    Files::WriteAllBytes(path, old);

    // A file size limit makes the write fail half-way, even for root.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns EFBIG instead, the error looked for below.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays, so an unprivileged process may raise
    // the soft one back to its saved value.
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Stays empty if nothing is thrown, and then the search for the path fails.
    std::string message;
    try {
        Files::WriteAllBytes(path, std::vector<uint8_t>(100000, 1));
    } catch (const StorageError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler comes back only after the limit is lifted, so that no write in between can kill
    // the process.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(Files::ReadAllBytes(path), old);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"seed.bin"});

    EXPECT_THROW(Files::WriteAllBytes(folder / "missing/folder/f", old), StorageError);
    EXPECT_THROW(Files::WriteAllBytes(folder.Path(), old), StorageError);
}

TEST(Files, PathParts) {
    struct Case {
        std::string path, name, directory;
    };
    // The split is at the last slash. "cache/" therefore has an empty name, and "/Earth.bin" keeps
    // "/" as its folder, which tells it apart from a bare name, whose folder is empty.
    const std::vector<Case> cases = {
        {"/data/planetview/Earth.bin", "Earth.bin", "/data/planetview"},
        {"Earth.bin", "Earth.bin", ""},
        {"/Earth.bin", "Earth.bin", "/"},
        {"cache/", "", "cache"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Files::FileName(c.path), c.name) << c.path;
        EXPECT_EQ(Files::DirectoryName(c.path), c.directory) << c.path;
    }
    EXPECT_EQ(Files::Combine("/a", "b.bin"), "/a/b.bin");
    EXPECT_EQ(Files::Combine("/a/", "b.bin"), "/a/b.bin");
    EXPECT_EQ(Files::Combine("", "b.bin"), "b.bin");
    EXPECT_EQ(Files::DirectorySeparator(), '/');
}

TEST(Files, CreateDirectoriesMakesParentsAndRefusesAFile) {
    TempFolder folder("io-files");
    Files::CreateDirectories(folder / "a/b/c");
    // Repeating the call on existing folders must not throw.
    Files::CreateDirectories(folder / "a/b/c");
    EXPECT_TRUE(Files::DirectoryExists(folder / "a/b/c"));
    Files::WriteAllBytes(folder / "file", std::vector<uint8_t>{1});
    EXPECT_THROW(Files::CreateDirectories(folder / "file"), StorageError);
    // Here the file stands in the middle of the path, where a folder is needed.
    EXPECT_THROW(Files::CreateDirectories(folder / "file/sub"), StorageError);
}

TEST(Paths, FoldersFollowSettingsAndDefaults) {
    TempFolder folder("io-files");
    Paths::SetPersistentDataPath(folder / "data/dir");
    // Setting the path creates nothing; the folder appears once the path is asked for.
    EXPECT_FALSE(Files::DirectoryExists(folder / "data/dir"));
    EXPECT_EQ(Paths::PersistentDataPath(), folder / "data/dir");
    EXPECT_TRUE(Files::DirectoryExists(folder / "data/dir"));

    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text that getenv points to. Afterwards the pointer
    // serves only to tell whether the variable was set.
    const std::string saved = savedXdg != nullptr ? savedXdg : "";
    ::setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    // An empty path drops the setting, so the next lookup falls back to the environment.
    Paths::SetPersistentDataPath("");
    EXPECT_EQ(Paths::PersistentDataPath(), folder / "planetview");
    EXPECT_TRUE(Files::DirectoryExists(folder / "planetview"));
    // A relative XDG_DATA_HOME is ignored in favour of the home folder.
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    Paths::SetPersistentDataPath("");
    EXPECT_EQ(Paths::PersistentDataPath(), folder / "home/.local/share/planetview");
    ::setenv("HOME", savedHome.c_str(), 1);
    // A variable that was not set is removed again, since leaving it as an empty string would be a
    // different state.
    if (savedXdg != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    Paths::SetPersistentDataPath("");

    Paths::SetAssetsPath("/opt/assets");
    // Without a setting of its own, the streaming folder follows the assets folder; the explicit
    // path set next takes precedence until Reset.
    EXPECT_EQ(Paths::StreamingAssetsPath(), "/opt/assets/streaming");
    Paths::SetStreamingAssetsPath("/srv/seed");
    EXPECT_EQ(Paths::StreamingAssetsPath(), "/srv/seed");
    Paths::Reset();
    EXPECT_EQ(Paths::StreamingAssetsPath(), Paths::AssetsPath() + "/streaming");
    EXPECT_NE(Paths::AssetsPath(), "/opt/assets");
}
