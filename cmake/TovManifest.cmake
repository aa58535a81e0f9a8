# tov_manifest(TARGET SCRIPT SOURCE): makes NAME.min.manifest in the current
# build folder from the manifest SOURCE (NAME.manifest), without comments
# and indentation, for the resource script SCRIPT of TARGET to embed by that
# name: the comments are for the reader of the source, not bytes in every
# program. The build folder becomes an include folder of TARGET, and the
# script is compiled again when the manifest changes.
function(tov_manifest target script source)
  get_filename_component(name ${source} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.min.manifest)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.cmake
    VERBATIM)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${out})
endfunction()
