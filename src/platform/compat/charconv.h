#pragma once

#include <charconv>

// std::from_chars for float where the browser toolchain's library has only the integer forms. Like the
// standard one it takes no leading blanks, no '+' and no hexadecimal; the program's locale is always "C"
// there, so strtof reads the same decimal point.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    const string text(first, last);
    const bool refused = text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '\n' ||
                         text[0] == '+' || text.find_first_of("xX") != string::npos;
    if (refused) {
        return {first, errc::invalid_argument};
    }
    char* stop = nullptr;
    errno = 0;
    const float parsed = strtof(text.c_str(), &stop);
    if (stop == text.c_str()) {
        return {first, errc::invalid_argument};
    }
    const char* end = first + (stop - text.c_str());
    if (errno == ERANGE && std::isinf(parsed)) {
        return {end, errc::result_out_of_range};
    }
    value = parsed;
    return {end, errc{}};
}
}  // namespace std
#endif
