# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts in place on Linux: both programs, a manual page for each, and
# the README, copyright and changelog in the package's documentation folder. The Debian
# package (cmake/package.cmake) is made from the same rules.
# CMAKE_INSTALL_DOCDIR and GNUInstallDirs: cmake/version.cmake, for the usage screens.

install(TARGETS vorkap tandel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages and the changelog carry the project version and are installed gzipped.
# gzip -n keeps the name and time out of the header, so two builds give the same bytes; the
# changelog's date is the build's time, or SOURCE_DATE_EPOCH's when set (tools/release sets
# it to the release commit's).
string(TIMESTAMP RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP MANUAL_DATE "%Y-%m-%d" UTC)
# The documentation folder as the manual pages name it, each "-" a minus sign as roff takes it.
string(REPLACE "-" "\\-" MANUAL_DOC_FOLDER "${CMAKE_INSTALL_FULL_DOCDIR}")
set(release_docs_dir ${PROJECT_BINARY_DIR}/release-docs)
set(gzipped_docs)
function(add_gzipped_doc template name destination)
  configure_file(${template} ${release_docs_dir}/${name} @ONLY)
  add_custom_command(
    OUTPUT ${release_docs_dir}/${name}.gz
    COMMAND gzip -9nkf ${release_docs_dir}/${name}
    DEPENDS ${release_docs_dir}/${name}
    VERBATIM)
  install(FILES ${release_docs_dir}/${name}.gz DESTINATION ${destination})
  set(gzipped_docs ${gzipped_docs} ${release_docs_dir}/${name}.gz PARENT_SCOPE)
endfunction()

add_gzipped_doc(docs/man/vorkap.1.in vorkap.1 ${CMAKE_INSTALL_MANDIR}/man1)
add_gzipped_doc(docs/man/tandel.1.in tandel.1 ${CMAKE_INSTALL_MANDIR}/man1)
add_gzipped_doc(release/debian/changelog.in changelog ${CMAKE_INSTALL_DOCDIR})

# The README without its parts about the source tree, which the installed guide's reader
# does not have (cmake/user_readme.cmake).
add_custom_command(
  OUTPUT ${release_docs_dir}/README.md
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DOUTPUT=${release_docs_dir}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/user_readme.cmake
  DEPENDS README.md cmake/user_readme.cmake
  VERBATIM)
add_custom_target(release_docs ALL DEPENDS ${gzipped_docs} ${release_docs_dir}/README.md)

configure_file(release/debian/copyright.in ${release_docs_dir}/copyright @ONLY)
install(FILES ${release_docs_dir}/README.md ${release_docs_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A vorkap.cfg naming FreeDOS 1.3's repositories, to copy into the folder VORKAP runs in.
install(FILES release/linux/vorkap.cfg DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
