# Included by cpack once per generator (CPACK_PROJECT_CONFIG_FILE): which
# install components go into which package. A release archive is the flat
# "archive" component alone, in a folder of the archive's name; the Debian
# package is a plain install under /usr, with the "deb" component beside it.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 f06_build_tree)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${f06_build_tree};f06modes;ALL;/"
      "${f06_build_tree};f06modes;deb;/")
  set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_F06_DEB_STAGING_SCRIPT})
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${f06_build_tree};f06modes;archive;/")
endif()
