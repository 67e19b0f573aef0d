# The layers of the code and what each may include. A source that includes a
# header of a layer it may not use fails the build, with the offending line.
#
#   krn_layer(<target> FOLDER <src sub-folder> [RECURSE] MAY_USE <folder>... [QT])
#
# FOLDER is the layer's own folder under src/ (its headers are "FOLDER/..."),
# MAY_USE the folders below it. Without QT the layer may not include Qt.
set(KRN_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)

function(krn_layer target)
  cmake_parse_arguments(L "RECURSE;QT" "FOLDER" "MAY_USE;EXCLUDE" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${L_FOLDER})
  if(L_RECURSE)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp)
  else()
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp)
  endif()
  foreach(ex ${L_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DLAYER=${L_FOLDER}" "-DMAY_USE=${L_FOLDER};${L_MAY_USE}"
            "-DALLOW_QT=${L_QT}" "-DFILES=${files}" "-DSTAMP=${stamp}"
            -P ${KRN_LAYER_CHECK_SCRIPT}
    DEPENDS ${files} ${KRN_LAYER_CHECK_SCRIPT}
    COMMENT "Checking the includes of the ${L_FOLDER} layer"
    VERBATIM)
  add_custom_target(${target}-layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}-layer)
endfunction()
