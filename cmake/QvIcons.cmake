# qv_add_icon_resources(<target> <table file> [PREFIX <resource prefix>])
#
# Draws the pictures an icon table names from the suite's line-icon
# vocabulary (platform/icons/line_icons.h) and compiles them into <target> as
# Qt resources: each row of the table becomes "<prefix>/<id>.png" and its
# twice-as-large "<prefix>/<id>@2x.png"; the prefix is "/bitmap", where
# CToolBarImages, LoadIconResource, LoadButtonStrip and LoadBitmapRes look.
#
# The table (format in platform/icons/icon_table.h), for example:
#   # id  size  icons, one picture each, left to right
#   442   16    new open save - cut copy paste undo redo   # a toolbar strip
#   417   16    grid                                        # one status-bar icon
#   171   24    capture states=NHPD                         # a flat button's four looks
#
# An unknown icon name, a repeated id or a bad size fails the build with the
# table's file and line. `build/tools/qv_make_icon_res --list` prints the
# vocabulary, `--sheet out.png [dark]` draws all of it. An id belongs to one
# table of a program. <target> may be a program, a shared library or a static
# library (whose users then link the pictures in); call it once per table.
function(qv_add_icon_resources target table)
  cmake_parse_arguments(ICONS "" "PREFIX" "" ${ARGN})
  if(NOT ICONS_PREFIX)
    set(ICONS_PREFIX /bitmap)
  endif()
  get_filename_component(table_path ${table} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${table_path} NAME_WE)
  string(MAKE_C_IDENTIFIER "${target}_${stem}" name)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # One step: the pictures a table names change with it, so rcc follows each drawing.
  add_custom_command(OUTPUT ${dir}/qrc_${name}.cpp
    COMMAND qv_make_icon_res ${table_path} ${dir} ${ICONS_PREFIX} ${name}
    COMMAND Qt5::rcc -name ${name} ${dir}/${name}.qrc -o ${dir}/qrc_${name}.cpp
    DEPENDS qv_make_icon_res ${table_path}
    COMMENT "Drawing the icons of ${table}")
  add_library(${name}_res OBJECT ${dir}/qrc_${name}.cpp)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # An archive would drop the unreferenced resource object; its users link it.
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${name}_res>)
    add_dependencies(${target} ${name}_res)
  else()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${name}_res>)
  endif()
endfunction()
