# The Debian package: `cpack -G DEB` in the build directory (or with
# --config <build>/CPackConfig.cmake) packs what `cmake --install` puts in
# place, that is the three programs, their manual pages and the package's
# copyright and changelog, under /usr.
set(CPACK_PACKAGE_NAME "korvane-tools")
set(CPACK_PACKAGE_VENDOR "Korvane tools developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converters for the phone book and code-page tables of the Korvane file manager")
set(CPACK_PACKAGE_DESCRIPTION
    "Three small converters for the data files of Korvane (KV), a DOS file manager:
bookvert turns a Korvane phone book into an editable text listing and
compiles such a listing back; mapforge turns a Windows XLAT code-page file
into a Korvane XLT table; tabflip reverses an XLT table. Texts are copied
byte for byte in their DOS code page, and every output is replaced only
once a conversion has succeeded.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(KV_PACKAGE_MAINTAINER "Korvane tools developers <maintainers@korvane-tools.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The programs need only the C and C++ runtimes and libacl (when it was
# found at configure time); dpkg-shlibdeps names the versions they were
# built against. CPack runs it through `file`, so both must be there and
# work; without them the package declares no dependency.
find_program(KV_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KV_FILE file)
set(KV_SHLIBDEPS_WORK OFF)
if(KV_DPKG_SHLIBDEPS AND KV_FILE)
  execute_process(COMMAND ${KV_DPKG_SHLIBDEPS} --version
                  RESULT_VARIABLE shlibdeps_status OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${KV_FILE} --version
                  RESULT_VARIABLE file_status OUTPUT_QUIET ERROR_QUIET)
  if(shlibdeps_status EQUAL 0 AND file_status EQUAL 0)
    set(KV_SHLIBDEPS_WORK ON)
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ${KV_SHLIBDEPS_WORK})
if(NOT KV_SHLIBDEPS_WORK)
  message(STATUS "Debian package: no dpkg-shlibdeps or no file, so no Depends field")
endif()

# The copyright (machine-readable) and the changelog (Debian's format,
# compressed as the manual pages are) go where Debian keeps them.
set(kv_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
set(kv_changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${kv_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${kv_changelog}
  COMMAND gzip -n -9 -f ${kv_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${kv_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${kv_changelog}.gz
        DESTINATION ${kv_doc_dir})

# A stripping install (cpack, `cmake --install --strip`) also drops the
# .comment section, which holds only the compiler's version string.
if(CMAKE_OBJCOPY)
  foreach(program bookvert mapforge tabflip)
    if(TARGET ${program})
      set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${installed}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
    endif()
  endforeach()
endif()

include(CPack)
