# The DLLs an installer loads only on its first call into them
# (app/main.cpp). Once its window is up: the shell (the install folders), COM
# (the links), COM automation's strings (the product started through the
# shell) and the shell's path and registry helpers, with what they pull in
# (combase, rpcrt4, shcore). Before the window, but only once the skin's
# decoding thread runs and the display is up: the common controls, whose
# start-up wants the display and would otherwise run before the entry point,
# holding the loader's lock while the display comes up. The window needs
# only kernel32, user32 and gdi32 imported as usual.
#
# delayload/<dll>.def lists the functions the installer calls from that DLL,
# stdcall-decorated; dlltool makes a delay-load import library of each,
# linked ahead of the regular import libraries. A call's first use goes
# through the C runtime's delay helper, which loads the DLL with LoadLibrary:
# the process's default search, which RestrictDllSearchToSystem has limited
# to the system folder before any such call (the shell's and COM's are known
# DLLs on Windows anyway, and the common controls come from the side-by-side
# assembly the manifest names). A function the installer calls but no list names binds
# to the regular import library and so loads its DLL before the window:
# Payload.InstallerImportsTheShellOnDemand catches that.
set(dlls shell32 ole32 oleaut32 shlwapi comctl32)
set(libs "")
set(stubs "")
foreach(dll ${dlls})
  set(def ${CMAKE_CURRENT_SOURCE_DIR}/delayload/${dll}.def)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${dll}-delay.a)
  # The library's symbols are named after its path and its members after
  # --temp-prefix: both fixed, whatever the build folder.
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib lib${dll}-delay.a --kill-at
            --temp-prefix ${dll}-delay
    DEPENDS ${def}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Delay-load import library of ${dll}.dll"
    VERBATIM)
  list(APPEND libs ${lib})
  # ld drops the jump stub of an import library's member when the code
  # refers only to the member's __imp_ pointer (as calls through the
  # headers' dllimport declarations do); a delay-load pointer starts out
  # at its stub, so each stub is kept by naming it undefined.
  file(STRINGS ${def} exports REGEX "^[A-Za-z_][A-Za-z0-9_]*@[0-9]+$")
  foreach(fn ${exports})
    list(APPEND stubs -Wl,-u,_${fn})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
endforeach()
add_custom_target(tovdelayload DEPENDS ${libs})
set(TOV_DELAY_LIBS ${libs} CACHE INTERNAL "")
set(TOV_DELAY_STUBS ${stubs} CACHE INTERNAL "")

# tov_delay_load(TARGET): TARGET loads the DLLs above on first use.
function(tov_delay_load target)
  add_dependencies(${target} tovdelayload)
  target_link_libraries(${target} PRIVATE ${TOV_DELAY_LIBS})
  target_link_options(${target} PRIVATE ${TOV_DELAY_STUBS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TOV_DELAY_LIBS})
endfunction()
