# The skin of the main window: renders every SVG picture that skin.qrc lists to PNG with
# rsvg-convert, at the size the SVG declares, and compiles the PNGs into the Qt resource
# ":/skin/" of the static library zembrel_skin.
#
#   include(${CMAKE_SOURCE_DIR}/forms/skin/skin.cmake)
#   zembrel_use_skin(<target>)
#
# The program calls Q_INIT_RESOURCE(skin) once before it loads a picture (the resource lives in a
# static library). This file may be included from several folders; it defines its targets once.
include_guard(GLOBAL)

find_program(ZEMBREL_RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core)

set(ZEMBREL_SKIN_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "skin sources")
set(ZEMBREL_SKIN_BINARY_DIR ${CMAKE_BINARY_DIR}/forms/skin CACHE INTERNAL "rendered skin")

# The resource file names the pictures; each one is drawn in svg/ under the same name.
set(_skin_qrc ${ZEMBREL_SKIN_SOURCE_DIR}/skin.qrc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_skin_qrc})
file(READ ${_skin_qrc} _skin_qrc_text)
string(REGEX MATCHALL "<file>[^<]+</file>" _skin_entries "${_skin_qrc_text}")

set(_skin_pngs)
foreach(_entry ${_skin_entries})
  string(REGEX REPLACE "<file>([^<]+)\\.png</file>" "\\1" _name "${_entry}")
  set(_svg ${ZEMBREL_SKIN_SOURCE_DIR}/svg/${_name}.svg)
  set(_png ${ZEMBREL_SKIN_BINARY_DIR}/${_name}.png)
  if(NOT EXISTS ${_svg})
    message(FATAL_ERROR "skin.qrc lists ${_name}.png, but svg/${_name}.svg does not exist")
  endif()
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEMBREL_SKIN_BINARY_DIR}
    COMMAND ${ZEMBREL_RSVG_CONVERT} --format=png --output=${_png} ${_svg}
    DEPENDS ${_svg}
    COMMENT "Rendering the skin picture ${_name}.png"
    VERBATIM)
  list(APPEND _skin_pngs ${_png})
endforeach()
add_custom_target(zembrel_skin_pictures DEPENDS ${_skin_pngs})

# rcc reads the resource file beside the rendered pictures.
configure_file(${_skin_qrc} ${ZEMBREL_SKIN_BINARY_DIR}/skin.qrc COPYONLY)
qt6_add_resources(_skin_resource_sources ${ZEMBREL_SKIN_BINARY_DIR}/skin.qrc)
add_library(zembrel_skin STATIC ${_skin_resource_sources})
target_link_libraries(zembrel_skin PUBLIC Qt6::Core)
add_dependencies(zembrel_skin zembrel_skin_pictures)

function(zembrel_use_skin target)
  target_link_libraries(${target} PUBLIC zembrel_skin)
endfunction()
