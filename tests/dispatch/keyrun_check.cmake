# Runs the key driver on NAME.in and compares its output with NAME.out. It
# runs in a fresh temporary folder, so files a case saves stay out of the tree.
string(RANDOM LENGTH 12 tag)
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
set(work "${tmp}/keyrun_${NAME}_${tag}")
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${KEYRUN} INPUT_FILE ${DIR}/${NAME}.in OUTPUT_VARIABLE got RESULT_VARIABLE rc
  WORKING_DIRECTORY ${work})
file(REMOVE_RECURSE ${work})
file(READ ${DIR}/${NAME}.out want)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "keyrun exited with ${rc}")
endif()
if(NOT got STREQUAL want)
  message(FATAL_ERROR "keyrun output differs.\n--- expected\n${want}--- got\n${got}")
endif()
