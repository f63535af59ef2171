# libFuzzer targets: one per tests/fuzz/*.cpp, found like the tests. Each links the library code
# it reads built with the fuzzer's instrumentation, which only clang gives, so the targets come
# from a sub-build of this same tree configured with clang in fuzz mode (VH_FUZZ). That build
# compiles only the source folders some target names on its "// Fuzz layers:" line, each folder
# once as a static library shared by every target, so a target links just the modules it reaches
# (and supplies the odd call a reader makes outside its folders itself). ctest runs every target
# for a few seconds from a fixed seed, so a run is repeatable; run one by hand without -seed for a
# longer, fresh search.

if(VH_FUZZ)
  set(vh_fuzz_compile -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_custom_target(vh_fuzzers)
  file(GLOB vh_fuzz_targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(src IN LISTS vh_fuzz_targets)
    get_filename_component(name ${src} NAME_WE)
    # The layers line is read here, so a change to it configures the sub-build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} line REGEX "^// Fuzz layers:" LIMIT_COUNT 1)
    if(NOT line)
      message(FATAL_ERROR "${src} names no \"// Fuzz layers:\" line")
    endif()
    string(REGEX REPLACE "^// Fuzz layers:[ ]*" "" layers "${line}")
    separate_arguments(layers)
    set(libs "")
    foreach(layer IN LISTS layers)
      string(REPLACE "/" "_" lib "vh_fuzz_${layer}")
      if(NOT TARGET ${lib})
        file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
        if(NOT srcs)
          message(FATAL_ERROR "${src}: no sources in ${layer}")
        endif()
        if(layer STREQUAL "host")
          # The software rasteriser takes minutes to build instrumented and no reader reaches
          # it: it is linked plain, from the parent build where that built it (see the top
          # CMakeLists.txt), else built here unoptimised and without debug information.
          list(FILTER srcs EXCLUDE REGEX "/host_d3d_raster[^/]*\\.cpp$")
          if(NOT VH_RASTER_OBJECTS)
            target_compile_options(vh_host_raster PRIVATE -O0 -g0)
          endif()
          list(APPEND srcs $<TARGET_OBJECTS:vh_host_raster>)
        endif()
        add_library(${lib} STATIC ${srcs})
        target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
        target_compile_options(${lib} PRIVATE ${vh_fuzz_compile})
        if(layer STREQUAL "host")
          target_link_libraries(${lib} PUBLIC PkgConfig::SDL2 Threads::Threads ${CMAKE_DL_LIBS})
        endif()
      endif()
      list(APPEND libs ${lib})
    endforeach()
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VH_FUZZ_OUTPUT_DIR})
    target_compile_options(${name} PRIVATE ${vh_fuzz_compile})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    # Folders call each other both ways (the shell and the script interpreter, say).
    target_link_libraries(${name} PRIVATE -Wl,--start-group ${libs} -Wl,--end-group)
    add_dependencies(vh_fuzzers ${name})
  endforeach()
  return()
endif()

find_program(VH_CLANGXX clang++)
find_program(VH_CLANG clang)
if(NOT VH_TESTS OR NOT VH_CLANGXX OR NOT VH_CLANG)
  return()
endif()

include(ExternalProject)
# The sub-build compiles most of the game a second time: without debug information, which takes a
# fifth of its build, a finding is still reported by function; and unoptimised, which halves its
# build: the targets run for a fixed time, not a fixed count, so they only search less. Build it
# with -g1 by hand to see the lines.
set(vh_fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(vh_fuzz
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${vh_fuzz_dir}/build
  PREFIX ${vh_fuzz_dir}/prefix
  # The targets land beside their corpora, in the main build's fuzz folder.
  CMAKE_ARGS -DVH_FUZZ=ON -DVH_FUZZ_OUTPUT_DIR=${vh_fuzz_dir} -DVH_TESTS=OFF -DVH_BENCH=OFF -DVH_WERROR=OFF -DVH_SANITIZE=OFF
             -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g0 -O0" "-DCMAKE_C_FLAGS_DEBUG=-g0 -O0"
             -DCMAKE_CXX_COMPILER=${VH_CLANGXX} -DCMAKE_C_COMPILER=${VH_CLANG}
             ${VH_RASTER_ARGS}
  LIST_SEPARATOR |
  DEPENDS vh_host_raster
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vh_fuzzers
  INSTALL_COMMAND ""
  # The sub-build tracks its own sources; asking it every time costs a second.
  BUILD_ALWAYS ON)

file(GLOB vh_fuzz_targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
foreach(src IN LISTS vh_fuzz_targets)
  get_filename_component(name ${src} NAME_WE)
  set(corpus ${vh_fuzz_dir}/corpus_${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz_${name}
           COMMAND ${vh_fuzz_dir}/${name} -seed=1 -max_total_time=4 -rss_limit_mb=1024
                   -artifact_prefix=${vh_fuzz_dir}/ ${corpus})
endforeach()
