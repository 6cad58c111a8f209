# Self-guard check: a window's handler that passes a command on (to the frame or another window:
# `->onCommand(`, `.onCommand(`, a bar's `owner_.command(`, a shortcut entry's `->run(*this)`) may
# find itself gone when the command returns, since the command can enter a nested loop in which the
# user or a script frees the window. Such a handler ends with the command (a `return` of it, the end
# of its lambda), touches none of its own members after it, or runs it through standsAfter
# (gui/platform/idle_requests.h) and looks at the answer.
#   cmake -DSOURCE_DIR=<tree holding src/> -P cmake/self_guard_check.cmake
# Fails naming file and line of each command after which the rest of the function uses `this` or a
# member (a name ending in "_").

cmake_minimum_required(VERSION 3.24)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "self-guard check: SOURCE_DIR is not set")
endif()

set(command_call "(->|\\.)onCommand[ \t]*\\(|owner_\\.command[ \t]*\\(|->run[ \t]*\\(\\*this\\)")
set(member_use "(^|[^A-Za-z0-9_])(this|[a-z][A-Za-z0-9]*_)([^A-Za-z0-9_]|$)")

set(problems)
set(root "${SOURCE_DIR}/src/gui")
if(EXISTS "${root}")
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${root}/*.cpp")
  list(SORT sources)
endif()
foreach(rel ${sources})
  file(STRINGS "${SOURCE_DIR}/${rel}" lines ENCODING UTF-8)
  # Comments and string literals go first, so that neither counts as code.
  set(code_lines)
  foreach(text IN LISTS lines)
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" text "${text}")
    string(REGEX REPLACE "//.*" "" text "${text}")
    # A ";" would split the line in the list: "@" stands for it.
    string(REPLACE ";" "@" text "${text}")
    # An empty element would vanish from the list: a blank stands for it.
    if(text STREQUAL "")
      set(text " ")
    endif()
    list(APPEND code_lines "${text}")
  endforeach()
  list(LENGTH code_lines count)
  set(index 0)
  while(index LESS count)
    list(GET code_lines ${index} code)
    math(EXPR number "${index} + 1")
    math(EXPR index "${index} + 1")
    if(NOT code MATCHES "${command_call}")
      continue()
    endif()
    if(code MATCHES "standsAfter[ \t]*\\(" OR code MATCHES "^[ \t]*return[ \t]")
      continue()
    endif()
    # The statement ends its lambda on the same line.
    string(REGEX REPLACE ".*(${command_call})" "" after "${code}")
    if(after MATCHES "\\)[ \t]*@[ \t]*}")
      continue()
    endif()
    # The next line ends the lambda that holds the statement ("}," or "});").
    if(index LESS count)
      list(GET code_lines ${index} following)
      if(following MATCHES "^[ \t]*}[ \t]*[,)]")
        continue()
      endif()
    endif()
    # The rest of the function: the lines up to the closing brace in the first column.
    set(touched OFF)
    set(next ${index})
    while(next LESS count)
      list(GET code_lines ${next} rest)
      math(EXPR next "${next} + 1")
      if(rest MATCHES "^}")
        break()
      endif()
      if(rest MATCHES "${member_use}")
        set(touched ON)
        break()
      endif()
    endwhile()
    if(touched)
      list(APPEND problems "${rel}:${number}: the handler goes on in itself after a command it passed on (guard it with standsAfter, gui/platform/idle_requests.h)")
    endif()
  endwhile()
endforeach()

list(LENGTH problems found)
if(found GREATER 0)
  foreach(p IN LISTS problems)
    message("${p}")
  endforeach()
  message(FATAL_ERROR "self-guard check: ${found} handler(s) may go on in a window the command freed")
endif()
message(STATUS "self-guard check: every handler that passes a command on looks at itself first")
