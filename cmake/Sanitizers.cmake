# AddressSanitizer and UndefinedBehaviorSanitizer for the test build. UBSan
# aborts on the first report so that a test cannot pass over one.
if(QV_SANITIZE)
  set(QV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${QV_SAN_FLAGS})
  add_link_options(${QV_SAN_FLAGS})
  # Every executable made after this starts with the runtime options of
  # SanitizerOptions.cpp.
  add_library(qv_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
  link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:qv_sanitizer_options>)
endif()

# The fuzzing build compiles everything with libFuzzer's coverage
# instrumentation, so that a fuzzer sees the branches of the libraries it
# links and not only those of its own sources; only the fuzzers link libFuzzer
# itself (-fsanitize=fuzzer, tests/fuzz). Other programs of this build get the
# sanitizer runtime's empty coverage callbacks.
if(QV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
