# Shared libraries: some sixty test and benchmark programs then share one copy of the libraries
# instead of linking their own (gigabytes less on disk, and much shorter links). The sanitizer build
# always has them; the test command asks for them in the normal build too. Installed, the programs
# find them beside them in the library folder.
option(SCRIVAN_SHARED_LIBS "Build the project's libraries shared (always so under the sanitizers)" OFF)
if(SCRIVAN_SANITIZE OR SCRIVAN_SHARED_LIBS)
  set(SCRIVAN_LIBRARY_KIND SHARED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(GNUInstallDirs)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
else()
  set(SCRIVAN_LIBRARY_KIND STATIC)
endif()

# scrivan_install_library(<target>): installs a shared library beside the programs that use it.
function(scrivan_install_library target)
  if(SCRIVAN_LIBRARY_KIND STREQUAL SHARED)
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# Shared compile settings for every project target.
function(scrivan_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wno-unused-parameter>)
  if(SCRIVAN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Collects the sources of a layer folder; new files are picked up at the next build.
function(scrivan_glob_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The fuzz targets (clang only). In a build of their own every object carries the sanitizers and the
# fuzzer's coverage marks; in the sanitizer build they link against its one instrumented core, which
# alone gets the coverage marks (tests/fuzz adds the fuzzer to the targets themselves).
if(SCRIVAN_FUZZ AND NOT SCRIVAN_SANITIZE)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers: the big third-party headers that most sources of a target include (the Qt
# widgets, the test frameworks) are parsed once per target instead of once per source. Only headers
# from outside the project go in, so an edit to the project's own headers rebuilds no more than
# before. SCRIVAN_PCH=OFF builds without them (to check that every source names what it includes).
option(SCRIVAN_PCH "Precompile the third-party headers the sources share" ON)
function(scrivan_precompile target)
  if(SCRIVAN_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
