// The scripted input file (`--input`), parsed and expanded from arbitrary text.

#include "platform/device/scripted_input.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        platform::ScriptedInput::Parse(text, "fuzz.json");
    } catch (const platform::ScriptedInputError&) {
    }
    platform::ScriptedInput::Clear();
    return 0;
}
