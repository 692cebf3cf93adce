# The report library's eight resource collections (pictures.map): pictures drawn at build time from
# the Breeze icon theme, the product's own picture, the form template of a new report dialog and the
# fill pattern of empty items, one compiled resource file per collection, registered in the order of
# the collections' numbers when the library loads. Sets TABULON_PICTURES_SOURCES and
# TABULON_PICTURES_DIR.
set(tabulon_pictures_map ${CMAKE_CURRENT_LIST_DIR}/pictures.map)
set(TABULON_PICTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tabulon_pictures_map})

file(STRINGS ${tabulon_pictures_map} picture_lines REGEX "^c[0-9]")
set(drawn)
set(sources)
set(collections)
foreach(line ${picture_lines})
  string(REGEX MATCH "^c([0-9]+)/([^ \t]+)[ \t]+(=[ \t]+([^ \t]+))?" _ "${line}")
  set(collection ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  if(CMAKE_MATCH_4)
    list(APPEND sources ${CMAKE_CURRENT_LIST_DIR}/${CMAKE_MATCH_4})
  endif()
  list(APPEND drawn ${TABULON_PICTURES_DIR}/c${collection}/${path})
  if(NOT collection IN_LIST collections)
    list(APPEND collections ${collection})
    set(qrc_${collection} "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
  endif()
  string(APPEND qrc_${collection} "    <file alias=\"${path}\">c${collection}/${path}</file>\n")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT collections COMPARE NATURAL)

add_custom_command(
  OUTPUT ${drawn}
  COMMAND vorn_render_icons /usr/share/icons/breeze ${tabulon_pictures_map} ${TABULON_PICTURES_DIR}
  DEPENDS vorn_render_icons ${tabulon_pictures_map} ${sources}
  COMMENT "Drawing the report library's pictures from the Breeze icon theme"
  VERBATIM)
set_source_files_properties(${drawn} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)

set(TABULON_PICTURES_SOURCES)
# The theme's copyright notice and the licence it names go with the pictures drawn from it.
file(READ /usr/share/doc/breeze-icon-theme/copyright tabulon_breeze_copyright)
file(READ /usr/share/common-licenses/LGPL-3 tabulon_breeze_licence)
file(WRITE ${TABULON_PICTURES_DIR}/breeze-icons.txt.in "${tabulon_breeze_copyright}\n\n${tabulon_breeze_licence}")
configure_file(${TABULON_PICTURES_DIR}/breeze-icons.txt.in ${TABULON_PICTURES_DIR}/breeze-icons.txt COPYONLY)
file(WRITE ${TABULON_PICTURES_DIR}/licenses.qrc.in "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n    <file alias=\"tabulon/licenses/breeze-icons.txt\">breeze-icons.txt</file>\n</qresource>\n</RCC>\n")
configure_file(${TABULON_PICTURES_DIR}/licenses.qrc.in ${TABULON_PICTURES_DIR}/licenses.qrc COPYONLY)
add_custom_command(
  OUTPUT ${TABULON_PICTURES_DIR}/qrc_licenses.cpp
  COMMAND Qt5::rcc --name tabulon_licenses --output ${TABULON_PICTURES_DIR}/qrc_licenses.cpp ${TABULON_PICTURES_DIR}/licenses.qrc
  WORKING_DIRECTORY ${TABULON_PICTURES_DIR}
  DEPENDS ${TABULON_PICTURES_DIR}/licenses.qrc ${TABULON_PICTURES_DIR}/breeze-icons.txt
  VERBATIM)
set_source_files_properties(${TABULON_PICTURES_DIR}/qrc_licenses.cpp PROPERTIES GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
list(APPEND TABULON_PICTURES_SOURCES ${TABULON_PICTURES_DIR}/qrc_licenses.cpp)
foreach(collection ${collections})
  set(qrc ${TABULON_PICTURES_DIR}/collection${collection}.qrc)
  file(WRITE ${qrc}.in "${qrc_${collection}}</qresource>\n</RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  set(cpp ${TABULON_PICTURES_DIR}/qrc_collection${collection}.cpp)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND Qt5::rcc --format-version 3 --name tabulon_collection${collection} --output ${cpp} ${qrc}
    WORKING_DIRECTORY ${TABULON_PICTURES_DIR}
    DEPENDS ${qrc} ${drawn}
    VERBATIM)
  set_source_files_properties(${cpp} PROPERTIES GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
  list(APPEND TABULON_PICTURES_SOURCES ${cpp})
endforeach()
