# The web site kept for play without the network and installable (included
# by web.cmake once every file of the site is made): the page's icons, the
# worm's icon drawn by the game at sizes of the installed set, for the
# manifest; and site-files.js, the list of the site's files and their
# version for the service worker, made after all of them.

set(WUMPLE_WEB_ICON_SIZES 48 128 256)

# The icon module for node: the game's own drawing of the icon.
add_executable(wumple-web-icon ${PROJECT_SOURCE_DIR}/app/wumple_web_icon.cpp ${PROJECT_SOURCE_DIR}/front/worm_icon.cpp)
target_link_libraries(wumple-web-icon PRIVATE wumple_game wumple_headless_host)
set_target_properties(wumple-web-icon PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/web-icon)
target_link_options(wumple-web-icon PRIVATE
  --no-entry
  -sMODULARIZE=1
  -sENVIRONMENT=node
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_wumple_web_icon
  -sEXPORTED_RUNTIME_METHODS=HEAPU8
  -sWASM_ASYNC_COMPILATION=0
)

set(WUMPLE_WEB_ICONS)
foreach(size ${WUMPLE_WEB_ICON_SIZES})
  list(APPEND WUMPLE_WEB_ICONS ${WUMPLE_SITE}/icon-${size}.png)
endforeach()
find_program(WUMPLE_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${WUMPLE_WEB_ICONS}
  COMMAND ${WUMPLE_NODE} ${CMAKE_CURRENT_LIST_DIR}/make-icons.mjs $<TARGET_FILE:wumple-web-icon> ${WUMPLE_SITE} ${WUMPLE_WEB_ICON_SIZES}
  DEPENDS wumple-web-icon ${CMAKE_CURRENT_LIST_DIR}/make-icons.mjs)

# Made again whenever any file of the site is (the icons too): a new build,
# a new version.
add_custom_command(OUTPUT ${WUMPLE_SITE}/site-files.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${WUMPLE_SITE} -P ${CMAKE_CURRENT_LIST_DIR}/site_files.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/site_files.cmake ${WUMPLE_SITE}/index.html ${WUMPLE_PAGE_COPIES} ${WUMPLE_WORKSHOP_PAGE_COPIES} ${WUMPLE_WEB_ICONS}
    wumple-web wumple-workshop $<TARGET_FILE:wumple-web> $<TARGET_FILE:wumple-workshop>)
add_custom_target(wumple_site_files ALL DEPENDS ${WUMPLE_SITE}/site-files.js)
