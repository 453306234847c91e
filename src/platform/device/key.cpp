/*
 * Turns keys into names and names back into keys through one table indexed by the enum's numeric
 * value, so a new key needs its name at the same position here.
 */
#include "platform/device/key.h"

#include <array>

namespace platform {

namespace {

constexpr std::array<const char*, static_cast<size_t>(Key::Count)> NAMES = {
    "None",    "Escape",    "Space",  "Return", "Backspace", "Tab",    "Delete", "LeftArrow", "RightArrow",
    "UpArrow", "DownArrow", "Home",   "End",    "A",         "B",      "C",      "D",         "E",
    "F",       "G",         "H",      "I",      "J",         "K",      "L",      "M",         "N",
    "O",       "P",         "Q",      "R",      "S",         "T",      "U",      "V",         "W",
    "X",       "Y",         "Z",      "Alpha0", "Alpha1",    "Alpha2", "Alpha3", "Alpha4",    "Alpha5",
    "Alpha6",  "Alpha7",    "Alpha8", "Alpha9",
};

// Too few names would leave null pointers at the end of the array, which this catches at compile
// time; a wrong order passes.
static_assert(NAMES.back() != nullptr, "every key has a name");

}  // namespace

const char* ToString(Key key) {
    auto index = static_cast<size_t>(key);
    return index < NAMES.size() ? NAMES[index] : "?";
}

bool ParseKey(std::string_view name, Key& out) {
    // Index 0 is None, which a parse must not yield.
    for (size_t i = 1; i < NAMES.size(); ++i) {
        if (name == NAMES[i]) {
            out = static_cast<Key>(i);
            return true;
        }
    }
    return false;
}

}  // namespace platform
