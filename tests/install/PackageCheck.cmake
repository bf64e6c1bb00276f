# Builds the Debian package of a build (cpack) and runs Debian's package checker on it: any error fails,
# warnings and notes are shown.
#   cmake -DBUILD_DIR=... -DOUT=... -DCPACK=cpack -DLINTIAN=lintian -P PackageCheck.cmake
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB -B "${OUT}" --config "${BUILD_DIR}/CPackConfig.cmake"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "package check: cpack failed (${status}):\n${out}${err}")
endif()
file(GLOB packages "${OUT}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "package check: cpack made ${count} packages in ${OUT}: ${packages}")
endif()

# --fail-on error: only errors fail; lintian's warnings are printed for whoever reads the log.
execute_process(COMMAND "${LINTIAN}" --fail-on error --tag-display-limit 0 ${packages}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(REGEX REPLACE "running with root privileges is not recommended!\n" "" err "${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "package check: lintian found errors in ${packages}:\n${out}${err}")
endif()
message(STATUS "package check: lintian found no error in ${packages}\n${out}${err}")
file(REMOVE_RECURSE "${OUT}")
