# Packed-data extras: zlib for the LZSS benchmark's comparison (nothing else links it).

if(TARGET bench_lzss)
  find_package(ZLIB REQUIRED)
  target_link_libraries(bench_lzss PRIVATE ZLIB::ZLIB)
endif()
