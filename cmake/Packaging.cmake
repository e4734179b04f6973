# The Debian package: `cpack -G DEB` in the build directory (or with
# --config <build>/CPackConfig.cmake) packs what `cmake --install` puts in
# place, that is the three programs and their manual pages, under /usr.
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
# built against. Without it the package declares none.
find_program(KV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
