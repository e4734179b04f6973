# `windows_zip`: korvane-tools-<version>-win64.zip beside the programs, with
# the three programs, README, LICENSE (when the tree has one), the manual
# pages as plain text, and the sample phone book and XLAT file in examples\
# for the README's first steps; the texts with CR LF line ends, as Windows
# editors expect them.
set(KV_ZIP_NAME korvane-tools-${PROJECT_VERSION}-win64)
set(KV_ZIP ${PROJECT_BINARY_DIR}/${KV_ZIP_NAME}.zip)
set(KV_ZIP_TEXTS ${PROJECT_SOURCE_DIR}/README.md)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  list(APPEND KV_ZIP_TEXTS ${PROJECT_SOURCE_DIR}/LICENSE)
endif()
set(KV_ZIP_SAMPLES ${PROJECT_SOURCE_DIR}/examples/kv.phn ${PROJECT_SOURCE_DIR}/examples/xlat866.bin)
add_custom_command(
  OUTPUT ${KV_ZIP}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows_zip.sh ${KV_ZIP} ${PROJECT_BINARY_DIR}/zip-staging
          "$<TARGET_FILE:bookvert>;$<TARGET_FILE:mapforge>;$<TARGET_FILE:tabflip>"
          "${KV_ZIP_TEXTS}" "${KV_MAN_PAGES}" "${KV_ZIP_SAMPLES}"
  DEPENDS bookvert mapforge tabflip ${KV_ZIP_TEXTS} ${KV_MAN_PAGES} ${KV_ZIP_SAMPLES}
          ${CMAKE_CURRENT_LIST_DIR}/windows_zip.sh
  COMMENT "Packing ${KV_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${KV_ZIP})

# The platform layer's own test, run under Wine by `make test-windows`; not
# in the zip.
add_executable(kv_windows_platform_test ${PROJECT_SOURCE_DIR}/tests/windows/platform_test.cc)
target_link_libraries(kv_windows_platform_test PRIVATE kv_common)
