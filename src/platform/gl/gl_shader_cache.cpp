#include "platform/gl/gl_shader_cache.h"

#include "platform/core/log.h"
#include "platform/render/shader.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Carries no #version line, since ErrorProgram puts one in front. Location 0 is
// VertexSlot::Position, so it can draw with the project's vertex layout.
constexpr std::string_view ERROR_VERTEX = R"(
layout(location = 0) in vec3 a_Position;
uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;
void main() { gl_Position = u_MatrixVP * (u_ObjectToWorld * vec4(a_Position, 1.0)); }
)";

constexpr std::string_view ERROR_FRAGMENT = R"(
out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }
)";

bool ReadFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Replaces every line `#include "name"` of `source` by the text of that file beside `path`, so that shaders
// share a function written once. Included files may include others, up to a few levels.
bool ExpandIncludes(const std::filesystem::path& path, std::string& source, std::string& error,
                    int depth = 0) {
    std::string out;
    size_t start = 0;
    bool changed = false;
    // The line is matched as plain text: the directive counts inside a comment or an inactive #if
    // too, and needs '#' and "include" written together.
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) {
            end = source.size();
        }
        const std::string_view line(source.data() + start, end - start);
        const size_t hash = line.find_first_not_of(" \t");
        constexpr std::string_view DIRECTIVE = "#include";
        if (hash != std::string_view::npos && line.substr(hash, DIRECTIVE.size()) == DIRECTIVE) {
            const size_t open = line.find('"');
            const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
            // The depth limit also ends a file that includes itself. The shader is depth 0, so a
            // file at depth 5 is still read but may not include another.
            if (close == std::string_view::npos || depth > 4) {
                error = path.string() + ": bad #include line: " + std::string(line);
                return false;
            }
            // Relative to the including file, not to the shader at the top, so nested includes
            // resolve beside their own parent.
            const std::filesystem::path included =
                path.parent_path() / line.substr(open + 1, close - open - 1);
            std::string text;
            if (!ReadFile(included, text) || !ExpandIncludes(included, text, error, depth + 1)) {
                // A failure deeper down has already written its message, which names the nearer
                // cause and is kept.
                if (error.empty()) {
                    error = path.string() + ": cannot read " + included.string();
                }
                return false;
            }
            out += text;
            changed = true;
        } else {
            out.append(line);
        }
        // Also ends a last line that had no newline, so an included text cannot run into the line
        // after it.
        out += '\n';
        start = end + 1;
    }
    if (changed) {
        source = std::move(out);
    }
    return true;
}

bool IsIdentChar(char c) {
    // isalnum is undefined for negative values, which a plain char may hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

// Splits off the next identifier of `s` (after blanks and '(').
std::string_view NextWord(std::string_view& s) {
    // Any other character ends the search with an empty word. From "(FOG) && x" it takes "FOG" and
    // leaves ") && x" in `s`; a carriage return after a word ends it as well.
    while (!s.empty() && !IsIdentChar(s.front())) {
        if (s.front() != ' ' && s.front() != '\t' && s.front() != '(') {
            return {};
        }
        s.remove_prefix(1);
    }
    size_t n = 0;
    while (n < s.size() && IsIdentChar(s[n])) {
        ++n;
    }
    const std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

template <class F>
void ForEachDirective(std::string_view source, F&& visit) {
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        std::string_view line = TrimLeft(source.substr(start, end - start));
        if (!line.empty() && line.front() == '#') {
            line.remove_prefix(1);
            visit(TrimLeft(line));
        }
        start = end + 1;
    }
}

}  // namespace

GlShaderCache::GlShaderCache(std::filesystem::path shaderFolder, bool desktopGl)
    : folder(std::move(shaderFolder)), desktop(desktopGl) {}

GlShaderCache::~GlShaderCache() = default;

// Collects the names whose being defined can change the text, in order of first appearance without
// duplicates. "#if defined(FOG) && !defined(SHADOWS)" gives FOG and SHADOWS, while "#if QUALITY >
// 1" gives none. A name's place in the result becomes its bit in the variant mask.
std::vector<std::string> GlShaderCache::ParseKeywords(std::string_view source) {
    std::vector<std::string> keywords;
    auto add = [&](std::string_view word) {
        if (word.empty() || std::isdigit(static_cast<unsigned char>(word.front()))) {
            return;
        }
        for (const auto& k : keywords) {
            if (k == word) {
                return;
            }
        }
        keywords.emplace_back(word);
    };
    ForEachDirective(source, [&](std::string_view line) {
        std::string_view rest = line;
        const std::string_view directive = NextWord(rest);
        if (directive == "ifdef" || directive == "ifndef") {
            add(NextWord(rest));
            return;
        }
        if (directive != "if" && directive != "elif") {
            return;
        }
        for (size_t at = rest.find("defined"); at != std::string_view::npos; at = rest.find("defined")) {
            // Seven is the length of "defined"; removing it makes each round search only what is
            // left of the line, so the loop ends.
            rest.remove_prefix(at + 7);
            add(NextWord(rest));
        }
    });
    return keywords;
}

void GlShaderCache::ParseState(std::string_view source, RenderState& state) {
    ForEachDirective(source, [&](std::string_view line) {
        std::string_view rest = line;
        if (NextWord(rest) != "pragma") {
            return;
        }
        const std::string_view what = NextWord(rest);
        const std::string_view value = NextWord(rest);
        if (what == "blend") {
            state.BlendSet = true;
            state.Blend = value == "alpha"      ? BlendMode::Alpha
                          : value == "additive" ? BlendMode::Additive
                                                : BlendMode::Off;
        } else if (what == "cull") {
            state.Cull = value == "front" ? CullMode::Front : value == "off" ? CullMode::Off : CullMode::Back;
        } else if (what == "zwrite") {
            state.DepthWriteSet = true;
            state.DepthWrite = value != "off";
        } else if (what == "stencil") {
            state.StencilOnce = value == "once";
        }
    });
}

void GlShaderCache::Load(const Shader& shader, Entry& entry) {
    // Drops the variants together with the old text, because their masks refer to the old keyword
    // order.
    entry = Entry{};
    // Recorded before anything can fail, so a broken shader is read and logged once for each
    // version and not again on every draw.
    entry.shaderVersion = shader.Version();
    ++generation;
    std::filesystem::path vert = shader.VertexPath();
    std::filesystem::path frag = shader.FragmentPath();
    // Both paths must be given to be used; with either one empty, a shader named "lit" reads
    // lit.vert and lit.frag from the shader folder.
    if (vert.empty() || frag.empty()) {
        vert = folder / (shader.Name() + ".vert");
        frag = folder / (shader.Name() + ".frag");
    }
    if (!ReadFile(vert, entry.vertex) || !ReadFile(frag, entry.fragment)) {
        Log::Error("shader \"" + shader.Name() + "\": cannot read " + vert.string() + " and " +
                   frag.string());
        entry.failed = true;
        return;
    }
    std::string problem;
    if (!ExpandIncludes(vert, entry.vertex, problem) || !ExpandIncludes(frag, entry.fragment, problem)) {
        Log::Error("shader \"" + shader.Name() + "\": " + problem);
        entry.failed = true;
        return;
    }
    entry.keywords = ParseKeywords(entry.vertex);
    // Vertex keywords keep their places and new ones from the fragment text go behind them, so one
    // mask serves both stages.
    for (auto& k : ParseKeywords(entry.fragment)) {
        bool known = false;
        for (const auto& have : entry.keywords) {
            known = known || have == k;
        }
        if (!known) {
            entry.keywords.push_back(std::move(k));
        }
    }
    // The mask has 64 bits, one for each keyword, and shifting by more than 63 would be undefined.
    // Without a bit, a dropped keyword is never defined.
    if (entry.keywords.size() > MAX_KEYWORDS) {
        Log::Error("shader \"" + shader.Name() + "\" tests more than 64 keywords; the rest are ignored");
        entry.keywords.resize(MAX_KEYWORDS);
    }
    ParseState(entry.vertex, entry.state);
    ParseState(entry.fragment, entry.state);
}

// GLSL wants #version ahead of everything else, so it is written here and not in the shader files.
// ES has no default float precision in fragment shaders, hence the precision lines. For keywords
// FOG and SHADOWS, mask 2 defines SHADOWS only.
std::string GlShaderCache::Prelude(const Entry& entry, uint64_t mask) const {
    std::string prelude =
        desktop ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    for (size_t i = 0; i < entry.keywords.size(); ++i) {
        if ((mask >> i) & 1u) {
            prelude += "#define " + entry.keywords[i] + " 1\n";
        }
    }
    // Restarts the count, so that lines in the driver's log refer to the shader text, includes
    // expanded, and not to the prelude.
    prelude += "#line 1\n";
    return prelude;
}

GlProgram* GlShaderCache::BuildVariant(const Shader& shader, Entry& entry, uint64_t mask) {
    const std::string prelude = Prelude(entry, mask);
    auto program = std::make_unique<GlProgram>();
    std::string message;
    if (!program->Build(prelude + entry.vertex, prelude + entry.fragment, message)) {
        Log::Error("shader \"" + shader.Name() + "\" does not build: " + message);
        // The null is remembered for this mask, so Get answers with the error program next time
        // instead of compiling and logging again.
        entry.variants.emplace_back(mask, nullptr);
        return nullptr;
    }
    program->State = entry.state;
    return entry.variants.emplace_back(mask, std::move(program)).second.get();
}

// Built on first use and kept even if that fails; the object then has Id() zero, which the scene
// pass checks before drawing. Culling is off so that the magenta shows from both sides.
GlProgram& GlShaderCache::ErrorProgram() {
    if (!error) {
        error = std::make_unique<GlProgram>();
        const std::string prelude =
            desktop ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
        std::string message;
        if (!error->Build(prelude + std::string(ERROR_VERTEX), prelude + std::string(ERROR_FRAGMENT),
                          message)) {
            Log::Error("the error shader does not build: " + message);
        }
        error->State.Cull = CullMode::Off;
    }
    return *error;
}

GlProgram& GlShaderCache::Get(const Shader* shader, const std::vector<std::string>& keywords) {
    if (shader == nullptr) {
        return ErrorProgram();
    }
    Entry& entry = entries[shader];
    // Checked before the mask is made, since loading decides which keyword has which bit.
    if (entry.shaderVersion != shader->Version()) {
        Load(*shader, entry);
    }
    if (entry.failed) {
        return ErrorProgram();
    }
    // Keywords the shader never tests set no bit, so materials that differ only in those share a
    // variant. With FOG and SHADOWS known, asking for SHADOWS and GLOW gives mask 2.
    uint64_t mask = 0;
    for (const std::string& keyword : keywords) {
        for (size_t i = 0; i < entry.keywords.size(); ++i) {
            if (entry.keywords[i] == keyword) {
                mask |= uint64_t{1} << i;
                break;
            }
        }
    }
    for (auto& [variantMask, program] : entry.variants) {
        if (variantMask == mask) {
            return program ? *program : ErrorProgram();
        }
    }
    GlProgram* built = BuildVariant(*shader, entry, mask);
    return built != nullptr ? *built : ErrorProgram();
}

}  // namespace platform
