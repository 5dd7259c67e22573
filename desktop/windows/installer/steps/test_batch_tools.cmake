# The cleanup-batch tests run the batch file with a stand-in for the process
# list (the system's own reports nothing under every test system), built into
# test_data\steps\ beside the test executable.
add_executable(process_list_stand_in "${CMAKE_CURRENT_LIST_DIR}/testdata/process_list_stand_in.c")
set_target_properties(process_list_stand_in PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test_data/steps")
target_compile_definitions(process_list_stand_in PRIVATE UNICODE _UNICODE)
target_link_options(process_list_stand_in PRIVATE -static -municode)
tarna_unittest_data(process_list_stand_in)
