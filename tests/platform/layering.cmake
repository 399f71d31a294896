cmake_minimum_required(VERSION 3.20)

# The order of the source folders, lowest first: a file may include headers
# of its own folder and of the folders below it, never of one above, so no
# two folders include each other. Every folder has a place: a new one is
# named here before it builds.
#   cmake -DSRC=<the src folder> -P layering.cmake
#
# The core (src/*/) stands on the saved-file layer and under every Qt layer
# (src/*/qt/). The core's subsystems fill one Core object whose routines sit
# in each subsystem's folder, so the engine holds a few subsystem headers:
# those links are the only ones allowed upward, each by name.
set(order
  platform
  engine finance registers programming face dispatch panels shell memfiles settings
  face/qt memfiles/qt panels/qt settings/qt shell/qt)

# "file|header" pairs allowed to go upward.
set(allowed
  # Core holds the face's key state and the financial registers.
  "engine/Core.h|face/CalcContainer.h"
  "engine/Calculator.h|finance/TvmBrain.h"
  # Undo records program lines in the program-code text.
  "engine/Undo.cpp|programming/ProgramCode.h"
  # A program runs and shows its lines through the key table.
  "programming/Interpreter.cpp|dispatch/KeyTable.h"
  "programming/ProgramDisplay.cpp|dispatch/KeyTable.h"
  # The key scripts load memory files.
  "dispatch/KeyScript.cpp|memfiles/MemoryFile.h")

string(JOIN " < " shown ${order})

# The place in the order of a path relative to src (the longest folder it
# lies in), or -1.
function(place_of path out)
  set(best -1)
  set(best_len 0)
  set(i 0)
  foreach(folder ${order})
    string(LENGTH "${folder}" len)
    if(path MATCHES "^${folder}/" AND len GREATER best_len)
      set(best ${i})
      set(best_len ${len})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

set(faults 0)
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
list(SORT files)
foreach(name ${files})
  place_of("${name}" own)
  if(own EQUAL -1)
    message(SEND_ERROR "${name}: its folder has no place in the order (${shown})")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  list(GET order ${own} own_folder)
  file(STRINGS "${SRC}/${name}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(dir "${name}" DIRECTORY)
  foreach(line ${lines})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
    # A quoted include is looked for beside the including file first, then
    # from src: it is judged by the file it reaches, ".." resolved.
    if(header MATCHES "^\\.\\.?/" OR EXISTS "${SRC}/${dir}/${header}")
      set(reached "${dir}/${header}")
    else()
      set(reached "${header}")
    endif()
    cmake_path(NORMAL_PATH reached)
    if(reached MATCHES "^\\.\\./" OR reached STREQUAL "..")
      message(SEND_ERROR "${name} includes \"${header}\": it reaches outside the source folders")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    place_of("${reached}" target)
    if(target GREATER own AND NOT "${name}|${reached}" IN_LIST allowed)
      list(GET order ${target} target_folder)
      message(SEND_ERROR "${name} includes \"${header}\": ${own_folder} stands below "
        "${target_folder} (lowest first: ${shown})")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the order of the source folders")
endif()
