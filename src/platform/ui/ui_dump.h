#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace platform {

class Engine;

// The UI of the engine's scenes (the active one, then the kept-alive objects) as JSON, for scripts and
// tests: {"canvases": [node, ...]} with one node per root object that holds a canvas, shown or not:
//   name, scene (canvas roots only), active (own flag), shown (active in the hierarchy), children, and
//   where present: text (a text's content, an input field's value), rect ([x, y, w, h] in screen pixels,
//   origin bottom-left, as of the latest layout), interactable (a button), fill (a filled image's amount).
// Lays out first, so shown rects are current.
class UiDump {
public:
    static nlohmann::json Build(Engine& engine);
    // Throws StorageError naming the file when it cannot be written.
    static void Write(Engine& engine, const std::string& path);
};

}  // namespace platform
