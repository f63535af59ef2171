# Packed-data extras: zlib for the LZSS benchmark's comparison (nothing else links it), and
# libFuzzer targets for the packed directory and the decoder, built with clang when it is
# installed and run for a few seconds each by ctest, from a fixed seed so that a run is
# repeatable (run a target by hand without -seed for a longer, fresh search).

if(TARGET bench_lzss)
  find_package(ZLIB REQUIRED)
  target_link_libraries(bench_lzss PRIVATE ZLIB::ZLIB)
endif()

find_program(VH_CLANGXX clang++)
if(VH_TESTS AND VH_CLANGXX)
  set(vh_fuzz_sources ${CMAKE_SOURCE_DIR}/zwk/assoc.cpp ${CMAKE_SOURCE_DIR}/zwk/lzss.cpp
      ${CMAKE_SOURCE_DIR}/zwk/db.cpp ${CMAKE_SOURCE_DIR}/zwk/db_path.cpp ${CMAKE_SOURCE_DIR}/zwk/debug.cpp
      ${CMAKE_SOURCE_DIR}/zwk/memory.cpp ${CMAKE_SOURCE_DIR}/zwk/text.cpp ${CMAKE_SOURCE_DIR}/game/shell/fontmgr_read.cpp
      ${CMAKE_SOURCE_DIR}/game/shell/flic_decode.cpp)
  # Targets over these sources: packed data, the font reader, the FLIC chunk decoder, the
  # string tables and the binding sets.
  set(vh_fuzzers ${CMAKE_SOURCE_DIR}/tests/fuzz/db_directory.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/lzss.cpp
      ${CMAKE_SOURCE_DIR}/tests/fuzz/aaf_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/flic_fuzz.cpp
      ${CMAKE_SOURCE_DIR}/tests/fuzz/sdb_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/kbf_fuzz.cpp)
  # Readers that live in a bigger module get that one file more; the target itself supplies the
  # few calls the reader makes outside it.
  set(vh_fuzz_extra_sdb_fuzz ${CMAKE_SOURCE_DIR}/game/shell/strings.cpp)
  set(vh_fuzz_extra_kbf_fuzz ${CMAKE_SOURCE_DIR}/game/shell/key_files.cpp)
  foreach(src IN LISTS vh_fuzzers)
    get_filename_component(name ${src} NAME_WE)
    set(out ${CMAKE_BINARY_DIR}/fuzz/${name})
    set(extra ${vh_fuzz_extra_${name}})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
      COMMAND ${VH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -I${CMAKE_SOURCE_DIR} ${src} ${vh_fuzz_sources} ${extra} -o ${out}
      DEPENDS ${src} ${vh_fuzz_sources} ${extra} ${CMAKE_SOURCE_DIR}/tests/fuzz/loose_file.h
      COMMENT "Building fuzz target ${name}" VERBATIM)
    add_custom_target(fuzz_${name} ALL DEPENDS ${out})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/corpus_${name})
    add_test(NAME fuzz_${name}
             COMMAND ${out} -seed=1 -max_total_time=4 -rss_limit_mb=1024 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/ ${CMAKE_BINARY_DIR}/fuzz/corpus_${name})
  endforeach()
endif()
