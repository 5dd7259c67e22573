# The unpacking tests read real archives, made at build time with the build
# machine's 7-Zip into test_data\lzma_util\ beside the test executable.
find_program(TARNA_7ZZ 7zz REQUIRED)
set(archives_dir "${CMAKE_BINARY_DIR}/test_data/lzma_util")
set(script "${CMAKE_CURRENT_LIST_DIR}/make_test_archives.py")
add_custom_command(
  OUTPUT "${archives_dir}/plain.7z"
  COMMAND /usr/bin/python3 "${script}" "${TARNA_7ZZ}" "${archives_dir}"
  DEPENDS "${script}"
  COMMENT "Making the test archives")
add_custom_target(lzma_util_test_archives DEPENDS "${archives_dir}/plain.7z")
tarna_unittest_data(lzma_util_test_archives)
