# Installs the build into a fresh prefix and checks what a desktop and a shell then find there: exactly
# the two programs, the desktop entry, the icon and the manual page (no tests, benchmarks or tools);
# the installed programs run; the desktop entry validates and names an installed program and icon;
# the manual page covers every option of kelvane-report --help and formats without a warning.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -DEXPECTED=<file|file...> -DBINDIR=...
#         -DDESKTOP=... -DICONDIR=... -DMAN_PAGE=... -DWINDOW_PAGE=... [-DVALIDATOR=desktop-file-validate] [-DGZIP=gzip] [-DMAN=man] -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.22)

function(fail what)
  message(FATAL_ERROR "install check: ${what}")
endfunction()

# Runs a command; fails with its output unless it exits 0. OUT receives standard output.
function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    fail("'${command}' failed (${status}):\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
  set(${out}_ERR "${stderr}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
set(ENV{DESTDIR} "")
run(ignored ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}")

# Exactly the expected files, nothing more.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
string(REPLACE "|" ";" expected "${EXPECTED}")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " got "${installed}")
  string(REPLACE ";" "\n  " want "${expected}")
  fail("installed files differ\ninstalled:\n  ${got}\nexpected:\n  ${want}")
endif()

# The installed programs start and name this version.
run(report_version "${PREFIX}/${BINDIR}/kelvane-report" --version)
if(NOT report_version STREQUAL "kelvane-report ${VERSION}\n")
  fail("kelvane-report --version printed '${report_version}'")
endif()
run(window_version ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${PREFIX}/${BINDIR}/kelvane" --version)
if(NOT window_version MATCHES " ${VERSION}\n$")
  fail("kelvane --version printed '${window_version}'")
endif()

# The desktop entry: valid, starting an installed program on the files given, for text logs, with an
# installed icon.
if(VALIDATOR)
  run(ignored "${VALIDATOR}" "${PREFIX}/${DESKTOP}")
  if(ignored OR ignored_ERR)
    fail("desktop-file-validate: ${ignored}${ignored_ERR}")
  endif()
else()
  message(STATUS "desktop-file-validate not found: the desktop entry's syntax is not checked")
endif()
file(STRINGS "${PREFIX}/${DESKTOP}" entry)
set(exec "")
set(icon "")
set(mime "")
foreach(line IN LISTS entry)
  if(line MATCHES "^Exec=([^ ]+) (.*)$")
    set(exec "${CMAKE_MATCH_1}")
    set(exec_args "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^Icon=(.*)$")
    set(icon "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^MimeType=(.*)$")
    set(mime "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT EXISTS "${PREFIX}/${BINDIR}/${exec}" OR NOT exec_args STREQUAL "%F")
  fail("the desktop entry's Exec does not start an installed program on %F: '${exec} ${exec_args}'")
endif()
if(NOT EXISTS "${PREFIX}/${ICONDIR}/${icon}.svg")
  fail("the desktop entry's Icon '${icon}' is not installed")
endif()
if(NOT mime MATCHES "(^|;)text/x-log;" OR NOT mime MATCHES "(^|;)text/plain;")
  fail("the desktop entry does not take text logs: MimeType=${mime}")
endif()

# A manual page's roff text, gzipped or not; fails unless its .TH line names the program and this version.
function(read_page out page title)
  if(page MATCHES "\\.gz$")
    if(NOT GZIP)
      fail("gzip not found to read ${page}")
    endif()
    run(roff "${GZIP}" -dc "${page}")
  else()
    file(READ "${page}" roff)
  endif()
  if(NOT roff MATCHES "\n\\.TH ${title} 1 [^\n]*Kelvane ${VERSION}")
    fail("${page} has no .TH line for ${title} ${VERSION}")
  endif()
  set(${out} "${roff}" PARENT_SCOPE)
endfunction()

# When man is at hand: it formats the page without a warning, and the text holds a section heading.
function(check_formatting page heading)
  if(NOT MAN)
    return()
  endif()
  run(text ${CMAKE_COMMAND} -E env MANWIDTH=80 MAN_KEEP_FORMATTING=0
    "${MAN}" --warnings=w -E UTF-8 -l "${page}")
  if(text_ERR)
    fail("man reports faults in ${page}:\n${text_ERR}")
  endif()
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")  # bold and underline by overstriking
  if(NOT text MATCHES "${heading}")
    fail("man did not format ${page}:\n${text}")
  endif()
endfunction()

# kelvane-report's manual page: this version, every option of --help, and clean formatting.
set(page "${PREFIX}/${MAN_PAGE}")
read_page(roff "${page}" KELVANE-REPORT)
run(help "${PREFIX}/${BINDIR}/kelvane-report" --help)
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
list(REMOVE_DUPLICATES options)
foreach(option IN LISTS options)
  string(REPLACE "-" "\\-" escaped "${option}")
  string(FIND "${roff}" "\\fB${escaped}\\fR" found)
  if(found EQUAL -1)
    fail("the manual page does not describe ${option}")
  endif()
endforeach()
check_formatting("${page}" "EXIT STATUS")

# The window's manual page: this version, and clean formatting.
read_page(ignored "${PREFIX}/${WINDOW_PAGE}" KELVANE)
check_formatting("${PREFIX}/${WINDOW_PAGE}" "SEE ALSO")

file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "install check: ${PREFIX} held exactly the expected files, and they check out")
