# The host of the bootstrap for older Windows, legacy_setup.exe: the loader
# of setup.exe carrying legacysetup.dll, with the bootstrap's progress
# dialog, the icon and the branding document. Included by the bootstrap's
# own project (legacy_setup/CMakeLists.txt), which builds for Windows XP.
set(host_dir "${CMAKE_CURRENT_LIST_DIR}")
set(host_generated "${CMAKE_BINARY_DIR}/generated/host")

find_program(TARNA_CONVERT convert REQUIRED)
add_custom_command(OUTPUT "${host_generated}/legacy_setup.ico"
  COMMAND "${host_dir}/icon/render_icon.sh" "${host_generated}/legacy_setup.ico" "${TARNA_CONVERT}"
  DEPENDS "${host_dir}/icon/render_icon.sh"
  COMMENT "Rendering the installer icon"
  VERBATIM)

file(CONFIGURE OUTPUT "${host_generated}/legacy_setup_paths.h" CONTENT
"#define TARNA_LEGACY_SETUP_DLL \"${CMAKE_BINARY_DIR}/bin/legacysetup.dll\"
#define TARNA_BRANDING_FILE \"${TARNA_BRANDING_FILE}\"
#define TARNA_SETUP_ICON \"${host_generated}/legacy_setup.ico\"
#define TARNA_SETUP_MANIFEST \"${host_dir}/setup.manifest\"
")

add_executable(legacy_setup WIN32 "${host_dir}/setup_main.cc" "${host_dir}/legacy_setup.rc")
tarna_legacy_target(legacy_setup)
target_compile_definitions(legacy_setup PRIVATE "HOST_LIBRARY_NAME=L\"legacysetup\"")
target_include_directories(legacy_setup PRIVATE "${CMAKE_BINARY_DIR}/generated")
target_link_options(legacy_setup PRIVATE -municode)
add_dependencies(legacy_setup legacysetup)
set_source_files_properties("${host_dir}/legacy_setup.rc" PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/bin/legacysetup.dll;${TARNA_BRANDING_FILE};${host_dir}/setup.manifest;${host_generated}/legacy_setup.ico;${host_generated}/legacy_setup_paths.h;${tarna_root}/legacy_setup/legacy_resources.h"
  COMPILE_FLAGS "-c 65001")
