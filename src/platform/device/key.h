#pragma once

#include <string_view>

namespace platform {

// The keys the application reads. Escape doubles as the Android back key.
enum class Key {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Count
};

// The key's name as written above ("Escape", "G", "Alpha1").
const char* ToString(Key key);
// The key of an exact name; false (and out untouched) for an unknown name or "None".
bool ParseKey(std::string_view name, Key& out);

}  // namespace platform
