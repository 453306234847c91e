/*
 * Builds a UI tree, dumps it as JSON and checks which objects appear and which fields they carry.
 * The dump has one entry per root canvas, with child objects nested below it. The second test
 * writes the same dump to disk, reads it back, and then provokes a write error.
 */
#include "ui_test_support.h"

#include "platform/core/errors.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_dump.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace platform;
using nlohmann::json;

namespace {

class UiDumpTest : public ui_test::UiFixture {};

TEST_F(UiDumpTest, OneNodePerObjectUnderEachCanvasWithWhatItShows) {
    Canvas& canvas = MakeCanvas("MessageBox");
    SceneObject& frame =
        Place(canvas.Owner(), "BorderImage", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 300}, {0, 0});
    Button& ok = MakeButton(frame, "DefaultButton", {10, 10}, {200, 60});
    // Switched off so that the false value can be told apart from a field that is merely missing.
    ok.SetInteractable(false);
    SceneObject& label = ui::CreateUiObject(ok.Owner(), "DefaultButtonText");
    label.AddComponent<Text>().SetText("WIFI ONLY\n(no mobile data)");
    SceneObject& hidden = ui::CreateUiObject(frame, "LastButton");
    hidden.SetActive(false);
    SceneObject& progress = ui::CreateUiObject(frame, "CoolingImage");
    Image& fill = progress.AddComponent<Image>();
    fill.SetType(ImageType::Filled);
    fill.SetFillAmount(0.25f);
    SceneObject& search = ui::CreateUiObject(frame, "SearchText");
    search.AddComponent<InputField>().SetText("pole");
    // Objects without a canvas above them are no UI.
    engine.CreateObject("Model2_Earth");
    // An inactive canvas that has moved to the kept scene must still be listed, with that scene's
    // name.
    SceneObject& kept = MakeCanvas("Kept").Owner();
    kept.SetActive(false);
    engine.DontDestroyOnLoad(kept);

    const json dump = UiDump::Build(engine);
    // Two canvases, so the plain object created above is left out. The assert protects the
    // indexing that follows.
    ASSERT_EQ(dump["canvases"].size(), 2u);
    const json& root = dump["canvases"][0];
    EXPECT_EQ(root["name"], "MessageBox");
    EXPECT_EQ(root["scene"], engine.ActiveScene().Name());
    EXPECT_EQ(root["rect"], json({0.0f, 0.0f, 1280.0f, 720.0f}));
    const json& border = root["children"][0];
    // Centred in 1280 x 720: (1280 - 900) / 2 = 190 and (720 - 300) / 2 = 210. The button's offset
    // of (10, 10) then gives (200, 220).
    EXPECT_EQ(border["rect"], json({190.0f, 210.0f, 900.0f, 300.0f}));
    // Fields that do not apply to an object are left out, not written as null or empty.
    EXPECT_FALSE(border.contains("text"));
    EXPECT_FALSE(border.contains("interactable"));
    const json& button = border["children"][0];
    EXPECT_EQ(button["name"], "DefaultButton");
    EXPECT_EQ(button["interactable"], false);
    EXPECT_EQ(button["rect"], json({200.0f, 220.0f, 200.0f, 60.0f}));
    EXPECT_EQ(button["children"][0]["text"], "WIFI ONLY\n(no mobile data)");
    // Inactive objects stay in the dump, and children keep the order in which they were created.
    const json& last = border["children"][1];
    EXPECT_EQ(last["active"], false);
    EXPECT_EQ(last["shown"], false);
    // 0.25 is exact in binary, so comparing for equality holds across float and double.
    EXPECT_EQ(border["children"][2]["fill"], 0.25f);
    EXPECT_EQ(border["children"][3]["text"], "pole");
    const json& keptRoot = dump["canvases"][1];
    EXPECT_EQ(keptRoot["name"], "Kept");
    EXPECT_EQ(keptRoot["active"], false);
    EXPECT_EQ(keptRoot["scene"], engine.KeptScene().Name());
}

TEST_F(UiDumpTest, WritesTheFileAndNamesItWhenItCannot) {
    MakeCanvas("Canvas");
    test_support::TempFolder folder("ui-dump");
    const std::string path = folder / "ui.json";
    UiDump::Write(engine, path);
    std::ifstream in(path);
    EXPECT_EQ(json::parse(in)["canvases"][0]["name"], "Canvas");
    try {
        // The folder "missing" does not exist, so the file cannot be created, and the error must
        // name the path.
        UiDump::Write(engine, folder / "missing/ui.json");
        FAIL() << "no error";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("missing/ui.json"), std::string::npos) << e.what();
    }
}

}  // namespace
