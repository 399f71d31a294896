# The start command builds the target "program": the calculator and what it
# loads beside it (media library, pictures and sounds, help page), and no
# test or benchmark, which `bash corvane.sh test` builds.
#   cmake -DNINJA=... -DBUILD=... -P program_target.cmake
execute_process(COMMAND ${NINJA} -C ${BUILD} -t commands program
  OUTPUT_VARIABLE plan ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "no target \"program\": ${err}")
endif()
foreach(needed "-o bin/corvane" "bin/libcorvane_media.so" "tools/artgen " "tools/helpgen ")
  string(FIND "${plan}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"program\" does not build ${needed}")
  endif()
endforeach()
string(REGEX MATCHALL "-o [^ ]*(tests/|bench/|_test|_bench)[^ ]*" extra "${plan}")
if(extra)
  list(LENGTH extra n)
  list(GET extra 0 first)
  message(FATAL_ERROR "\"program\" builds ${n} test or benchmark steps, such as ${first}")
endif()
