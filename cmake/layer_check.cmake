# Layer check: every include of src/core and src/gui must run down the order of the stage folders.
#   cmake -DSOURCE_DIR=<tree holding src/> -P cmake/layer_check.cmake
# Fails naming file and line of any include that runs up the order or sideways between two stages
# of one rank, of any core include of a GUI header, and of any header in src/core that is neither
# the project's nor the C++ standard library's (Qt, platform).
# CORE_ORDER and GUI_ORDER may be given to check another tree: ranks separated by ";", stages of
# one rank by ",", the core root (core_services) written as ".".

cmake_minimum_required(VERSION 3.24)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layer check: SOURCE_DIR is not set")
endif()
if(NOT CORE_ORDER)
  set(CORE_ORDER "base;files,format;formula;macros;sheet;gamesystem;media;richtext;items;rules;filters;print;script;.")
endif()
if(NOT GUI_ORDER)
  set(GUI_ORDER "platform;dialogs,media,print;windows;shell")
endif()

# Headers of the C++ standard library (with the C library's own names) that the core may use.
set(STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list
  iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
  mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
  string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
  stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h)
# The one place the core asks the operating system directly: the temporary files of saves, synced
# to the disk, locked while a save holds them, and the folder synced after the rename.
set(PLATFORM_HEADERS_ALLOWED "files/temporary_files.cpp:fcntl.h" "files/temporary_files.cpp:io.h"
  "files/temporary_files.cpp:share.h" "files/temporary_files.cpp:sys/file.h" "files/temporary_files.cpp:sys/stat.h"
  "files/temporary_files.cpp:unistd.h")

# rank_of(<order> <stage> <out>): the rank of a stage in an order, or -1 when it has none.
function(rank_of order stage out)
  set(rank 0)
  foreach(group ${order})
    string(REPLACE "," ";" members "${group}")
    if(stage IN_LIST members)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

set(problems)
macro(report file line text)
  list(APPEND problems "${file}:${line}: ${text}")
endmacro()

# check_tree(<layer> <root folder> <order> <include prefix>)
function(check_tree layer root order prefix)
  file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/*.h" "${root}/*.cpp")
  list(SORT sources)
  set(found ${problems})
  foreach(rel ${sources})
    if(rel MATCHES "/")
      string(REGEX REPLACE "/.*" "" stage "${rel}")
    else()
      set(stage ".")
    endif()
    set(shown "src/${layer}/${rel}")
    rank_of("${order}" "${stage}" own)
    if(own EQUAL -1)
      list(APPEND found "${shown}:1: folder '${stage}' is not a stage of src/${layer}")
      continue()
    endif()
    file(STRINGS "${root}/${rel}" lines ENCODING UTF-8)
    set(number 0)
    foreach(text IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT text MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(quote STREQUAL "<")
        if(layer STREQUAL "core" AND NOT header IN_LIST STANDARD_HEADERS
           AND NOT "${rel}:${header}" IN_LIST PLATFORM_HEADERS_ALLOWED)
          list(APPEND found "${shown}:${number}: <${header}> is not a standard header (the core uses no Qt or platform header)")
        endif()
        continue()
      endif()
      if(header MATCHES "\\.moc$")
        continue()
      endif()
      if(layer STREQUAL "core" AND header MATCHES "^gui/")
        list(APPEND found "${shown}:${number}: the core includes the GUI header \"${header}\"")
        continue()
      endif()
      if(prefix)
        if(NOT header MATCHES "^${prefix}")
          string(REGEX REPLACE "/.*" "" target "${header}")
          rank_of("${CORE_ORDER}" "${target}" core)
          if(header MATCHES "/" AND NOT core EQUAL -1)
            continue()  # a core header: every core stage lies below the GUI
          endif()
          if(NOT header MATCHES "/" AND EXISTS "${SOURCE_DIR}/src/core/${header}")
            continue()  # the core's root (core_services.h), above every core stage and below the GUI
          endif()
          list(APPEND found "${shown}:${number}: \"${header}\" names neither a core stage nor gui/")
          continue()
        endif()
        string(REGEX REPLACE "^${prefix}" "" inner "${header}")
      else()
        set(inner "${header}")
      endif()
      if(inner MATCHES "/")
        string(REGEX REPLACE "/.*" "" target "${inner}")
      elseif(EXISTS "${root}/${inner}")
        set(target ".")
      else()
        list(APPEND found "${shown}:${number}: \"${header}\" does not name its folder")
        continue()
      endif()
      rank_of("${order}" "${target}" theirs)
      if(theirs EQUAL -1)
        list(APPEND found "${shown}:${number}: \"${header}\" is in no stage of src/${layer}")
      elseif(theirs GREATER own)
        list(APPEND found "${shown}:${number}: ${stage}/ includes \"${header}\" of ${target}/, a later stage")
      elseif(theirs EQUAL own AND NOT target STREQUAL stage)
        list(APPEND found "${shown}:${number}: ${stage}/ includes \"${header}\" of ${target}/, a stage beside it")
      endif()
    endforeach()
  endforeach()
  set(problems ${found} PARENT_SCOPE)
endfunction()

if(EXISTS "${SOURCE_DIR}/src/core")
  check_tree(core "${SOURCE_DIR}/src/core" "${CORE_ORDER}" "")
endif()
if(EXISTS "${SOURCE_DIR}/src/gui")
  check_tree(gui "${SOURCE_DIR}/src/gui" "${GUI_ORDER}" "gui/")
endif()

list(LENGTH problems count)
if(count GREATER 0)
  foreach(p IN LISTS problems)
    message("${p}")
  endforeach()
  message(FATAL_ERROR "layer check: ${count} include(s) break the order of the stage folders")
endif()
message(STATUS "layer check: every include runs down the order")
