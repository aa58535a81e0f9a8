# tov_manifest(SOURCE): makes NAME.min.manifest in the current build folder
# from the manifest SOURCE (NAME.manifest), without comments and
# indentation, for a resource script to embed: the comments are for the
# reader of the source, not bytes in every program. Returns the file's path
# in TOV_MANIFEST; the script's target needs the build folder as an include
# folder and the file as an OBJECT_DEPENDS of the script.
function(tov_manifest source)
  get_filename_component(name ${source} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.min.manifest)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/minify-manifest.cmake
    VERBATIM)
  set(TOV_MANIFEST ${out} PARENT_SCOPE)
endfunction()
