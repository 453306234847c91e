#pragma once

#include <string>

namespace platform {

// The persistent-data folder's copy outside the program. Natively the folder is on disk and there is
// nothing to do; the browser keeps it in memory and writes it back to its own storage after changes.
class PersistentStorage {
public:
#ifdef __EMSCRIPTEN__
    // Files under the folder were written, created or replaced.
    static void Changed();
    // Where the page keeps its stored files; empty when it keeps none.
    static std::string Folder();
#else
    static void Changed() {}
#endif
};

}  // namespace platform
