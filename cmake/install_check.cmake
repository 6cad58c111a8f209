# Install check: the build installed into a fresh prefix is what a desktop reads. The icon comes in
# the hicolor sizes, the desktop entry validates, the MIME types name the program's files (by
# extension, a print template also by its leading bytes) and lead to the entry, and the manual pages
# format without a warning.
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -P cmake/install_check.cmake
# Skips, saying so, when the desktop's own tools are not installed.

cmake_minimum_required(VERSION 3.24)

foreach(var BUILD_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "install check: ${var} is not set")
  endif()
endforeach()

set(missing)
foreach(tool desktop-file-validate update-desktop-database update-mime-database xdg-mime mimetype man)
  string(MAKE_C_IDENTIFIER "${tool}" var)
  find_program(TOOL_${var} ${tool})
  if(NOT TOOL_${var})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message("install check skipped: ${missing} not found (Debian: desktop-file-utils xdg-utils "
          "shared-mime-info libfile-mimeinfo-perl man-db)")
  return()
endif()
find_program(TOOL_gio gio)

set(problems)
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# Runs a command; its output (both streams) in OUT, a failure or any output unless ALLOW_OUTPUT
# is a problem.
function(run_quiet what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALLOW_OUTPUT" "OUT" "COMMAND")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(STRIP "${out}" out)
  if(NOT status EQUAL 0 OR (out AND NOT arg_ALLOW_OUTPUT))
    set(problems ${problems} "${what}: status ${status}: ${out}" PARENT_SCOPE)
  endif()
  if(arg_OUT)
    set(${arg_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(share "${prefix}/share")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/config")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install check: cmake --install failed: ${out}")
endif()

# The tools below read only the installed tree.
set(ENV{XDG_DATA_HOME} "${share}")
set(ENV{XDG_DATA_DIRS} "${share}")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_CONFIG_DIRS} "${WORK_DIR}/config")

# Each icon is a PNG of its folder's size (the IHDR width and height, bytes 16 to 23).
foreach(size 16 22 24 32 48 64 128 256 512)
  set(icon "${share}/icons/hicolor/${size}x${size}/apps/scrivan.png")
  if(NOT EXISTS "${icon}")
    problem("no ${size}x${size} icon")
    continue()
  endif()
  file(READ "${icon}" header OFFSET 16 LIMIT 8 HEX)
  math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" side "${side}")
  string(LENGTH "${side}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  if(NOT header STREQUAL "${zeros}${side}${zeros}${side}")
    problem("the ${size}x${size} icon is not ${size} pixels square (IHDR ${header})")
  endif()
endforeach()

set(entry "${share}/applications/scrivan.desktop")
run_quiet("desktop-file-validate" COMMAND ${TOOL_desktop_file_validate} "${entry}")
run_quiet("update-mime-database" COMMAND ${TOOL_update_mime_database} "${share}/mime")
run_quiet("update-desktop-database" COMMAND ${TOOL_update_desktop_database} "${share}/applications")

# The installed sample's own files, a print template known by its bytes alone, an extension in
# capitals; a sheet without its extension has no bytes that name it.
set(sample "${share}/scrivan/sample")
file(MAKE_DIRECTORY "${WORK_DIR}/files")
file(COPY_FILE "${sample}/dravik.prt" "${WORK_DIR}/files/template")
file(COPY_FILE "${sample}/Examples/Dravik/wenna_ash.chr" "${WORK_DIR}/files/WENNA.CHR")
file(COPY_FILE "${sample}/dravik.cst" "${WORK_DIR}/files/sheet")
set(cases
  "${sample}/Examples/Dravik/wenna_ash.chr=application/x-scrivan-sheet"
  "${WORK_DIR}/files/WENNA.CHR=application/x-scrivan-sheet"
  "${sample}/dravik.cst=application/x-scrivan-character-template"
  "${sample}/dravik_gear.cds=application/x-scrivan-data-sheet"
  "${sample}/dravik.mds=application/x-scrivan-macro-data-sheet"
  "${sample}/dravik.prt=application/x-scrivan-print-template"
  "${WORK_DIR}/files/template=application/x-scrivan-print-template"
  "${WORK_DIR}/files/sheet=")
# The generic desktop asks the shared MIME database through mimetype, a GNOME one through gio.
set(desktops X-Generic)
if(TOOL_gio)
  list(APPEND desktops GNOME)
endif()
foreach(desktop ${desktops})
  set(ENV{XDG_CURRENT_DESKTOP} ${desktop})
  foreach(case ${cases})
    string(REGEX MATCH "^(.*)=(.*)$" _ "${case}")
    set(file "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    run_quiet("xdg-mime query filetype ${file}" OUT type ALLOW_OUTPUT COMMAND ${TOOL_xdg_mime} query filetype "${file}")
    if(expected AND NOT type STREQUAL expected)
      problem("${desktop}: ${file} is '${type}', not ${expected}")
    elseif(NOT expected AND type MATCHES "x-scrivan")
      problem("${desktop}: ${file} is '${type}', though nothing in it names a kind")
    endif()
  endforeach()
  run_quiet("xdg-mime query default" OUT opener ALLOW_OUTPUT
            COMMAND ${TOOL_xdg_mime} query default application/x-scrivan-sheet)
  if(NOT opener STREQUAL "scrivan.desktop")
    problem("${desktop}: a sheet opens with '${opener}', not scrivan.desktop")
  endif()
endforeach()

# The manual pages format without a warning and are found in the installed tree.
set(ENV{MANPATH} "${share}/man")
set(ENV{MANWIDTH} 80)
foreach(page scrivan scrivan-tool)
  set(file "${share}/man/man1/${page}.1")
  if(NOT EXISTS "${file}")
    problem("no manual page ${page}(1)")
    continue()
  endif()
  execute_process(COMMAND ${TOOL_man} --warnings -E UTF-8 -l "${file}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR warnings OR NOT text MATCHES "NAME\n +${page} - ")
    problem("man ${page}: status ${status}: ${warnings}")
  endif()
  run_quiet("man -w ${page}" OUT where ALLOW_OUTPUT COMMAND ${TOOL_man} -w ${page})
  if(NOT where STREQUAL file)
    problem("man -w ${page} gives '${where}', not ${file}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "install check:\n  ${text}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "install check: icons, desktop entry, MIME types and manual pages as a desktop reads them")
