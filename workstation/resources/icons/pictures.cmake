# The pictures that stand for commands, drawn at build time from the Breeze icon theme
# (breeze-icon-theme, LGPL) into a resource file of their own; the theme's licence goes with them.
# Sets VORN_PICTURES_CPP to the compiled resource file.
set(breeze_dir /usr/share/icons/breeze)
set(breeze_copyright /usr/share/doc/breeze-icon-theme/copyright)
set(breeze_licence_text /usr/share/common-licenses/LGPL-3)
foreach(needed ${breeze_dir}/index.theme ${breeze_copyright} ${breeze_licence_text})
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is missing: run scripts/install-deps.sh (breeze-icon-theme)")
  endif()
endforeach()

set(pictures_map ${CMAKE_CURRENT_LIST_DIR}/breeze-icons.map)
set(pictures_dir ${CMAKE_BINARY_DIR}/workstation/pictures)
set(pictures_qrc ${pictures_dir}/pictures.qrc)
set(VORN_PICTURES_CPP ${pictures_dir}/qrc_pictures.cpp)

# The resource list follows the map; the files themselves are made by the command below.
file(STRINGS ${pictures_map} map_lines REGEX "^[^#]")
set(qrc_body "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
set(rendered)
foreach(line ${map_lines})
  string(REGEX MATCH "^[^ \t]+" name "${line}")
  if(name)
    string(APPEND qrc_body "    <file alias=\"images/${name}\">images/${name}</file>\n")
    list(APPEND rendered ${pictures_dir}/images/${name})
  endif()
endforeach()
string(APPEND qrc_body "    <file alias=\"licenses/breeze-icons.txt\">breeze-icons.txt</file>\n")
string(APPEND qrc_body "</qresource>\n</RCC>\n")
file(WRITE ${pictures_qrc}.in "${qrc_body}")
configure_file(${pictures_qrc}.in ${pictures_qrc} COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pictures_map})

# The theme's copyright notice followed by the licence it names.
file(READ ${breeze_copyright} copyright_text)
file(READ ${breeze_licence_text} licence_text)
file(WRITE ${pictures_dir}/breeze-icons.txt.in "${copyright_text}\n\n${licence_text}")
configure_file(${pictures_dir}/breeze-icons.txt.in ${pictures_dir}/breeze-icons.txt COPYONLY)

add_custom_command(
  OUTPUT ${rendered}
  COMMAND vorn_render_icons ${breeze_dir} ${pictures_map} ${pictures_dir}/images
  DEPENDS vorn_render_icons ${pictures_map}
  COMMENT "Drawing the command pictures from the Breeze icon theme"
  VERBATIM)
add_custom_command(
  OUTPUT ${VORN_PICTURES_CPP}
  COMMAND Qt5::rcc --name vorn_pictures --output ${VORN_PICTURES_CPP} ${pictures_qrc}
  WORKING_DIRECTORY ${pictures_dir}
  DEPENDS ${pictures_qrc} ${rendered} ${pictures_dir}/breeze-icons.txt
  VERBATIM)
set_source_files_properties(${VORN_PICTURES_CPP} PROPERTIES GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
