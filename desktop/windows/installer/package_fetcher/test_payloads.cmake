# The payload tests read executables made at build time from the installer
# host into test_data\package_fetcher\ beside the test executable. The signed
# ones are signed with a key made for the run and not kept.
find_program(TARNA_7ZZ 7zz REQUIRED)
find_program(TARNA_OSSLSIGNCODE osslsigncode REQUIRED)
set(payloads_dir "${CMAKE_BINARY_DIR}/test_data/package_fetcher")
set(script "${CMAKE_CURRENT_LIST_DIR}/make_test_payloads.py")
set(append "${CMAKE_SOURCE_DIR}/tools/append_payload.py")
add_custom_command(
  OUTPUT "${payloads_dir}/full.exe"
  COMMAND /usr/bin/python3 "${script}" "${append}" "${TARNA_7ZZ}" "${TARNA_OSSLSIGNCODE}"
          "$<TARGET_FILE:setup>" "${payloads_dir}"
  DEPENDS "${script}" "${append}" setup
  COMMENT "Making the payload test executables")
add_custom_target(package_fetcher_test_payloads DEPENDS "${payloads_dir}/full.exe")
tarna_unittest_data(package_fetcher_test_payloads)
