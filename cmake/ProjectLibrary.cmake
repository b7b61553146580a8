# The project's shared libraries (QVCommon, qvengine2, the device and window
# stand-ins) are compiled once into <name>_objects and linked twice: into the
# shared library <name>_shared (file lib<name>.so, what the player loads) and
# into the static archive <name>_static. Everything else links plain <name>,
# which is the shared library, or the archive for a program with the target
# property QV_STATIC_PROJECT set: q3c, which a user runs as often as a
# compiler and which therefore loads no library of ours and no shared C++
# runtime at start. A process holds one copy of the project either way.
#
#   qv_project_library(<name> <sources...>)
#
# The library's own settings go on <name>_objects (its link libraries too:
# both the shared library and the archive take them from there); settings of
# the shared file alone (link options) go on <name>_shared.
function(qv_project_library name)
  add_library(${name}_objects OBJECT ${ARGN})
  add_library(${name}_shared SHARED)
  set_target_properties(${name}_shared PROPERTIES OUTPUT_NAME ${name})
  target_link_libraries(${name}_shared PUBLIC ${name}_objects)
  add_library(${name}_static STATIC)
  target_link_libraries(${name}_static PUBLIC ${name}_objects)
  add_library(${name} INTERFACE)
  # TARGET_PROPERTY without a target reads the program being linked.
  target_link_libraries(${name} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:QV_STATIC_PROJECT>>,${name}_static,${name}_shared>")
endfunction()
