# The web build (emcmake cmake): the same platform, game and synthesiser
# as the native builds, on the browser host; the headless host's scripts
# for the page's virtual-clock runs. The result is one static folder,
# site/: the page, its script and worklet, wumple.js, wumple.wasm and
# wumple.data (the level files, mounted at /game).

# The page as the hosts see it (its script is site/wumple-page.js).
add_library(wumple_page STATIC host/web/page.cpp)
target_link_libraries(wumple_page PUBLIC wumple_platform)

# The headless host and its scripts; the page keeps the shots.
add_library(wumple_headless_host STATIC
  host/headless/headless_host.cpp
  host/headless/script.cpp
  host/web/page_shots.cpp
)
target_link_libraries(wumple_headless_host PUBLIC wumple_platform wumple_page)

# The browser host, and the command part of a machine without processes.
add_library(wumple_web_host STATIC
  host/web/web_host.cpp
  host/web/web_keys.cpp
  host/web/page_picture.cpp
  host/web/page_audio.cpp
  host/web/web_interpreter.cpp
)
target_link_libraries(wumple_web_host PUBLIC wumple_platform wumple_synth wumple_host_common wumple_page)

# Debian's emscripten runs its JavaScript tools with the machine's node,
# which finds their modules only in Debian's node folder.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

set(WUMPLE_SITE ${CMAKE_CURRENT_BINARY_DIR}/site)
add_executable(wumple-web app/wumple_web.cpp)
target_link_libraries(wumple-web PRIVATE wumple_game wumple_web_host wumple_headless_host)
set_target_properties(wumple-web PROPERTIES OUTPUT_NAME wumple SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${WUMPLE_SITE})
target_link_options(wumple-web PRIVATE
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_wumple_shown_screen
  -sEXPORTED_RUNTIME_METHODS=FS,callMain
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
  add_custom_command(OUTPUT ${WUMPLE_SITE}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${WUMPLE_SITE}/${name} DEPENDS ${f})
  list(APPEND WUMPLE_PAGE_COPIES ${WUMPLE_SITE}/${name})
endforeach()
add_custom_target(wumple_site ALL DEPENDS ${WUMPLE_PAGE_COPIES} wumple-web)

# The level workshop's page and its module.
include(${PROJECT_SOURCE_DIR}/host/web/workshop/workshop.cmake)
