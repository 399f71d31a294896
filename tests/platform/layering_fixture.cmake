# The order check on a tree whose platform folder includes the engine above
# it: the check fails and names the include and the order it breaks.
#   cmake -DCHECK=<layering.cmake> -DSRC=<the fixture tree> -P layering_fixture.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SRC} -P ${CHECK}
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
# CMake wraps long messages.
string(REGEX REPLACE "[ \n]+" " " err "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "an upward include passed the check")
endif()
if(NOT err MATCHES "platform/Low.h includes \"engine/High.h\": platform stands below engine \\(lowest first: platform < engine < ")
  message(FATAL_ERROR "the check does not name the include and the order: ${err}")
endif()
if(err MATCHES "engine/High.h includes")
  message(FATAL_ERROR "a downward include was named: ${err}")
endif()
