# AddressSanitizer and UndefinedBehaviorSanitizer for the test build. UBSan
# aborts on the first report so that a test cannot pass over one.
if(QV_SANITIZE)
  set(QV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${QV_SAN_FLAGS})
  add_link_options(${QV_SAN_FLAGS})
endif()
