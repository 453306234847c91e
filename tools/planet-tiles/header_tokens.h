#pragma once

#include <string_view>

namespace tiles {

// Pieces of HTTP header values: lists of comma-separated tokens, compared without regard to case.

// `text` without its leading and trailing spaces and tabs.
std::string_view TrimSpace(std::string_view text);

bool SameLetters(std::string_view a, std::string_view b);

// Whether the list `value` (null when the header is absent) names `token` as one of its entries.
bool ListHasToken(const char* value, std::string_view token);

}  // namespace tiles
