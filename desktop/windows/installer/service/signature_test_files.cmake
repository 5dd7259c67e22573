# The signature tests read executables made at build time from the installer
# host into test_data\signature\ beside the test executable, signed under a
# root made for the run whose keys are not kept.
find_program(TARNA_OSSLSIGNCODE osslsigncode REQUIRED)
set(signature_files_dir "${CMAKE_BINARY_DIR}/test_data/signature")
set(script "${CMAKE_CURRENT_LIST_DIR}/make_signature_test_files.py")
add_custom_command(
  OUTPUT "${signature_files_dir}/root.der"
  COMMAND /usr/bin/python3 "${script}" "${TARNA_OSSLSIGNCODE}" "${TARNA_BRANDING_FILE}"
          "$<TARGET_FILE:setup>" "${signature_files_dir}"
  DEPENDS "${script}" "${TARNA_BRANDING_FILE}" setup
  COMMENT "Making the signature test executables")
add_custom_target(signature_test_files DEPENDS "${signature_files_dir}/root.der")
tarna_unittest_data(signature_test_files)
