# Warnings are errors in our own code; outside headers come in as SYSTEM.
add_compile_options(-Wall -Wextra -Werror)

# GCC 12's optimiser reports buffer overflows inside libstdc++'s own
# std::vector insert and copy paths that cannot happen (false positives of
# -Wstringop-overflow, -Wrestrict and -Warray-bounds fixed in later GCCs).
# They are silenced in optimised GCC 12 builds only; the Debug build with the
# sanitizers keeps them, and the sanitizers check the real accesses.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow>
                      $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>
                      $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds>)
endif()
