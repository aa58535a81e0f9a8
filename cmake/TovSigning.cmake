# Code signing of the programs, with osslsigncode. Off unless a key is named:
#   TOV_SIGN_PKCS12 + TOV_SIGN_PASSWORD_FILE   a PKCS#12 file and a file
#                                              holding its password, or
#   TOV_SIGN_CERT + TOV_SIGN_KEY               a certificate (PEM or DER)
#                                              and its private key
#   TOV_SIGN_TIMESTAMP_URL                     optional RFC 3161 server
# tovelin.exe and UnInst.exe are signed right after they are linked, before
# the payload is packed from them; TovelinSetup.exe last. A missing file
# fails the configure, a wrong key or password the build; neither leaves an
# unsigned program behind.
set(TOV_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file to sign the programs with")
set(TOV_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 file's password")
set(TOV_SIGN_CERT "" CACHE FILEPATH "Certificate to sign the programs with (with TOV_SIGN_KEY)")
set(TOV_SIGN_KEY "" CACHE FILEPATH "Private key of TOV_SIGN_CERT")
set(TOV_SIGN_TIMESTAMP_URL "" CACHE STRING "Timestamp server for the signatures (optional)")

set(TOV_SIGN_ARGS "")
if(TOV_SIGN_PKCS12 OR TOV_SIGN_PASSWORD_FILE OR TOV_SIGN_CERT OR TOV_SIGN_KEY)
  if(TOV_SIGN_PKCS12 AND (TOV_SIGN_CERT OR TOV_SIGN_KEY))
    message(FATAL_ERROR "Signing: name either TOV_SIGN_PKCS12 or TOV_SIGN_CERT with TOV_SIGN_KEY, not both")
  endif()
  if(TOV_SIGN_PKCS12)
    set(files TOV_SIGN_PKCS12 TOV_SIGN_PASSWORD_FILE)
    set(TOV_SIGN_ARGS -pkcs12 ${TOV_SIGN_PKCS12} -readpass ${TOV_SIGN_PASSWORD_FILE})
  else()
    set(files TOV_SIGN_CERT TOV_SIGN_KEY)
    set(TOV_SIGN_ARGS -certs ${TOV_SIGN_CERT} -key ${TOV_SIGN_KEY})
    if(TOV_SIGN_PASSWORD_FILE)
      list(APPEND TOV_SIGN_ARGS -readpass ${TOV_SIGN_PASSWORD_FILE})
    endif()
  endif()
  foreach(var ${files})
    if(NOT ${var})
      message(FATAL_ERROR "Signing: ${var} is not set")
    elseif(NOT EXISTS "${${var}}" OR IS_DIRECTORY "${${var}}")
      message(FATAL_ERROR "Signing: ${var} names no file: ${${var}}")
    endif()
  endforeach()
  find_program(TOV_OSSLSIGNCODE osslsigncode)
  if(NOT TOV_OSSLSIGNCODE)
    message(FATAL_ERROR "Signing: osslsigncode not found (tools/install-deps.sh installs it)")
  endif()
endif()

# tov_sign(TARGET): signs the target's file after each link, when signing is on.
function(tov_sign target)
  if(NOT TOV_SIGN_ARGS)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DOSSLSIGNCODE=${TOV_OSSLSIGNCODE}
            "-DSIGN_ARGS=${TOV_SIGN_ARGS}" -DEPOCH=${TOV_SOURCE_DATE_EPOCH}
            "-DTIMESTAMP_URL=${TOV_SIGN_TIMESTAMP_URL}" -P ${CMAKE_SOURCE_DIR}/cmake/sign.cmake
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
