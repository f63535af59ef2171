# Script-interpreter extras: Lua for the interpreter benchmark's comparison (nothing else links
# it), and the seeds of the script fuzz target: the fixture programs, assembled into its corpus.

if(TARGET bench_script)
  pkg_check_modules(LUA QUIET IMPORTED_TARGET lua5.4)
  if(LUA_FOUND)
    target_link_libraries(bench_script PRIVATE PkgConfig::LUA)
  else()
    set_target_properties(bench_script PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

if(VH_TESTS AND TARGET intasm)
  set(vh_script_corpus ${CMAKE_BINARY_DIR}/fuzz/corpus_interpret_fuzz)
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
  add_custom_target(fuzz_interpret_seeds ALL DEPENDS ${vh_script_seed_outputs})
endif()
