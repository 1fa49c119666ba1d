# Run by CPack before it builds the Debian package, after compress_man_pages.cmake, on the files
# as installed for the package.

# Every time stamp in the package (the archive members, the files' times) is the latest changelog
# entry's date, as dpkg-buildpackage sets it, so the same sources always give the same bytes. A
# SOURCE_DATE_EPOCH already set is kept, as dpkg-buildpackage keeps it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_KVR_DEBIAN_CHANGELOG}" -S Timestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "could not read the date of ${CPACK_KVR_DEBIAN_CHANGELOG}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# The programs lose the compiler's version note as well as their symbols, as Debian strips them.
if(CPACK_STRIP_FILES AND CPACK_KVR_STRIP)
  file(GLOB programs "${root}/bin/*")
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_KVR_STRIP}" --remove-section=.comment --remove-section=.note
                            "${program}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not strip ${program}")
    endif()
  endforeach()
endif()

# packaging/changelog.Debian goes in as share/doc/kvr-dmp/changelog.Debian.gz, compressed the way
# Debian wants it (gzip -9, no name or time stamp, so the same text always gives the same bytes).
# Its latest entry must be the package's version.
file(STRINGS "${CPACK_KVR_DEBIAN_CHANGELOG}" top LIMIT_COUNT 1)
set(version "${CPACK_PACKAGE_VERSION}")
if(CPACK_DEBIAN_PACKAGE_RELEASE)
  string(APPEND version "-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "${CPACK_KVR_DEBIAN_CHANGELOG}: the latest entry is \"${top}\", not version "
                      "${version} of ${CPACK_PACKAGE_NAME}")
endif()
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
execute_process(COMMAND gzip -9 -n -c "${CPACK_KVR_DEBIAN_CHANGELOG}"
                OUTPUT_FILE "${doc}/changelog.Debian.gz" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not compress ${CPACK_KVR_DEBIAN_CHANGELOG}")
endif()
file(CHMOD "${doc}/changelog.Debian.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
