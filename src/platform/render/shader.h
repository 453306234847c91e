#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A material property name ("_MainTex") interned once, so per-frame sets compare integers.
struct PropertyId {
    int32_t Value = -1;

    friend constexpr bool operator==(PropertyId, PropertyId) = default;
    friend constexpr auto operator<=>(PropertyId, PropertyId) = default;
};

// A shader by name. Its GLSL lives in <shader folder>/<name>.vert and <name>.frag; the GPU backend compiles
// it. The CPU side keeps the name and the properties the sources declare, which answer HasProperty.
// Shaders are owned by a process-wide registry and never destroyed, so Shader* stays valid. The registry and
// the property-name table are main-thread only.
class Shader {
public:
    // Interns a property name; the same name always gives the same id.
    static PropertyId PropertyToID(std::string_view name);
    // The name of an interned id; empty for an id never handed out.
    static const std::string& PropertyName(PropertyId id);

    // The registered shader of that name, or null.
    static Shader* Find(std::string_view name);
    // Registers (or returns) a shader whose declared properties are unknown.
    static Shader* Register(std::string_view name);
    // Registers a shader declaring exactly `properties` (replacing any earlier declaration of that name).
    static Shader* Register(std::string_view name, std::initializer_list<std::string_view> properties);
    static Shader* Register(std::string_view name, std::span<const std::string> properties);
    // Registers every <name>.vert with a matching <name>.frag below `folder` (name = relative path without
    // the extension, '/'-separated), declaring the uniforms of both. Returns how many were registered.
    // A missing folder registers none; unreadable files throw StorageError.
    static int LoadFolder(const std::filesystem::path& folder);

    // Names of the uniforms a GLSL source declares (plain, comma lists, arrays and members of uniform
    // blocks), in order of appearance; comments are skipped.
    static std::vector<std::string> ParseUniforms(std::string_view glsl);

    const std::string& Name() const { return name; }
    // False for a shader registered by name only; materials then answer HasProperty from their own values.
    bool PropertiesKnown() const { return propertiesKnown; }
    bool HasProperty(PropertyId id) const;
    // Sorted by id.
    std::span<const PropertyId> Properties() const { return properties; }
    // Source files, empty unless found by LoadFolder.
    const std::filesystem::path& VertexPath() const { return vertexPath; }
    const std::filesystem::path& FragmentPath() const { return fragmentPath; }
    // Render queue of materials that do not set their own; 2000 (geometry) unless set.
    int RenderQueue() const { return renderQueue; }
    void SetRenderQueue(int queue);
    // Grows when the declarations, sources or queue change.
    uint64_t Version() const { return version; }

    explicit Shader(std::string shaderName) : name(std::move(shaderName)) {}
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

private:
    void Declare(std::span<const std::string_view> names);

    std::string name;
    bool propertiesKnown = false;
    std::vector<PropertyId> properties;
    std::filesystem::path vertexPath;
    std::filesystem::path fragmentPath;
    int renderQueue = 2000;
    uint64_t version = 1;
};

}  // namespace platform
