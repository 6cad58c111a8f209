# Pump check: an event pump inside a command goes through pumpEvents (gui/platform/idle_requests),
# which holds back requests and deferred work that can close or free while it runs.
#   cmake -DSOURCE_DIR=<tree holding src/> -P cmake/pump_check.cmake
# Fails naming file and line of any processEvents call in src/gui or src/app outside that helper.

cmake_minimum_required(VERSION 3.24)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "pump check: SOURCE_DIR is not set")
endif()
set(HELPER "src/gui/platform/idle_requests.cpp")

set(problems)
foreach(layer gui app)
  set(root "${SOURCE_DIR}/src/${layer}")
  if(NOT EXISTS "${root}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${root}/*.h" "${root}/*.cpp")
  list(SORT sources)
  foreach(rel ${sources})
    if(rel STREQUAL HELPER)
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${rel}" lines ENCODING UTF-8)
    set(number 0)
    foreach(text IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*" "" code "${text}")
      if(code MATCHES "processEvents[ \t]*\\(")
        list(APPEND problems "${rel}:${number}: an event pump outside pumpEvents (gui/platform/idle_requests.h)")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH problems count)
if(count GREATER 0)
  foreach(p IN LISTS problems)
    message("${p}")
  endforeach()
  message(FATAL_ERROR "pump check: ${count} event pump(s) bypass pumpEvents")
endif()
message(STATUS "pump check: every event pump goes through pumpEvents")
