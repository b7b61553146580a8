# The Debian package, made by CPack from what cmake/Install.cmake installs
# (scripts/package sets the variables below and runs cpack). Libraries the
# programs link are found by dpkg-shlibdeps; those the stand-ins open at their
# first use are not linked, so scripts/package names their packages in
# QV_PACKAGE_DEPENDS.
#
#   QV_PACKAGE_VERSION    the package version (from git describe)
#   QV_PACKAGE_DEPENDS    further dependencies, comma-separated
#   QV_PACKAGE_CHANGELOG  the compressed Debian changelog to ship
if(NOT QV_PACKAGE_VERSION)
  return()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${QV_PACKAGE_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qvdemo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvdemo)
set(CPACK_PACKAGE_VERSION ${QV_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "qvdemo developers <qvdemo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time demo player with its own script language")
# The long description, as Debian wants it: lines of at most 80 characters.
file(READ ${CMAKE_SOURCE_DIR}/cmake/debian/description CPACK_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries, which the programs find through their search path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QV_PACKAGE_DEPENDS}")
set(CPACK_STRIP_FILES ON)
# Directories belong to root and are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
