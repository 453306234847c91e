#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

// std::make_unique_for_overwrite for arrays where the browser toolchain's library lacks it.
#ifndef __cpp_lib_smart_ptr_for_overwrite
namespace std {
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t size) {
    return unique_ptr<T>(new remove_extent_t<T>[size]);
}
}  // namespace std
#endif
