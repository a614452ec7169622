# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the Debian package's files, staged
# under /usr, before it packs them: the program, already stripped
# (CPACK_STRIP_FILES), loses the .comment and .note sections as dh_strip
# takes them out (the compiler's name and version, no use at run time); the
# man page, the changelog and the README compressed as Debian wants them, with
# gzip -9n (no name or time stamp inside, so the same files always give the
# same bytes).
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
execute_process(COMMAND "${CPACK_F06_OBJCOPY}" --remove-section=.comment --remove-section=.note
                        "${staged}/bin/f06modes" COMMAND_ERROR_IS_FATAL ANY)
foreach(file share/man/man1/f06modes.1 share/doc/f06modes/changelog share/doc/f06modes/README.md)
  execute_process(COMMAND gzip -9n "${staged}/${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
