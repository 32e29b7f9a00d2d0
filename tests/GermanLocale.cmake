# Makes the German locale of the users in the folder DIR, for systems that have
# none installed (Debian's "locales" package holds its definition), and shows
# that the C library writes numbers with it: the tests of the German pass
# would otherwise run under the C locale and test nothing.
set(locale "${DIR}/de_DE.UTF-8")

function(written_under_locale out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${DIR} LC_ALL=de_DE.UTF-8 printf "%.1f" 1.5
                  OUTPUT_VARIABLE text ERROR_QUIET)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

written_under_locale(text)
if(NOT text STREQUAL "1,5")
  file(REMOVE_RECURSE "${locale}")
  file(MAKE_DIRECTORY "${DIR}")
  # localedef ends with 1 after warnings alone; the number written tells.
  execute_process(COMMAND localedef -i de_DE -f UTF-8 "${locale}" RESULT_VARIABLE status ERROR_VARIABLE why)
  written_under_locale(text)
  if(NOT text STREQUAL "1,5")
    message(FATAL_ERROR "Das deutsche Gebietsschema ließ sich nicht anlegen (localedef ${status}: ${why}); "
                        "printf schreibt 1.5 darunter als „${text}“")
  endif()
endif()
message(STATUS "Deutsches Gebietsschema in ${locale}: printf schreibt 1.5 als ${text}")
