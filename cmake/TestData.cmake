# The outside test files (real archives, modules, streams) live beside the
# checkout in ../shared/testdata and are never copied in. A checkout made as a
# git worktree one level deeper finds them by walking up; QV_TESTDATA_DIR on
# the command line overrides both.
if(NOT QV_TESTDATA_DIR)
  set(QV_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/../shared/testdata)
  foreach(up ../shared/testdata ../../shared/testdata ../../../shared/testdata)
    get_filename_component(candidate ${CMAKE_SOURCE_DIR}/${up} ABSOLUTE)
    if(EXISTS ${candidate}/README.md)
      set(QV_TESTDATA_DIR ${candidate})
      break()
    endif()
  endforeach()
endif()
message(STATUS "Outside test files: ${QV_TESTDATA_DIR}")
