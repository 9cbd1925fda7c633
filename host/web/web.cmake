# The web build (emcmake cmake): the same platform, game and synthesiser
# as the native builds, on the browser host; the headless host's scripts
# for the page's virtual-clock runs. The result is one static folder,
# site/: the page, its script and worklet, wumple.js, wumple.wasm and
# wumple.data (the level files, mounted at /game).

# The page as the hosts see it (its modules are site/page-*.js, from page-main.js).
add_library(wumple_page STATIC host/web/page.cpp)
target_link_libraries(wumple_page PUBLIC wumple_platform)

# The headless host and its scripts; the page keeps the shots.
add_library(wumple_headless_host STATIC
  host/headless/headless_host.cpp
  host/headless/script.cpp
  host/web/page_shots.cpp
)
target_link_libraries(wumple_headless_host PUBLIC wumple_platform wumple_host_common wumple_page)

# The browser host, and the command part of a machine without processes.
add_library(wumple_web_host STATIC
  host/web/web_host.cpp
  host/web/web_keys.cpp
  host/web/page_picture.cpp
  host/web/page_audio.cpp
  host/web/web_interpreter.cpp
  host/web/page_runs.cpp
)
target_link_libraries(wumple_web_host PUBLIC wumple_platform wumple_synth wumple_host_common wumple_page)

# Debian's emscripten runs its JavaScript tools with the machine's node,
# which finds their modules only in Debian's node folder.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# What the programs take from the game: its controls and the tab's title.
add_library(wumple_front STATIC front/controls.cpp front/game_title.cpp front/game_progress.cpp)
target_link_libraries(wumple_front PUBLIC wumple_game wumple_host_common)

set(WUMPLE_SITE ${CMAKE_CURRENT_BINARY_DIR}/site)
add_executable(wumple-web app/wumple_web.cpp)
target_link_libraries(wumple-web PRIVATE wumple_game wumple_front wumple_web_host wumple_headless_host)
set_target_properties(wumple-web PROPERTIES OUTPUT_NAME wumple SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${WUMPLE_SITE})
# Asyncify instruments every function that may be on the stack when the
# game waits; through indirect calls that is taken to be nearly all of the
# C++ library. The library's streams, locales, strings and containers never
# call back into a wait, so they are left plain: the .wasm is a third
# smaller. (The library's std::function does call back, and stays.)
set(WUMPLE_PLAIN_LIBRARY
  "std::__2::basic_*" "*thunk.to.std::__2::*" "std::__2::num*" "std::__2::time*" "std::__2::__time*"
  "std::__2::ctype*" "std::__2::codecvt*" "std::__2::istreambuf*" "std::__2::ostreambuf*" "std::__2::__std*"
  "std::__2::locale*" "std::__2::ios_base*" "std::__2::money*" "std::__2::__money*" "std::__2::collate*"
  "std::__2::messages*" "std::__2::__num*" "std::__2::vector*" "std::__2::allocator*" "std::__2::__vector*"
  "std::__2::__split*" "std::__2::__do_*" "std::__2::__check*" "std::__2::__libcpp*" "std::__2::_MetaBase*")
list(JOIN WUMPLE_PLAIN_LIBRARY "\",\"" WUMPLE_PLAIN_LIBRARY_LIST)
target_link_options(wumple-web PRIVATE
  -sASYNCIFY
  "SHELL:-sASYNCIFY_REMOVE='[\"${WUMPLE_PLAIN_LIBRARY_LIST}\"]'"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_wumple_shown_screen,_wumple_settings_with,_wumple_leaving
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,UTF8ToString,allocateUTF8
  -sINVOKE_RUN=0
  --preload-file ${PROJECT_SOURCE_DIR}/data@/game
)
# The level files are in the data package: a change to them relinks.
file(GLOB WUMPLE_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
set_property(TARGET wumple-web APPEND PROPERTY LINK_DEPENDS ${WUMPLE_DATA_FILES})

# The page itself, beside the program.
file(GLOB WUMPLE_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/web/site/*)
set(WUMPLE_PAGE_COPIES)
foreach(f ${WUMPLE_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  if(name STREQUAL "index.html")
    # The page's footer names the version.
    configure_file(${f} ${WUMPLE_SITE}/${name} @ONLY)
    continue()
  endif()
  add_custom_command(OUTPUT ${WUMPLE_SITE}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${WUMPLE_SITE}/${name} DEPENDS ${f})
  list(APPEND WUMPLE_PAGE_COPIES ${WUMPLE_SITE}/${name})
endforeach()
# The licence and the notices, which the footer links to, as plain text
# that every host serves as such.
foreach(pair "LICENSE;LICENSE.txt" "NOTICES.md;NOTICES.txt")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${WUMPLE_SITE}/${to}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${from} ${WUMPLE_SITE}/${to} DEPENDS ${PROJECT_SOURCE_DIR}/${from})
  list(APPEND WUMPLE_PAGE_COPIES ${WUMPLE_SITE}/${to})
endforeach()
add_custom_target(wumple_site ALL DEPENDS ${WUMPLE_PAGE_COPIES} wumple-web)

# The level workshop's page and its module.
include(${PROJECT_SOURCE_DIR}/host/web/workshop/workshop.cmake)

# The site kept for play without the network: its icons and file list.
include(${PROJECT_SOURCE_DIR}/host/web/offline.cmake)
