# One place for the flags every target of ours gets.
option(PLANET_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# Needs clang and its runtime (scripts/install-deps --fuzz): -DCMAKE_CXX_COMPILER=clang++ -DPLANET_FUZZ=ON.
option(PLANET_FUZZ "Build the fuzz targets with libFuzzer and run each briefly in the suite" OFF)

function(planet_configure target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Werror)
    if(PLANET_FUZZ)
        # Coverage for libFuzzer in every library the fuzz targets link, and AddressSanitizer to catch what
        # a bad input does to memory.
        target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
        # clang's -Wconversion warns about more than gcc's, which the normal build holds to -Werror.
        target_compile_options(${target} PRIVATE -Wno-error)
        target_link_options(${target} PUBLIC -fsanitize=address)
    endif()
    if(PLANET_SANITIZE)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# Sources of a folder, picked up as files are added.
function(planet_sources out)
    set(all "")
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND all ${found})
    endforeach()
    # A file `name_web.cpp` takes the place of `name.cpp` in the browser build; the native hosts have the
    # browser host in their place. Neither reaches the other build.
    if(PLANET_WEB)
        foreach(file IN LISTS all)
            if(file MATCHES "^(.*)_web\\.cpp$")
                list(REMOVE_ITEM all "${CMAKE_MATCH_1}.cpp")
            endif()
        endforeach()
        list(FILTER all EXCLUDE REGEX "/platform/host/(window_host|sdl_input|egl_context|headless_host)\\.cpp$")
    else()
        list(FILTER all EXCLUDE REGEX "(_web|/web_host)\\.cpp$")
    endif()
    set(${out} ${all} PARENT_SCOPE)
endfunction()
