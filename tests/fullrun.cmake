# Runs the generator once in a fresh folder: the fixture the long checks share.
#   cmake -DGENERATOR=... -DFOLDER=... [-DOPTIONS=--all] -P fullrun.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${GENERATOR}" ${OPTIONS} WORKING_DIRECTORY "${FOLDER}" INPUT_FILE /dev/null
                OUTPUT_FILE "${FOLDER}/../fullrun.console" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator ended with status ${status}")
endif()
