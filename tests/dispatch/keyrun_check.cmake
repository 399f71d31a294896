# Runs the key driver on NAME.in and compares its output with NAME.out.
execute_process(COMMAND ${KEYRUN} INPUT_FILE ${DIR}/${NAME}.in OUTPUT_VARIABLE got RESULT_VARIABLE rc)
file(READ ${DIR}/${NAME}.out want)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "keyrun exited with ${rc}")
endif()
if(NOT got STREQUAL want)
  message(FATAL_ERROR "keyrun output differs.\n--- expected\n${want}--- got\n${got}")
endif()
