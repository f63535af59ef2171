# Packed-data extras: zlib for the LZSS benchmark's comparison (nothing else links it), and
# libFuzzer targets for the packed directory and the decoder, built with clang when it is
# installed and run for a few seconds each by ctest.

if(TARGET bench_lzss)
  find_package(ZLIB REQUIRED)
  target_link_libraries(bench_lzss PRIVATE ZLIB::ZLIB)
endif()

find_program(VH_CLANGXX clang++)
if(VH_TESTS AND VH_CLANGXX)
  set(vh_fuzz_sources ${CMAKE_SOURCE_DIR}/zwk/assoc.cpp ${CMAKE_SOURCE_DIR}/zwk/lzss.cpp
      ${CMAKE_SOURCE_DIR}/zwk/db.cpp ${CMAKE_SOURCE_DIR}/zwk/db_path.cpp ${CMAKE_SOURCE_DIR}/zwk/debug.cpp
      ${CMAKE_SOURCE_DIR}/zwk/memory.cpp ${CMAKE_SOURCE_DIR}/game/shell/fontmgr_read.cpp
      ${CMAKE_SOURCE_DIR}/game/shell/flic_decode.cpp)
  # Only the targets that need nothing beyond these sources: packed data, the font reader and
  # the FLIC chunk decoder.
  set(vh_fuzzers ${CMAKE_SOURCE_DIR}/tests/fuzz/db_directory.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/lzss.cpp
      ${CMAKE_SOURCE_DIR}/tests/fuzz/aaf_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/flic_fuzz.cpp)
  foreach(src IN LISTS vh_fuzzers)
    get_filename_component(name ${src} NAME_WE)
    set(out ${CMAKE_BINARY_DIR}/fuzz/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
      COMMAND ${VH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -I${CMAKE_SOURCE_DIR} ${src} ${vh_fuzz_sources} -o ${out}
      DEPENDS ${src} ${vh_fuzz_sources}
      COMMENT "Building fuzz target ${name}" VERBATIM)
    add_custom_target(fuzz_${name} ALL DEPENDS ${out})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/corpus_${name})
    add_test(NAME fuzz_${name}
             COMMAND ${out} -max_total_time=4 -rss_limit_mb=1024 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/ ${CMAKE_BINARY_DIR}/fuzz/corpus_${name})
  endforeach()
endif()
