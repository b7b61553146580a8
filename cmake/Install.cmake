# What `cmake --install BUILD --prefix P` puts where: the player and the tools
# in P/bin, our shared libraries in P/lib/qvdemo (private to the programs, so
# not on the loader's path), the bundled demo in P/share/qvdemo/demo, and the
# manual, its examples and the editor files where a Linux system keeps them.
# Programs find the libraries relative to themselves, so an installed tree
# can be moved as a whole. Tests, benchmarks and fuzzers are not installed.
include(GNUInstallDirs)

# lib/qvdemo whatever the prefix: the programs' search path is fixed when they
# are linked, and a package's private libraries belong there.
set(QV_INSTALL_LIBDIR lib/qvdemo)
set(QV_INSTALL_DEMODIR ${CMAKE_INSTALL_DATADIR}/qvdemo/demo)
set(QV_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/qvdemo)

# Programs look two steps up from bin/ into lib/qvdemo; the libraries, which
# need each other, look beside themselves.
file(RELATIVE_PATH qv_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${QV_INSTALL_LIBDIR})
set(qv_programs qvdemo q3c qv3dd qvfont qvimage qvmodel qvpack qvsong)
set(qv_shared_libraries QVCommon_shared qvengine2_shared qvplat_d3d9_shared qvplat_window_shared)
foreach(program ${qv_programs})
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${qv_bin_to_lib}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# q3c carries the project in itself and needs no search path.
if(TARGET q3c)
  set_target_properties(q3c PROPERTIES INSTALL_RPATH "")
endif()
foreach(library ${qv_shared_libraries})
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${QV_INSTALL_LIBDIR})
  endif()
endforeach()

# The bundled demo as it is in the repository, without what playing it in
# place leaves there (logs, compiled scripts, editor saves).
set(qv_demo_leftovers PATTERN "*.log" EXCLUDE PATTERN "*.cq3" EXCLUDE PATTERN "*.new" EXCLUDE
    PATTERN "*.orig*" EXCLUDE PATTERN "datascript.q3" EXCLUDE PATTERN ".gitignore" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/demo/ DESTINATION ${QV_INSTALL_DEMODIR} ${qv_demo_leftovers})

# The manual and what comes with it, once it is there: manual pages (any file
# named NAME.N under docs/) go to share/man/manN, the examples beside the
# bundled demo, everything else of docs/ to share/doc/qvdemo.
set(qv_docs ${CMAKE_SOURCE_DIR}/docs)
if(IS_DIRECTORY ${qv_docs})
  file(GLOB_RECURSE qv_man_pages CONFIGURE_DEPENDS ${qv_docs}/*.[1-8])
  foreach(page ${qv_man_pages})
    string(REGEX MATCH "[1-8]$" section ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  if(IS_DIRECTORY ${qv_docs}/examples)
    install(DIRECTORY ${qv_docs}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qvdemo/examples ${qv_demo_leftovers})
  endif()
  install(DIRECTORY ${qv_docs}/ DESTINATION ${QV_INSTALL_DOCDIR}
    PATTERN "examples" EXCLUDE REGEX "\\.[1-8]$" EXCLUDE)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QV_INSTALL_DOCDIR})
