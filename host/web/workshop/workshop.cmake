# The level workshop's part of the web build (included by web.cmake): the
# level kit as a WebAssembly module of its own, workshop-kit.js and .wasm,
# for the workshop page and its workers (no Asyncify: nothing in it ever
# waits for the page, so the search runs at full speed), with the campaign's
# own level files embedded at /campaign; and the page's files, beside the
# game's in site/. The game itself links the kit too: its page plays a
# workshop's boards from a chosen level.

add_library(wumple_level_tools STATIC
  ${PROJECT_SOURCE_DIR}/levelkit/board_file.cpp
  ${PROJECT_SOURCE_DIR}/levelkit/level_tools.cpp
  ${PROJECT_SOURCE_DIR}/levelkit/solver.cpp
  ${PROJECT_SOURCE_DIR}/levelkit/campaign.cpp
  ${PROJECT_SOURCE_DIR}/levelkit/forgiveness.cpp
  ${PROJECT_SOURCE_DIR}/levelkit/forgiveness_report.cpp
  ${PROJECT_SOURCE_DIR}/levelkit/workshop.cpp
)
target_link_libraries(wumple_level_tools PUBLIC wumple_game wumple_headless_host)
target_link_libraries(wumple-web PRIVATE wumple_level_tools)

set(WUMPLE_WORKSHOP_EXPORTS
  _ws_result _ws_result_size _ws_start _ws_open _ws_text _ws_campaign_text _ws_slot _ws_board_text
  _ws_mend _ws_item_ok _ws_picture _ws_cover _ws_colours _ws_catalogue
  _ws_solve_begin _ws_solve_next_level _ws_solve_step _ws_solve_result _malloc _free)
string(REPLACE ";" "," WUMPLE_WORKSHOP_EXPORTS "${WUMPLE_WORKSHOP_EXPORTS}")

# The page's machine without processes answers commands as the game's page does.
add_executable(wumple-workshop ${PROJECT_SOURCE_DIR}/app/wumple_workshop.cpp ${PROJECT_SOURCE_DIR}/host/web/web_interpreter.cpp)
target_link_libraries(wumple-workshop PRIVATE wumple_level_tools)
set_target_properties(wumple-workshop PROPERTIES OUTPUT_NAME workshop-kit SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${WUMPLE_SITE})
target_link_options(wumple-workshop PRIVATE
  --no-entry
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  -sEXPORT_NAME=WumpleWorkshopKit
  -sENVIRONMENT=web,worker
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=${WUMPLE_WORKSHOP_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=HEAPU8
  --embed-file ${PROJECT_SOURCE_DIR}/data@/campaign
)
set_property(TARGET wumple-workshop APPEND PROPERTY LINK_DEPENDS ${WUMPLE_DATA_FILES})

# The workshop page, its script, style and workers.
file(GLOB WUMPLE_WORKSHOP_PAGE_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/*.html ${CMAKE_CURRENT_LIST_DIR}/*.js ${CMAKE_CURRENT_LIST_DIR}/*.css)
set(WUMPLE_WORKSHOP_PAGE_COPIES)
foreach(f ${WUMPLE_WORKSHOP_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${WUMPLE_SITE}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${WUMPLE_SITE}/${name} DEPENDS ${f})
  list(APPEND WUMPLE_WORKSHOP_PAGE_COPIES ${WUMPLE_SITE}/${name})
endforeach()
add_custom_target(wumple_workshop_site ALL DEPENDS ${WUMPLE_WORKSHOP_PAGE_COPIES} wumple-workshop)
