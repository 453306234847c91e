#pragma once

#include "platform/gl/gl_program.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Shader;

// Compiles shaders on first use, one program per combination of keywords the sources test ("#ifdef K",
// "#ifndef K", "defined(K)"); other keywords of a material do not make new variants. Sources come from the
// shader's own paths, else <folder>/<name>.vert and .frag. A shader that is missing or does not build is
// logged once and drawn with a magenta error program. A line `#include "file"` takes in that file from beside
// the source. The sources get a version line chosen for the
// context (GLSL 3.30 core, or GLSL ES 3.00 on an ES context) and a #define per enabled keyword.
class GlShaderCache {
public:
    static constexpr size_t MAX_KEYWORDS = 64;

    GlShaderCache(std::filesystem::path folder, bool desktop);
    GlShaderCache(const GlShaderCache&) = delete;
    GlShaderCache& operator=(const GlShaderCache&) = delete;
    ~GlShaderCache();

    // The variant for these keywords; never null. Allocates only when a variant is first built.
    GlProgram& Get(const Shader* shader, const std::vector<std::string>& keywords);
    // Moves on whenever a shader is (re)loaded, invalidating programs handed out before.
    uint64_t Generation() const { return generation; }

    // Keywords the sources test, in order of first appearance.
    static std::vector<std::string> ParseKeywords(std::string_view source);
    // Reads the render-state pragmas of a source into `state`.
    static void ParseState(std::string_view source, RenderState& state);

private:
    struct Entry {
        uint64_t shaderVersion = 0;
        bool failed = false;
        std::string vertex;
        std::string fragment;
        std::vector<std::string> keywords;
        RenderState state;
        std::vector<std::pair<uint64_t, std::unique_ptr<GlProgram>>> variants;
    };

    void Load(const Shader& shader, Entry& entry);
    GlProgram* BuildVariant(const Shader& shader, Entry& entry, uint64_t mask);
    std::string Prelude(const Entry& entry, uint64_t mask) const;
    GlProgram& ErrorProgram();

    std::filesystem::path folder;
    bool desktop;
    uint64_t generation = 1;
    std::unordered_map<const Shader*, Entry> entries;
    std::unique_ptr<GlProgram> error;
};

}  // namespace platform
