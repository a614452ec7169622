# The release packages, made by CPack from the install rules (scripts/package
# runs cpack in the release, linux-aarch64 and windows build trees):
#   Linux    f06modes-<version>-linux-<processor>.tar.gz   (TGZ)
#            f06modes_<version>_<architecture>.deb         (DEB)
#   Windows  f06modes-<version>-windows-x86_64.zip         (ZIP)
# Which install components each takes is set per generator, at cpack time, in
# cmake/CPackPerGenerator.cmake.

set(CPACK_PACKAGE_NAME f06modes)
set(CPACK_PACKAGE_VENDOR "the f06modes maintainers")
# The address the program's banner prints.
set(CPACK_PACKAGE_CONTACT "f06modes maintainers <maintainers@users.noreply.c-seed-83b2dc46.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "natural frequencies and modal mass from NX Nastran reports")
set(CPACK_PACKAGE_DESCRIPTION [[
f06modes reads the printed report (the .f06 file) of an NX Nastran
normal-modes run (SOL 103 or SOL SEMODES) and writes seven small text
files: the natural frequencies, the modal participation factors, the modal
effective mass (also scaled to pounds mass) and the rigid-body mass, ready
to paste into a spreadsheet or a report. It is for structural engineers who
would otherwise copy these tables by hand out of a report of hundreds of
megabytes.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)
# Read at cpack time by the Debian package's staging script, with the objcopy
# of the build's own toolchain (the aarch64 one for the aarch64 program).
set(CPACK_F06_DEB_STAGING_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DebStaging.cmake)
set(CPACK_F06_OBJCOPY ${CMAKE_OBJCOPY})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME f06modes-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME f06modes-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program is static: it depends on no package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Without this CPack asks dpkg for the machine's own architecture, which is
# wrong for the cross builds.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()

include(CPack)
