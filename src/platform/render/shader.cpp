/*
 * Keeps the process-wide shader registry and the table that turns property names into ids, and
 * finds a shader's properties by reading its GLSL. LoadFolder drives the path: it pairs .vert with
 * .frag files, ReadWithIncludes gathers their text, Tokenize and ParseDeclarators pull out the
 * uniform names for ParseUniforms, and Register hands them to Declare, which stores sorted ids.
 * HasProperty relies on that sorting. The registry and the name table only grow, so ids and Shader
 * pointers stay valid once handed out.
 */
#include "platform/render/shader.h"

#include "platform/core/errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

namespace platform {

namespace {

// is_transparent, together with std::equal_to<>, lets the map be searched with a string_view, so
// looking up a known name builds no std::string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The two members are inverses: the id of a name is its index in `names`, so an entry must be
// added to both and never removed or reordered.
struct PropertyTable {
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> ids;
    std::vector<std::string> names;
};

PropertyTable& Table() {
    static PropertyTable table;
    return table;
}

// Holding the shaders by unique_ptr keeps their addresses fixed when the vector reallocates; Find
// and Register hand those addresses out.
std::vector<std::unique_ptr<Shader>>& Registry() {
    static std::vector<std::unique_ptr<Shader>> shaders;
    return shaders;
}

bool IsIdentStart(char c) {
    // The cast matters because std::isalpha is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Identifiers, numbers and single punctuation characters, without comments and preprocessor lines.
std::vector<std::string_view> Tokenize(std::string_view src) {
    // The tokens are views into `src`, so the source text must outlive them.
    std::vector<std::string_view> tokens;
    size_t i = 0;
    bool lineStart = true;
    while (i < src.size()) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Leading blanks leave lineStart set, so an indented directive is skipped too. The loop
        // stops on the newline itself, which the next pass uses to set lineStart again.
        if (c == '#' && lineStart) {
            // Preprocessor lines end at an unescaped newline.
            while (i < src.size() && !(src[i] == '\n' && src[i - 1] != '\\')) {
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const size_t end = src.find("*/", i + 2);
            // An unterminated block comment swallows the rest of the source.
            i = end == std::string_view::npos ? src.size() : end + 2;
            continue;
        }
        // Digits count as identifier characters here, so "_Tint[2];" becomes _Tint, [, 2, ] and ;,
        // while "1.5" becomes three tokens.
        if (IsIdentChar(c)) {
            const size_t start = i;
            while (i < src.size() && IsIdentChar(src[i])) {
                ++i;
            }
            tokens.push_back(src.substr(start, i - start));
            continue;
        }
        tokens.push_back(src.substr(i, 1));
        ++i;
    }
    return tokens;
}

bool IsQualifier(std::string_view t) {
    static constexpr std::string_view qualifiers[] = {"lowp",  "mediump", "highp",  "precise",
                                                      "const", "flat",    "smooth", "noperspective"};
    return std::find(std::begin(qualifiers), std::end(qualifiers), t) != std::end(qualifiers);
}

// Parses "type name [N], name = init;" from `i` (at the type), appending the names; returns the index after
// the semicolon (or the end).
size_t ParseDeclarators(const std::vector<std::string_view>& tokens, size_t i,
                        std::vector<std::string>& out) {
    while (i < tokens.size() && IsQualifier(tokens[i])) {
        ++i;
    }
    ++i;  // the type
    // expectName is true only where a declarator may begin, and depth counts open brackets. For
    // "vec4 _A[2], _B = vec4(1, 0);" the type is skipped, _A is taken, the comma at depth 0 allows
    // _B, and "=" turns names off so the second vec4 is not taken; the comma inside the
    // parentheses is at depth 1 and changes nothing.
    bool expectName = true;
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i];
        if (depth == 0 && t == ";") {
            return i + 1;
        }
        if (t == "[" || t == "(" || t == "{") {
            ++depth;
        } else if (t == "]" || t == ")" || t == "}") {
            // A closing bracket that was not opened here belongs to the enclosing block. Its own
            // index is returned, so that ParseUniforms still sees the "}" and ends the block.
            if (depth == 0) {
                return i;
            }
            --depth;
        } else if (depth == 0 && t == ",") {
            expectName = true;
        } else if (depth == 0 && t == "=") {
            expectName = false;
        } else if (depth == 0 && expectName && IsIdentStart(t[0])) {
            out.emplace_back(t);
            expectName = false;
        }
    }
    return i;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw StorageError("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PropertyId Shader::PropertyToID(std::string_view name) {
    auto& table = Table();
    const auto it = table.ids.find(name);
    if (it != table.ids.end()) {
        return {it->second};
    }
    // The next id is the current table size, so the first name gets 0 and the second 1.
    const auto id = static_cast<int32_t>(table.names.size());
    table.names.emplace_back(name);
    table.ids.emplace(std::string(name), id);
    return {id};
}

const std::string& Shader::PropertyName(PropertyId id) {
    static const std::string none;
    const auto& names = Table().names;
    // Covers the default PropertyId, whose value is -1, as well as ids past the end of the table.
    if (id.Value < 0 || static_cast<size_t>(id.Value) >= names.size()) {
        return none;
    }
    return names[static_cast<size_t>(id.Value)];
}

Shader* Shader::Find(std::string_view name) {
    for (const auto& shader : Registry()) {
        if (shader->name == name) {
            return shader.get();
        }
    }
    return nullptr;
}

Shader* Shader::Register(std::string_view name) {
    // An existing shader comes back untouched, keeping its declared properties and version; the
    // overloads below then replace the properties through Declare.
    if (Shader* existing = Find(name)) {
        return existing;
    }
    return Registry().emplace_back(std::make_unique<Shader>(std::string(name))).get();
}

Shader* Shader::Register(std::string_view name, std::initializer_list<std::string_view> properties) {
    Shader* shader = Register(name);
    shader->Declare(std::span<const std::string_view>(properties.begin(), properties.size()));
    return shader;
}

Shader* Shader::Register(std::string_view name, std::span<const std::string> properties) {
    Shader* shader = Register(name);
    // The views point into the caller's strings, which is enough because Declare keeps only ids.
    const std::vector<std::string_view> views(properties.begin(), properties.end());
    shader->Declare(views);
    return shader;
}

namespace {

// The source with the text of the files its `#include "name"` lines name (beside it) after it: enough to
// see every uniform the compiled shader declares.
std::string ReadWithIncludes(const std::filesystem::path& path, int depth = 0) {
    // Included text is collected apart and appended at the end, so `text` does not change while it
    // is being searched.
    std::string text = ReadText(path);
    std::string included;
    size_t at = 0;
    while ((at = text.find("#include", at)) != std::string::npos) {
        const size_t open = text.find('"', at);
        const size_t end = text.find('\n', at);
        // Without the check, npos + 1 would wrap to 0 and the search would restart at the top of
        // the file.
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        at += 8;
        // Both quotes must lie on the directive's line, so an angle-bracket include is passed
        // over. The depth limit ends circular includes: a file that includes itself once is read
        // six times, at depths 0 to 5, and Declare drops the repeated names.
        if (close == std::string::npos || (end != std::string::npos && close > end) || depth > 4) {
            continue;
        }
        const std::filesystem::path name = path.parent_path() / text.substr(open + 1, close - open - 1);
        std::error_code ec;
        if (std::filesystem::is_regular_file(name, ec)) {
            included += "\n" + ReadWithIncludes(name, depth + 1);
        }
    }
    return text + included;
}

}  // namespace

int Shader::LoadFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return 0;
    }
    std::vector<std::filesystem::path> vertexFiles;
    try {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".vert") {
                vertexFiles.push_back(entry.path());
            }
        }
    } catch (const std::filesystem::filesystem_error& e) {
        throw StorageError("cannot list " + folder.string() + ": " + e.code().message());
    }
    // Directory order is unspecified; registration order should not be.
    std::sort(vertexFiles.begin(), vertexFiles.end());

    int count = 0;
    for (const auto& vert : vertexFiles) {
        std::filesystem::path frag = vert;
        frag.replace_extension(".frag");
        if (!std::filesystem::is_regular_file(frag, ec)) {
            continue;
        }
        // An unreadable file throws from here, leaving the shaders registered by earlier passes in
        // place.
        std::vector<std::string> names = ParseUniforms(ReadWithIncludes(vert));
        for (auto& n : ParseUniforms(ReadWithIncludes(frag))) {
            names.push_back(std::move(n));
        }
        // With the folder "shaders", the file "shaders/ui/text.vert" is registered as "ui/text".
        // Loading it again updates the same Shader object.
        std::filesystem::path relative = vert.lexically_relative(folder);
        relative.replace_extension();
        Shader* shader = Register(relative.generic_string(), names);
        shader->vertexPath = vert;
        shader->fragmentPath = frag;
        ++count;
    }
    return count;
}

std::vector<std::string> Shader::ParseUniforms(std::string_view glsl) {
    const std::vector<std::string_view> tokens = Tokenize(glsl);
    std::vector<std::string> names;
    size_t i = 0;
    while (i < tokens.size()) {
        if (tokens[i] != "uniform") {
            ++i;
            continue;
        }
        ++i;
        // Looks past qualifiers without moving `i`. In "uniform Params { vec4 _A; float _B; } p;"
        // the token after Params is "{", so the members _A and _B are read; in a plain uniform the
        // name follows the type and ParseDeclarators starts at `i`.
        size_t j = i;
        while (j < tokens.size() && IsQualifier(tokens[j])) {
            ++j;
        }
        if (j + 1 < tokens.size() && tokens[j + 1] == "{") {
            // A uniform block: its members are the properties; the block and instance names are not.
            i = j + 2;
            while (i < tokens.size() && tokens[i] != "}") {
                i = ParseDeclarators(tokens, i, names);
            }
            // Passes over the closing brace and any instance name; the outer loop then steps over
            // the semicolon.
            while (i < tokens.size() && tokens[i] != ";") {
                ++i;
            }
            continue;
        }
        i = ParseDeclarators(tokens, i, names);
    }
    return names;
}

bool Shader::HasProperty(PropertyId id) const {
    // Needs the order Declare sets up. A shader registered by name only has no properties and
    // gives false.
    return std::binary_search(properties.begin(), properties.end(), id);
}

void Shader::SetRenderQueue(int queue) {
    if (queue != renderQueue) {
        renderQueue = queue;
        ++version;
    }
}

void Shader::Declare(std::span<const std::string_view> names) {
    // The new names replace the old set, and the version grows even when both are equal.
    // Duplicates are expected, since a uniform may be declared in both the vertex and fragment
    // source; sorting first puts equal ids side by side, as std::unique requires.
    properties.clear();
    for (const std::string_view n : names) {
        properties.push_back(PropertyToID(n));
    }
    std::sort(properties.begin(), properties.end());
    properties.erase(std::unique(properties.begin(), properties.end()), properties.end());
    propertiesKnown = true;
    ++version;
}

}  // namespace platform
