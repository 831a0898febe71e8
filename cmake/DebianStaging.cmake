# Run by cpack on the files staged for the Debian package, before it builds the package
# (CPACK_PRE_BUILD_SCRIPTS). For every ELF file (already stripped: CPACK_STRIP_FILES) it
#  - drops the .comment section, the compiler's version strings, which strip keeps and
#    Debian's own tools remove;
#  - collects the shared-library dependencies, as dpkg-shlibdeps finds them, and appends
#    them to CPACK_DEBIAN_PACKAGE_DEPENDS.
#
# CPack's own dependency step (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) also writes postinst and
# postrm scripts that run ldconfig whenever a shared object lies under /usr/lib. The
# program's private library in /usr/lib/quelt is found through the program's RPATH, not
# through the linker cache, so the package needs no maintainer scripts at all.

set(root "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${root}/*")
set(elf_files "")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_files "${path}")
  endif()
endforeach()
if(NOT elf_files)
  message(FATAL_ERROR "DebianStaging: no ELF file among the staged files in ${root}")
endif()

foreach(path IN LISTS elf_files)
  execute_process(COMMAND "${CPACK_QUELT_OBJCOPY}" --remove-section=.comment "${path}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "DebianStaging: objcopy ${path} failed (${result}): ${errors}")
  endif()
endforeach()

# dpkg-shlibdeps reads debian/control. It takes the staged tree for the package being
# built by its DEBIAN directory, found by walking up from each (absolute) path: there it
# resolves $ORIGIN in an RPATH, and a library it finds inside the same tree, the private
# one, needs no dependency. Both are removed again: they are no part of the package.
file(WRITE "${root}/debian/control" "")
file(MAKE_DIRECTORY "${root}/DEBIAN")
execute_process(COMMAND dpkg-shlibdeps -O ${elf_files}
  WORKING_DIRECTORY "${root}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${root}/debian" "${root}/DEBIAN")
if(NOT result EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=([^\n]+)$")
  message(FATAL_ERROR "DebianStaging: dpkg-shlibdeps ${elf_files} failed (${result}):\n"
    "${errors}${output}")
endif()
if(errors)
  message(WARNING "DebianStaging: dpkg-shlibdeps: ${errors}")
endif()
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
