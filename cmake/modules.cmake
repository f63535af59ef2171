# Target discovery: sources are found by folder (a layer's whole tree, a tool, a test folder, a
# benchmark), so adding a module never means editing the build files.

# The layers host <- zwk <- engine <- game: each one library over every source below its folders,
# declared on the layer below it. A layer compiles against a folder of the build tree that holds
# links to its own top folders and the lower layers' only, so an upward include names no file and
# does not compile; what sits on top (app, tools, tests, benchmarks) sees the whole tree. The
# layers' objects make one static library, since the platform library calls up twice when linked
# (the program's entry calls the game's gameMain, the screen creates the render device).

set(VH_LAYER_FOLDERS "")
set(VH_LAYER_TARGETS "")

# A folder of links named after the given folders of the source tree (those that exist), and
# nothing else: links left from another layout are removed. A nested folder (game/base) is linked
# inside a real folder of its parent's name, unless the parent itself is linked whole.
function(vh_link_folders dir)
  file(MAKE_DIRECTORY ${dir})
  set(keep "")
  foreach(top IN LISTS ARGN)
    string(REGEX REPLACE "/.*" "" first "${top}")
    list(APPEND keep ${first})
  endforeach()
  file(GLOB present LIST_DIRECTORIES true ${dir}/*)
  foreach(p IN LISTS present)
    get_filename_component(n ${p} NAME)
    if(NOT n IN_LIST keep)
      file(REMOVE_RECURSE ${p})
    endif()
  endforeach()
  foreach(top IN LISTS ARGN)
    string(REGEX REPLACE "/.*" "" first "${top}")
    if(NOT top STREQUAL first AND first IN_LIST ARGN)
      continue()
    endif()
    # A link into another checkout (a build folder copied or moved) is pointed at this one.
    if(IS_SYMLINK ${dir}/${top})
      file(READ_SYMLINK ${dir}/${top} linked)
      if(NOT linked STREQUAL "${CMAKE_SOURCE_DIR}/${top}")
        file(REMOVE ${dir}/${top})
      endif()
    endif()
    if(NOT top STREQUAL first AND IS_SYMLINK ${dir}/${first})
      file(REMOVE ${dir}/${first})
    endif()
    if(top STREQUAL first AND IS_DIRECTORY ${dir}/${top} AND NOT IS_SYMLINK ${dir}/${top})
      file(REMOVE_RECURSE ${dir}/${top})
    endif()
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${top} AND NOT IS_SYMLINK ${dir}/${top})
      get_filename_component(parent ${dir}/${top} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${top} ${dir}/${top} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# vh_layer(<target> <folder>... [BELOW <target of the layer below>]), lowest layer first. A folder
# that a lower layer already compiled (game/base inside game) is left out of the sources.
# VH_LAYER_TARGETS lists the layers for vh_game_library.
function(vh_layer target)
  cmake_parse_arguments(L "" "BELOW" "" ${ARGN})
  set(sources "")
  foreach(top IN LISTS L_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*.cpp ${CMAKE_SOURCE_DIR}/${top}/*.c)
    foreach(lower IN LISTS VH_LAYER_FOLDERS)
      list(FILTER s EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${lower}/")
    endforeach()
    list(APPEND sources ${s})
  endforeach()
  set(visible ${VH_LAYER_FOLDERS} ${L_UNPARSED_ARGUMENTS})
  set(VH_LAYER_FOLDERS ${visible} PARENT_SCOPE)
  vh_link_folders(${CMAKE_BINARY_DIR}/layers/${target} ${visible})
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/layers/${target})
  if(L_BELOW)
    target_link_libraries(${target} PUBLIC ${L_BELOW})
  endif()
  set(VH_LAYER_TARGETS ${VH_LAYER_TARGETS} ${target} PARENT_SCOPE)
endfunction()

# The static library of every layer's objects, which programs link; it offers them the whole tree.
# With VH_SHARED_GAME the same objects also make one shared library, which the many test and
# benchmark programs link (VH_TEST_GAME names it), so each holds only its own code, not a copy of
# the whole game; the game and the data tools, which the tests run many times over, stay static
# and start at once.
function(vh_game_library name)
  set(objs "")
  foreach(t IN LISTS VH_LAYER_TARGETS)
    list(APPEND objs $<TARGET_OBJECTS:${t}>)
  endforeach()
  add_library(${name} STATIC ${objs})
  set(libs ${name})
  if(VH_SHARED_GAME)
    add_library(${name}_shared SHARED ${objs})
    list(APPEND libs ${name}_shared)
    set(VH_TEST_GAME ${name}_shared PARENT_SCOPE)
  else()
    set(VH_TEST_GAME ${name} PARENT_SCOPE)
  endif()
  foreach(lib IN LISTS libs)
    target_include_directories(${lib} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} PRIVATE PkgConfig::SDL2 PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  endforeach()
endfunction()

# tools/<name>.cpp or tools/<name>/*.cpp: one executable each.
function(vh_tools top)
  file(GLOB entries RELATIVE ${CMAKE_SOURCE_DIR}/${top} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*)
  foreach(e IN LISTS entries)
    set(p ${CMAKE_SOURCE_DIR}/${top}/${e})
    if(IS_DIRECTORY ${p})
      file(GLOB srcs CONFIGURE_DEPENDS ${p}/*.cpp)
      if(srcs)
        add_executable(${e} ${srcs})
        target_link_libraries(${e} PRIVATE vornhall_game)
      endif()
    elseif(e MATCHES "\\.cpp$")
      get_filename_component(n ${e} NAME_WE)
      add_executable(${n} ${p})
      target_link_libraries(${n} PRIVATE vornhall_game)
    endif()
  endforeach()
endfunction()

# tests/<folder>/...: one GoogleTest program per folder holding tests.
function(vh_tests top)
  # The second byte of this build tree's loopback machines (see below).
  string(MD5 vh_tree_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${vh_tree_hash}" 0 2 vh_tree_byte)
  math(EXPR vh_tree_byte "(0x${vh_tree_byte} % 250) + 2")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${top}/*_test.cpp)
  set(dirs "")
  foreach(src IN LISTS sources)
    get_filename_component(d ${src} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(vh_first_test "")
  set(VH_TEST_PCH <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
                  <filesystem> <fstream> <functional> <map> <memory> <set> <sstream> <string>
                  <string_view> <utility> <vector>)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/support/*.cpp)
  if(support)
    add_library(vh_test_support STATIC ${support})
    target_link_libraries(vh_test_support PUBLIC ${VH_TEST_GAME} GTest::gtest)
    target_compile_definitions(vh_test_support PRIVATE VH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
  foreach(d IN LISTS dirs)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*_test.cpp)
    string(REPLACE "/" "_" t "${d}")
    # Every program starts as the game does: the driver's services registered first.
    add_executable(${t} ${srcs} ${CMAKE_SOURCE_DIR}/${top}/support/startup/driver_services.cpp)
    target_link_libraries(${t} PRIVATE ${VH_TEST_GAME} GTest::gtest GTest::gtest_main GTest::gmock)
    if(support)
      target_link_libraries(${t} PRIVATE vh_test_support)
    endif()
    target_compile_definitions(${t} PRIVATE VH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VH_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # Test bodies are long runs of assertion macros: an optimiser spends most of the build on
    # them and saves milliseconds of run time. The code under test keeps the build's flags.
    target_compile_options(${t} PRIVATE -O0)
    if(VH_SANITIZE)
      # The undefined-behaviour checks of every assertion macro's expansion double a test file's
      # build and guard nothing of the game: the game's own code, in its library, keeps both
      # sanitizers; the test code keeps the address checks.
      target_compile_options(${t} PRIVATE -fno-sanitize=undefined)
    endif()
    # Half of a test file's build is reading the GoogleTest and standard headers: they are read
    # once, into one precompiled header that every test program shares (their flags are alike).
    if(vh_first_test)
      target_precompile_headers(${t} REUSE_FROM ${vh_first_test})
    else()
      target_precompile_headers(${t} PRIVATE ${VH_TEST_PCH})
      set(vh_first_test ${t})
    endif()
    # Most of a test file's build is reading the GoogleTest and game headers: the files of a
    # program are compiled in batches, each batch one translation unit that reads them once.
    # A file whose first line says it is built on its own stays out of the batches.
    set_target_properties(${t} PROPERTIES UNITY_BUILD ${VH_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
    if(VH_UNITY_TESTS)
      # A fixture in an unnamed namespace is fine in a test file, though the batch includes it.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
      endif()
      foreach(src IN LISTS srcs)
        file(STRINGS ${src} first LIMIT_COUNT 1)
        if(first MATCHES "^// Built on its own")
          set_source_files_properties(${src} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
    # The programs that play the whole game register each case as its own test, so ctest runs
    # them side by side, each under its own time limit.
    set(cases "")
    if(d STREQUAL "${top}/app")
      foreach(src IN LISTS srcs)
        # The cases are read here, so a case added or renamed configures the build again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
        file(STRINGS ${src} lines REGEX "^TEST(_F)?\\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\\)")
        foreach(line IN LISTS lines)
          string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\).*" "\\2.\\3" c "${line}")
          list(APPEND cases ${c})
        endforeach()
      endforeach()
    endif()
    set(names "")
    if(cases)
      foreach(c IN LISTS cases)
        add_test(NAME ${t}.${c} COMMAND ${t} --gtest_brief=1 --gtest_filter=${c})
        list(APPEND names ${t}.${c})
      endforeach()
    else()
      add_test(NAME ${t} COMMAND ${t} --gtest_brief=1)
      set(names ${t})
    endif()
    # A whole mission played twice by a sanitizer build on a small, busy machine can take many
    # minutes: the limit only catches a game that hangs.
    set(limit 600)
    if(cases)
      set(limit 1500)
    endif()
    # Each test program (or case) gets its own scratch and lock folders, so tests running side by
    # side (and a game running on the same machine) never share named locks or files; and its own
    # loopback machines (127.h.n.1 ..., h from the build folder), so network tests never share
    # ports, not even with a second build tree testing on the same machine.
    foreach(name IN LISTS names)
      set(scratch ${CMAKE_BINARY_DIR}/testtmp/${name})
      list(LENGTH lock_dirs vh_test_index)
      math(EXPR vh_test_index "${vh_test_index} + 1")
      file(MAKE_DIRECTORY ${scratch}/run)
      list(APPEND lock_dirs ${scratch}/run)
      set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VH_TEST_TMP=${scratch};XDG_RUNTIME_DIR=${scratch}/run;VH_NET_ADDRESS=127.${vh_tree_byte}.${vh_test_index}.1"
        FIXTURES_REQUIRED scratch_folders
        TIMEOUT ${limit})
    endforeach()
  endforeach()
  # The folders are made again before every run, so clearing testtmp between runs is safe.
  add_test(NAME scratch_folders COMMAND ${CMAKE_COMMAND} -E make_directory ${lock_dirs})
  # Replays that several cases compare against are played once a run (tests/app): none is kept
  # from an earlier run, whose build may have played otherwise.
  add_test(NAME shared_replays_cleared COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/testtmp/shared_replays)
  set_tests_properties(shared_replays_cleared PROPERTIES FIXTURES_SETUP scratch_folders)
  set_tests_properties(scratch_folders PROPERTIES FIXTURES_SETUP scratch_folders)
endfunction()

# bench/*.cpp: one Google Benchmark program each; bench/support/ holds what they share (the
# reference renderers they are measured against).
function(vh_benches top)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/support/*.cpp)
  if(support)
    add_library(vh_bench_support STATIC ${support})
    target_link_libraries(vh_bench_support PUBLIC ${VH_TEST_GAME})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*.cpp)
  foreach(s IN LISTS srcs)
    get_filename_component(n ${s} NAME_WE)
    add_executable(bench_${n} ${s})
    target_link_libraries(bench_${n} PRIVATE ${VH_TEST_GAME} benchmark::benchmark benchmark::benchmark_main
                          PkgConfig::SDL2)  # some benchmarks measure SDL itself, side by side
    # Benchmarks of the whole game lay out the demo (scripts/demo) from the tree and the build.
    target_compile_definitions(bench_${n} PRIVATE VH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VH_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(support)
      target_link_libraries(bench_${n} PRIVATE vh_bench_support)
    endif()
  endforeach()
endfunction()
