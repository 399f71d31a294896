# Which code may include which: the saved-file layer stands below every
# subsystem, and the panels below the shell that hosts them, so that no two
# folders include each other.
#   cmake -DSRC=<the src folder> -P layering.cmake

# Fails for each project include in FOLDER's files that starts with PREFIX,
# but for those that start with the optional KEEP.
function(forbid folder prefix)
  set(keep ${ARGN})
  file(GLOB_RECURSE files "${SRC}/${folder}/*.h" "${SRC}/${folder}/*.cpp")
  foreach(f ${files})
    file(STRINGS "${f}" includes REGEX "^#include \"${prefix}")
    foreach(line ${includes})
      if(NOT keep OR NOT line MATCHES "^#include \"${keep}")
        file(RELATIVE_PATH name "${SRC}" "${f}")
        message(SEND_ERROR "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endfunction()

forbid(platform "" "platform/")
forbid(panels "shell/")
# The shell names settings from the settings model, not from the settings
# code, which stands on the shell.
forbid(shell "settings/" "settings/qt/")
