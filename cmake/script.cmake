# Script-interpreter extras: Lua for the interpreter benchmark's comparison (nothing else links
# it), and the libFuzzer target for loading and running scripts, built with clang when it is
# installed, seeded with the assembled fixture programs and run for a few seconds by ctest.

if(TARGET bench_script)
  pkg_check_modules(LUA QUIET IMPORTED_TARGET lua5.4)
  if(LUA_FOUND)
    target_link_libraries(bench_script PRIVATE PkgConfig::LUA)
  else()
    set_target_properties(bench_script PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

find_program(VH_CLANGXX clang++)
if(VH_TESTS AND VH_CLANGXX AND TARGET intasm)
  file(GLOB vh_script_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/script/*.cpp)
  set(vh_script_fuzz_sources ${vh_script_sources} ${CMAKE_SOURCE_DIR}/game/shell/tracked.cpp
      ${CMAKE_SOURCE_DIR}/game/shell/clock.cpp ${CMAKE_SOURCE_DIR}/game/shell/nevs.cpp
      ${CMAKE_SOURCE_DIR}/game/shell/history.cpp ${CMAKE_SOURCE_DIR}/game/shell/eventq.cpp ${CMAKE_SOURCE_DIR}/zwk/assoc.cpp ${CMAKE_SOURCE_DIR}/zwk/lzss.cpp
      ${CMAKE_SOURCE_DIR}/zwk/db.cpp ${CMAKE_SOURCE_DIR}/zwk/db_path.cpp ${CMAKE_SOURCE_DIR}/zwk/debug.cpp
      ${CMAKE_SOURCE_DIR}/zwk/memory.cpp ${CMAKE_SOURCE_DIR}/zwk/text.cpp)
  set(vh_script_fuzz_main ${CMAKE_SOURCE_DIR}/tests/game/script/fuzz_interpret.cpp)
  set(vh_script_fuzz ${CMAKE_BINARY_DIR}/fuzz/fuzz_interpret)
  set(vh_script_corpus ${CMAKE_BINARY_DIR}/fuzz/corpus_interpret)
  add_custom_command(OUTPUT ${vh_script_fuzz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${VH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${vh_script_fuzz_main} ${vh_script_fuzz_sources} -o ${vh_script_fuzz}
    DEPENDS ${vh_script_fuzz_main} ${CMAKE_SOURCE_DIR}/tests/game/script/fuzz_harness.h ${vh_script_fuzz_sources}
    COMMENT "Building fuzz target fuzz_interpret" VERBATIM)
  file(GLOB vh_script_seeds CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/game/script/fixtures/*.asm)
  set(vh_script_seed_outputs "")
  foreach(seed IN LISTS vh_script_seeds)
    get_filename_component(name ${seed} NAME_WE)
    set(out ${vh_script_corpus}/${name}.int)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${vh_script_corpus}
      COMMAND intasm ${seed} ${out}
      DEPENDS ${seed} intasm
      COMMENT "Assembling fuzz seed ${name}" VERBATIM)
    list(APPEND vh_script_seed_outputs ${out})
  endforeach()
  add_custom_target(fuzz_interpret ALL DEPENDS ${vh_script_fuzz} ${vh_script_seed_outputs})
  add_test(NAME fuzz_interpret
           COMMAND ${vh_script_fuzz} -seed=1 -max_total_time=4 -rss_limit_mb=1024 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/
                   ${vh_script_corpus})
endif()
