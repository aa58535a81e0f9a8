# Signs one program in place with osslsigncode (cmake -P, from a POST_BUILD
# step; see TovSigning.cmake). On any failure the program is deleted, so
# that no unsigned file stands where a signed one was asked for, and the
# next build links and signs it again.
#   -DFILE= -DOSSLSIGNCODE= -DSIGN_ARGS=<;-list of key options> -DEPOCH=
#   [-DTIMESTAMP_URL=]
set(signed "${FILE}.signed")
file(REMOVE "${signed}")
set(args sign ${SIGN_ARGS} -h sha256 -n Tovelin)
if(TIMESTAMP_URL)
  list(APPEND args -ts "${TIMESTAMP_URL}")
else()
  # Without a timestamp server the signing time is the build's: a signed
  # build can be reproduced too.
  list(APPEND args -time "${EPOCH}")
endif()
execute_process(COMMAND "${OSSLSIGNCODE}" ${args} -in "${FILE}" -out "${signed}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${signed}")
  file(REMOVE "${FILE}" "${signed}")
  message(FATAL_ERROR "Signing ${FILE} failed (osslsigncode: ${rc}); the unsigned file was removed.\n${out}${err}")
endif()
file(RENAME "${signed}" "${FILE}")
