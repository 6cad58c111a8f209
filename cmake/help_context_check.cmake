# Help context check: every help context the program asks for (a dialog's, a message box's, a
# window's F1) has a topic in resources/help/topics.txt, and every topic's page is there.
#   cmake -DSOURCE_DIR=<tree holding src/ and resources/help/> -P cmake/help_context_check.cmake
# Reads the forms the program names its contexts in: a dialog object's third argument, a constant
# or enumerator whose name ends in HelpContext or Help (status-bar help texts aside), a request's
# or the common dialogs' helpContext, and the calls that open help or a message box at a number.
# Fails naming file and line of each context without a topic, and each topic without its page.

cmake_minimum_required(VERSION 3.24)
cmake_policy(SET CMP0007 NEW)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "help context check: SOURCE_DIR is not set")
endif()

set(topics)
set(problems)
set(help "${SOURCE_DIR}/resources/help")
file(STRINGS "${help}/topics.txt" entries ENCODING UTF-8)
foreach(entry IN LISTS entries)
  if(entry MATCHES "^([0-9]+)\t([^\t]+)\t")
    set(page "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 EQUAL 0)
      list(APPEND topics "${CMAKE_MATCH_1}")
    endif()
    if(NOT EXISTS "${help}/${page}")
      list(APPEND problems "resources/help/topics.txt: the page ${page} is missing")
    endif()
  endif()
endforeach()

# Each pattern's first group is the context; a second, when there, is another (a choice of two).
set(patterns
  "DialogObject\\(.*, ([0-9]+)\\)"
  "(DialogObject|chooseOpenSheet)\\(.*\\? ([0-9]+) : ([0-9]+)"
  "chooseOpenSheet\\([^,]*, [^,]*, ([0-9]+)"
  "(HelpContext|constexpr int [A-Za-z]+Help)[ \t]*=[ \t]*([0-9]+)"
  "[hH]elpContext[ \t]*=[ \t]*([0-9]+)"
  "(openProgramHelp|openContextHelp|nameHelpContext)\\(([^,()]*, )?([0-9]+)\\)"
  "editDialogHelp\\([^;]*, ([0-9]+)\\)"
  "showMessage(Box|Id)Help\\(([^,]*, )?[^,]*, ([0-9]+)")
foreach(layer core gui app)
  set(root "${SOURCE_DIR}/src/${layer}")
  if(NOT EXISTS "${root}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${root}/*.h" "${root}/*.cpp")
  list(SORT sources)
  foreach(rel ${sources})
    file(STRINGS "${SOURCE_DIR}/${rel}" lines ENCODING UTF-8)
    set(number 0)
    set(call "")
    foreach(text IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*" "" code "${text}")
      # A dialog object's or a sheet chooser's call is read whole, over the lines it takes.
      if(call OR code MATCHES "(DialogObject|chooseOpenSheet)\\(")
        string(APPEND call " ${code}")
        string(REGEX MATCHALL "\\(" opened "${call}")
        string(REGEX MATCHALL "\\)" closed "${call}")
        list(LENGTH opened opens)
        list(LENGTH closed closes)
        if(opens GREATER closes)
          continue()
        endif()
        set(code "${call}")
        set(call "")
      endif()
      if(NOT code MATCHES "[Hh]elp|DialogObject|chooseOpenSheet" OR code MATCHES "StatusHelp|showCommandHelp")
        continue()
      endif()
      set(found)
      foreach(pattern IN LISTS patterns)
        if(code MATCHES "${pattern}")
          # A match of its own would take the groups: they are kept first.
          set(groups "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
          foreach(group IN LISTS groups)
            if(group MATCHES "^[0-9]+$")
              list(APPEND found "${group}")
            endif()
          endforeach()
        endif()
      endforeach()
      list(REMOVE_DUPLICATES found)
      foreach(context IN LISTS found)
        if(NOT context EQUAL 0 AND NOT context IN_LIST topics)
          list(APPEND problems "${rel}:${number}: help context ${context} has no topic in resources/help/topics.txt")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

list(LENGTH problems count)
if(count GREATER 0)
  foreach(p IN LISTS problems)
    message("${p}")
  endforeach()
  message(FATAL_ERROR "help context check: ${count} help context(s) or page(s) missing")
endif()
message(STATUS "help context check: every help context has its page")
