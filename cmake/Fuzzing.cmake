# LUSTRAX_FUZZ: the libFuzzer targets in fuzz/. Needs clang (scripts/fuzz configures a build
# folder of its own with clang-14); every library is built with the fuzzer's coverage
# instrumentation plus AddressSanitizer and UndefinedBehaviorSanitizer, so a finding anywhere
# under a target stops it.
option(LUSTRAX_FUZZ "Build the libFuzzer targets (fuzz/); needs clang" OFF)
if(LUSTRAX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LUSTRAX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/ignorelist.txt)
  add_link_options(-fsanitize=address,undefined)
endif()
