// planet-tiles serve --web: a page and its tiles from one origin, run as a program on a small page folder
// and a tile tree of one headers file.

#include "e2e/e2e_support.h"
#include "support/temp_folder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace planet {
namespace {

namespace fs = std::filesystem;
using e2e_testing::ReadText;
using e2e_testing::TileServer;

class WebServing : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "tree" / "earth");
        std::ofstream(dir / "tree" / "earth" / "Earth.cache") << "headers of a planet";
        fs::create_directories(dir / "page" / "assets" / "shaders");
        Write("page/index.html", "<!doctype html><title>page</title>");
        Write("page/planetview.js", "var Module = {};");
        // Bytes a text answer would mangle: a NUL and a high byte.
        Write("page/planetview.wasm", std::string("\0asm\x01\0\0\0\xff", 9));
        Write("page/planetview.data", "packed assets");
        Write("page/assets/planets.json", "{}");
        Write("page/assets/shaders/surface.frag", "void main() {}");
        Write("page/assets/index.html", "inner index");
        Write("secret.txt", "secret");
        fs::create_symlink(dir / "secret.txt", dir / "page" / "link.html");
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    std::unique_ptr<TileServer> Start(bool web) {
        std::vector<std::string> options;
        if (web) {
            options = {"--web", (dir / "page").string()};
        }
        auto server = std::make_unique<TileServer>(dir / "tree", dir / "server.log", fs::path(), options);
        EXPECT_FALSE(server->Url().empty()) << server->Log();
        return server;
    }

    test_support::TempFolder folder{"web-serving"};
    const fs::path dir = folder.Path();
};

TEST_F(WebServing, ThePageItsFilesAndTheTilesShareOneOrigin) {
    const std::unique_ptr<TileServer> server = Start(true);
    httplib::Client client("127.0.0.1", server->Port());
    client.set_read_timeout(5);
    struct Case {
        const char* path;
        const char* file;  // under dir
        const char* contentType;
    };
    const Case cases[] = {
        {"/", "page/index.html", "text/html; charset=utf-8"},
        {"/index.html", "page/index.html", "text/html; charset=utf-8"},
        {"/planetview.js", "page/planetview.js", "text/javascript; charset=utf-8"},
        // Streaming compilation refuses a module of any other type.
        {"/planetview.wasm", "page/planetview.wasm", "application/wasm"},
        {"/planetview.data?v=3", "page/planetview.data", "application/octet-stream"},
        {"/assets/planets.json", "page/assets/planets.json", "application/json"},
        {"/assets/shaders/surface.frag", "page/assets/shaders/surface.frag", "application/octet-stream"},
        {"/assets/", "page/assets/index.html", "text/html; charset=utf-8"},
        // Tile tree names still come from the tile root.
        {"/earth/Earth.cache", "tree/earth/Earth.cache", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        const httplib::Result r = client.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->body, ReadText(dir / c.file)) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.contentType) << c.path;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, PagePathsKeepTheTileRootsRules) {
    const std::unique_ptr<TileServer> server = Start(true);
    httplib::Client client("127.0.0.1", server->Port());
    client.set_read_timeout(5);
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"/missing.js", 404},
        {"/assets", 404},  // a folder is not a file
        {"/../secret.txt", 403},
        {"/assets/../../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/link.html", 403},    // a symbolic link out of the folder
        {"//etc/passwd", 404},  // a doubled slash stays inside the folder
        // A tile name never falls through to the page folder.
        {"/earth/rgb/side0_lod8_x0_y0.raw.jpg", 404},
    };
    for (const Case& c : cases) {
        const httplib::Result r = client.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << c.path;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, WithoutAPageFolderOnlyTilesAreServed) {
    const std::unique_ptr<TileServer> server = Start(false);
    httplib::Client client("127.0.0.1", server->Port());
    client.set_read_timeout(5);
    for (const char* path : {"/", "/index.html", "/planetview.wasm"}) {
        const httplib::Result r = client.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, APageFolderThatIsNoFolderFailsToStart) {
    std::string out;
    const int code =
        e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " serve --port 0 --root " +
                                    (dir / "tree").string() + " --web " + (dir / "no-such-page").string(),
                                &out);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("no-such-page is not a folder"), std::string::npos) << out;
}

}  // namespace
}  // namespace planet
