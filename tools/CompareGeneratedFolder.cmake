# Runs a generator into an empty folder and fails unless that folder holds the same files matching
# PATTERN as the committed one, each equal byte for byte.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed: ${generated}")
endif()

file(GLOB_RECURSE produced LIST_DIRECTORIES false RELATIVE "${OUTPUT}" "${OUTPUT}/${PATTERN}")
file(GLOB_RECURSE committed LIST_DIRECTORIES false RELATIVE "${EXPECTED}" "${EXPECTED}/${PATTERN}")
list(SORT produced)
list(SORT committed)
if(NOT produced STREQUAL committed)
    message(FATAL_ERROR "generated files differ from ${EXPECTED}:\n  generated: ${produced}\n  committed: ${committed}")
endif()

foreach(name IN LISTS produced)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}/${name}" "${EXPECTED}/${name}"
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${OUTPUT}/${name} differs from ${EXPECTED}/${name}")
    endif()
endforeach()
list(LENGTH produced count)
message(STATUS "${count} generated files equal those in ${EXPECTED}")
