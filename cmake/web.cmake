# The browser build's libraries: header-only Debian packages stand in for the native ones. The toolchain
# looks only inside its own sysroot, so each package's folder is linked into one include folder of ours
# rather than putting /usr/include (the host's C library) on the path.
set(PLANET_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${PLANET_WEB_INCLUDE}")
foreach(package glm nlohmann stb)
    if(NOT EXISTS "/usr/include/${package}")
        message(FATAL_ERROR "/usr/include/${package} is missing: run scripts/install-deps")
    endif()
    file(CREATE_LINK "/usr/include/${package}" "${PLANET_WEB_INCLUDE}/${package}" SYMBOLIC)
endforeach()

# The page's font, packed at the path the native build reads it from.
set(PLANET_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
if(NOT EXISTS "${PLANET_WEB_FONT}")
    message(FATAL_ERROR "${PLANET_WEB_FONT} is missing: run scripts/install-deps")
endif()

add_library(planet_web_libraries INTERFACE)
target_include_directories(planet_web_libraries SYSTEM INTERFACE "${PLANET_WEB_INCLUDE}")
# Errors travel as exceptions through the whole program, as natively.
target_compile_options(planet_web_libraries INTERFACE -fexceptions
    # Its compiler finds coroutines in std::experimental (platform/compat/coroutine.h) and warns of it; it
    # also takes a namespace constant used only in constant expressions for unused.
    -Wno-deprecated-experimental-coroutine -Wno-unused-const-variable
    # A routine hands over to the next one by a tail call (symmetric transfer).
    -mtail-call)
target_link_options(planet_web_libraries INTERFACE -mtail-call)
target_link_options(planet_web_libraries INTERFACE -fexceptions)

set(PLANET_WEB_PAGE_DIR "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the browser page is written")

# The page around `target`: its .js, .wasm and packed assets, and index.html, all in PLANET_WEB_PAGE_DIR.
function(planet_web_page target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PLANET_WEB_PAGE_DIR}")
    set(assets "${CMAKE_SOURCE_DIR}/assets")
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web
        -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
        -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
        -sFETCH=1 -lidbfs.js
        # The seeds come as a package of their own (planet_web_seeds), which needs the whole file system.
        -sFORCE_FILESYSTEM=1
        # The page reads the file system (downloads of the log and reports) and calls main itself.
        "-sEXPORTED_RUNTIME_METHODS=[FS,callMain]" -sINVOKE_RUN=0
        "SHELL:--preload-file ${assets}/planets.json@/assets/planets.json"
        "SHELL:--preload-file ${assets}/shaders@/assets/shaders"
        "SHELL:--preload-file ${assets}/pictures@/assets/pictures"
        "SHELL:--preload-file ${assets}/places@/assets/places"
        "SHELL:--preload-file ${assets}/ui@/assets/ui"
        "SHELL:--preload-file ${PLANET_WEB_FONT}@${PLANET_WEB_FONT}"
        "SHELL:--exclude-file *.py" "SHELL:--exclude-file *.md")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 "${assets}/web/index.html" "${assets}/web/service_worker.js")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${assets}/web/index.html"
                "${assets}/web/service_worker.js" "${PLANET_WEB_PAGE_DIR}"
        VERBATIM)
    planet_web_seeds(${target})
endfunction()

# The seed cache files the bake put into the streaming assets, as the native app ships them, so that a first
# visit offline shows a textured globe: a package of their own beside the page (planetview-seeds.js and
# .data), which index.html loads when it is there. Without seeds there is none and the page starts from the
# headers files; a page served without it (the browser test's) works the same way.
function(planet_web_seeds target)
    set(assets "${CMAKE_SOURCE_DIR}/assets")
    set(package "${PLANET_WEB_PAGE_DIR}/planetview-seeds")
    file(GLOB seeds CONFIGURE_DEPENDS "${assets}/streaming/*.cache")
    if(NOT seeds)
        file(REMOVE "${package}.js" "${package}.data")
        return()
    endif()
    set(preloads)
    foreach(seed IN LISTS seeds)
        get_filename_component(name "${seed}" NAME)
        list(APPEND preloads "${seed}@/assets/streaming/${name}")
    endforeach()
    add_custom_command(OUTPUT "${package}.data" "${package}.js"
        COMMAND "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager" "${package}.data" --preload ${preloads}
                "--js-output=${package}.js"
        DEPENDS ${seeds}
        COMMENT "Packing the seed cache files"
        VERBATIM)
    add_custom_target(${target}_seeds ALL DEPENDS "${package}.data" "${package}.js")
    add_dependencies(${target} ${target}_seeds)
endfunction()
