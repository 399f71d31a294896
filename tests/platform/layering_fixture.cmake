# The order check on a tree whose platform folder includes the engine above
# it, by name and by a relative path, and reaches out of the tree: the check
# fails and names each such include and the order it breaks; the includes
# that go down, relative ones too, pass.
#   cmake -DCHECK=<layering.cmake> -DSRC=<the fixture tree> -P layering_fixture.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SRC} -P ${CHECK}
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
# CMake wraps long messages.
string(REGEX REPLACE "[ \n]+" " " err "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "an upward include passed the check")
endif()
foreach(named
    "platform/Low.h includes \"engine/High.h\": platform stands below engine \\(lowest first: platform < engine < "
    "platform/Relative.h includes \"../engine/High.h\": platform stands below engine \\(lowest first: "
    "platform/Outside.h includes \"../../Elsewhere.h\": it reaches outside the source folders")
  if(NOT err MATCHES "${named}")
    message(FATAL_ERROR "the check does not name the include and the order (${named}): ${err}")
  endif()
endforeach()
foreach(downward engine/High.h engine/Down.h shell/Shell.h shell/qt/Window.h)
  if(err MATCHES "${downward} includes")
    message(FATAL_ERROR "a downward include was named: ${err}")
  endif()
endforeach()
if(NOT err MATCHES "3 include\\(s\\) break")
  message(FATAL_ERROR "the check counts other faults than the three: ${err}")
endif()
