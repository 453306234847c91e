/*
 * Covers how shaders come to know their property names: by parsing uniform declarations, by
 * explicit registration, and by loading a folder of source files. All three meet in a registry
 * keyed by name, whose pointers must stay valid when a name is registered again. Folder loading
 * puts the parser and the registry together, so a fault in either can surface in the last test.
 */
#include "platform/render/shader.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using platform::Shader;

TEST(Shader, ParseUniformsFindsDeclaredNames) {
    // Names are expected in order of appearance, without array sizes or initial values. For a
    // uniform block only the members count, not Lights or lights. Comments and macro lines are
    // skipped, and uniformity shows that the keyword must be a whole word.
    const struct {
        const char* glsl;
        std::vector<std::string> names;
    } cases[] = {
        {"uniform sampler2D _MainTex;", {"_MainTex"}},
        {"uniform highp vec4 _Color, _SpecColor;", {"_Color", "_SpecColor"}},
        {"uniform vec4 _LightPos[2]; uniform float _Scale = 1.0;", {"_LightPos", "_Scale"}},
        {"layout(std140) uniform Lights { vec4 _Light1Color; mat4 _M[2]; } lights;", {"_Light1Color", "_M"}},
        {"// uniform float _Commented;\n/* uniform float _Block; */ uniform float _Real;", {"_Real"}},
        {"#define X uniform float _Macro;\nuniform float _After;", {"_After"}},
        {"in vec2 uv; out vec4 color; float uniformity;", {}},
        {"uniform", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shader::ParseUniforms(c.glsl), c.names) << c.glsl;
    }
}

TEST(Shader, RegistryFindsByNameAndKeepsPointers) {
    EXPECT_EQ(Shader::Find("Test/ShaderNeverRegistered"), nullptr);
    Shader* first = Shader::Register("Test/ShaderStable");
    EXPECT_FALSE(first->PropertiesKnown());
    // Registering the name again adds the declarations to the existing object, so pointers handed
    // out earlier see them too.
    Shader* again = Shader::Register("Test/ShaderStable", {"_B", "_A", "_B"});
    EXPECT_EQ(again, first);
    EXPECT_EQ(Shader::Find("Test/ShaderStable"), first);
    EXPECT_TRUE(first->PropertiesKnown());
    // _B is listed twice but counts once.
    EXPECT_EQ(first->Properties().size(), 2u);
    EXPECT_TRUE(first->HasProperty(Shader::PropertyToID("_A")));
    EXPECT_FALSE(first->HasProperty(Shader::PropertyToID("_C")));
}

TEST(Shader, LoadFolderRegistersVertexFragmentPairs) {
    const test_support::TempFolder folder("render-shader");
    const std::filesystem::path& dir = folder.Path();
    std::filesystem::create_directories(dir / "Planet");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // LoadFolder reads it.
    const auto write = [](const std::filesystem::path& p, const char* text) { std::ofstream(p) << text; };
    write(dir / "Planet" / "Surface.vert", "uniform mat4 _ModelView;\nvoid main() {}\n");
    write(dir / "Planet" / "Surface.frag", "uniform sampler2D _MainTex;\nuniform float _NoisePower;\n");
    write(dir / "Lonely.vert", "uniform float _Nothing;\n");

    // Only the complete Surface pair counts; Lonely.vert has no fragment file beside it.
    EXPECT_EQ(Shader::LoadFolder(dir), 1);
    // The name is the path below the loaded folder without its extension.
    Shader* surface = Shader::Find("Planet/Surface");
    ASSERT_NE(surface, nullptr);
    // Properties of both stages are merged: _ModelView comes from the vertex file, _NoisePower
    // from the fragment file.
    EXPECT_TRUE(surface->HasProperty(Shader::PropertyToID("_ModelView")));
    EXPECT_TRUE(surface->HasProperty(Shader::PropertyToID("_NoisePower")));
    EXPECT_FALSE(surface->HasProperty(Shader::PropertyToID("_BumpMap")));
    EXPECT_EQ(surface->FragmentPath(), dir / "Planet" / "Surface.frag");
    EXPECT_EQ(Shader::Find("Lonely"), nullptr);
    // A folder that does not exist loads nothing and does not throw.
    EXPECT_EQ(Shader::LoadFolder(dir / "missing"), 0);
}
