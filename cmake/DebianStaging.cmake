# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The quelt developers
# Licensed under the GNU GPL, version 3 or later; see LICENSE.
# Run by cpack on the files staged for the Debian package, before it builds the package
# (CPACK_PRE_BUILD_SCRIPTS). For every ELF file (already stripped: CPACK_STRIP_FILES) it
#  - drops the .comment section, the compiler's version strings, which strip keeps and
#    Debian's own tools remove;
#  - collects the shared-library dependencies, as dpkg-shlibdeps finds them, and appends
#    them to CPACK_DEBIAN_<COMPONENT>_PACKAGE_DEPENDS of its package.
#
# CPack's own dependency step (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) also writes postinst and
# postrm scripts that run ldconfig whenever a shared object lies under /usr/lib. The
# program's private library in /usr/lib/quelt is found through the program's RPATH, not
# through the linker cache, so the package needs no maintainer scripts at all.

# The packages are staged one folder per component (cli, window) under
# CPACK_TEMPORARY_DIRECTORY; each gets the Depends of its own ELF files.

# The staged entries below `dir` that the find expression after `out` selects, as paths
# relative to `dir` (without a leading "./"), sorted. The staged names are the package's own:
# none holds a line break or a semicolon.
function(quelt_staged dir out)
  execute_process(COMMAND find . -mindepth 1 ${ARGN}
    WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "DebianStaging: listing ${dir} failed (${result}): ${errors}")
  endif()
  string(REPLACE "\n" ";" entries "${output}")
  list(TRANSFORM entries REPLACE "^\\./" "")
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# The ELF files among the regular files staged below `dir` (symbolic links left out), as
# absolute paths.
function(quelt_elf_files dir out)
  quelt_staged("${dir}" staged -type f)
  set(elf_files "")
  foreach(entry IN LISTS staged)
    set(path "${dir}/${entry}")
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elf_files "${path}")
    endif()
  endforeach()
  set(${out} "${elf_files}" PARENT_SCOPE)
endfunction()

# The Depends dpkg-shlibdeps finds for the ELF files staged below `root`, in `out`.
# dpkg-shlibdeps reads debian/control. It takes the staged tree for the package being built by
# its DEBIAN directory, found by walking up from each (absolute) path: there it resolves
# $ORIGIN in an RPATH, and a library it finds inside the same tree, the private one, needs no
# dependency. Both are removed again: they are no part of the package.
function(quelt_shlibdeps root elf_files out)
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
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(top "${CPACK_TEMPORARY_DIRECTORY}")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(root "${top}/${component}")
  quelt_elf_files("${root}" elf_files)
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

  # The window module links the private libraries of the program's package, which it depends
  # on at the same version: for dpkg-shlibdeps they are put beside it while it looks.
  set(borrowed "")
  quelt_staged("${top}/cli" private -path "./usr/lib/quelt/lib*.so*")
  if(NOT component STREQUAL "cli")
    foreach(library IN LISTS private)
      if(NOT EXISTS "${root}/${library}")
        get_filename_component(folder "${root}/${library}" DIRECTORY)
        file(COPY "${top}/cli/${library}" DESTINATION "${folder}")
        list(APPEND borrowed "${root}/${library}")
      endif()
    endforeach()
  endif()
  quelt_shlibdeps("${root}" "${elf_files}" depends)
  if(borrowed)
    file(REMOVE ${borrowed})
  endif()

  string(TOUPPER "${component}" upper)
  set(variable CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS)
  if(${variable})
    set(${variable} "${${variable}}, ${depends}")
  else()
    set(${variable} "${depends}")
  endif()
  message(STATUS "Depends of ${component}: ${${variable}}")
endforeach()
