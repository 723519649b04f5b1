# Installation and the Debian package. `cmake --install build --prefix P`
# puts the programs of PX_PROGRAMS into P/bin (they always sit in one
# folder: each finds the others beside its own executable), the manual page
# petalyx(1) and the README where Debian keeps a package's documentation,
# and the PDF queue's backend and PPD where CUPS looks for them under /usr
# (lib/cups/backend, not the multiarch library folder; share/ppd).
include(GNUInstallDirs)

install(TARGETS ${PX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The scheduler runs a backend that others can execute as its own
# unprivileged user, never as root.
install(TARGETS petalyx-pdf RUNTIME DESTINATION lib/cups/backend
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                    WORLD_EXECUTE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/petalyx-pdf.ppd
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ppd/petalyx)
# `make run` builds only these, and the backend that is installed with them.
add_custom_target(programs DEPENDS ${PX_PROGRAMS} petalyx-pdf)

# Debian keeps manual pages compressed, without a time stamp in the file.
find_program(PX_GZIP gzip REQUIRED)
set(PX_MAN_SOURCE ${CMAKE_SOURCE_DIR}/man/petalyx.1)
set(PX_MAN_PAGE ${CMAKE_BINARY_DIR}/man/petalyx.1.gz)
add_custom_command(
  OUTPUT ${PX_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PX_MAN_SOURCE} ${CMAKE_BINARY_DIR}/man/petalyx.1
  COMMAND ${PX_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/man/petalyx.1
  DEPENDS ${PX_MAN_SOURCE}
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${PX_MAN_PAGE})
install(FILES ${PX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The other four programs are described on the same page: a ".so" page each
# points man at it.
# The folders of the generated pages, made before any rule writes into them.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man ${CMAKE_BINARY_DIR}/doc)
set(PX_MAN_LINKS "")
foreach(program tallix annuvo verifax zerobal)
  set(link ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${link}.gz
    COMMAND ${CMAKE_COMMAND} -E echo ".so man1/petalyx.1" > ${link}
    COMMAND ${PX_GZIP} -9 -n -f ${link}
    VERBATIM)
  list(APPEND PX_MAN_LINKS ${link}.gz)
endforeach()
add_custom_target(man_links ALL DEPENDS ${PX_MAN_LINKS})
install(FILES ${PX_MAN_LINKS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's documentation of a package: the README, the copyright file with
# the licence, and the changelog (gzip -9n, as Debian keeps it).
set(PX_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${PX_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/doc/changelog
  COMMAND ${PX_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PX_CHANGELOG})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${PX_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make package`: a .deb of the same files under /usr.
set(PETALYX_MAINTAINER "PETALYX developers <petalyx@example.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME petalyx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PETALYX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "charge accounts for a flower shop, in a terminal")
# The lines under the summary; CPack indents them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Full-screen terminal programs that keep a flower shop's charge accounts:\naccounts, orders and payments, look-ups with verified balances, and the\nmonth-end statements, printed to a file, through CUPS or as PDF files;\na CUPS backend (petalyx-pdf) saves a queue's jobs as PDF files.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# What dpkg-shlibdeps finds in the programs: the C and C++ run-time,
# ncursesw with its terminfo library, inih's INIReader, libcups for the
# CUPS destination and cairo for the PDF one; the PDFs' monospace font is
# DejaVu Sans Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libncursesw6 (>= 6), libtinfo6 (>= 6), libinireader0 (>= 48), libcups2 (>= 2.4), libcairo2 (>= 1.16), fonts-dejavu-core")
# Printing through the scheduler's own commands (lp) is a choice of the shop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://petalyx.example.invalid/")
include(CPack)
