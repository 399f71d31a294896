# An installed program finds everything it looks for beside itself: the
# media library, the help page and the pictures and sounds.
#   cmake -DBUILD=... -DPREFIX=... -P installed_files.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB program RELATIVE ${PREFIX} ${PREFIX}/*/corvane)
if(NOT program)
  message(FATAL_ERROR "the program was not installed")
endif()
get_filename_component(dir ${PREFIX}/${program} DIRECTORY)
foreach(name libcorvane_media.so Help.html KxCxN.png KxCxN.argb Click.wav)
  if(NOT EXISTS ${dir}/${name})
    message(FATAL_ERROR "${name} is not installed beside the program")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
