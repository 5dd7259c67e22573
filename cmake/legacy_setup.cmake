# The bootstrap for older Windows and its host are a project of their own
# (legacy_setup/CMakeLists.txt says why), built here as an external project
# with the same toolchain in its -win32 variant and this build's settings.
include(ExternalProject)

set(legacy_cache_args
  "-DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE}"
  "-DTARNA_MINGW_THREADS:STRING=win32"
  "-DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}")
foreach(launcher CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER)
  if(${launcher})
    list(APPEND legacy_cache_args "-D${launcher}:STRING=${${launcher}}")
  endif()
endforeach()
foreach(setting IN LISTS TARNA_LEGACY_SETTINGS)
  list(APPEND legacy_cache_args "-D${setting}:STRING=${${setting}}")
endforeach()

set(legacy_bin "${CMAKE_BINARY_DIR}/legacy_setup/bin")
ExternalProject_Add(legacy_setup
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/legacy_setup"
  BINARY_DIR "${CMAKE_BINARY_DIR}/legacy_setup"
  CMAKE_CACHE_ARGS ${legacy_cache_args}
  # Its configure step talks at length on a first build; keep that in a log
  # file and show it only when the step fails.
  LOG_CONFIGURE ON
  LOG_OUTPUT_ON_FAILURE ON
  # Its own build knows when its sources changed.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${legacy_bin}/legacysetup.dll" "${legacy_bin}/legacy_setup.exe")
install(PROGRAMS "${legacy_bin}/legacysetup.dll" "${legacy_bin}/legacy_setup.exe" DESTINATION .)
