# The code is built as one static library per floor of the layout. A floor may
# link the floors below it, never one above; folders add their sources with
# tarna_sources() and their tests with tarna_unittests().

set(TARNA_FLOORS
  platform        # base/, components/prefs, crypto/
  product_facts   # desktop/common/branding
  services        # service/, lzma_util/, common/, utils/, l10n, autoupdate, crash
  model           # settings, folder details, avro_stats
  work            # engine, steps, package_fetcher, wininet, checksum_checker
  processes       # runner/, ipc/
  front_end       # ui/ and the controllers
  entry)          # RunInstaller and its helper roles

# Our own code is compiled for size: the installer is downloaded before
# anything else, and its speed lies in the decoder and the disk, which keep
# their own optimisation. Each function in a section of its own lets the
# linker drop what nothing calls; without exceptions nothing unwinds through
# our frames, so they need no unwind tables.
set(TARNA_OWN_COMPILE_OPTIONS -Wall -Wextra -Werror -Wno-unused-parameter
    -Wno-missing-field-initializers -Wno-cast-function-type -msse2 -mfpmath=sse
    -fno-exceptions -fno-asynchronous-unwind-tables -Os -ffunction-sections -fdata-sections)
# The headers declare what Windows 7 offers, for the code that runs there;
# setupcore.dll must still load on Windows XP to refuse it, so what XP lacks
# is looked up at run time (base/win/newer_windows_functions.h). PSAPI_VERSION
# 1 names psapi.dll's process functions, which XP has, not kernel32's aliases
# of them, which came with Windows 7. Code that does nothing but load the
# installer, such as the host, is compiled with XP's headers, which do not
# even declare what came later.
set(TARNA_OWN_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX PSAPI_VERSION=1)
set(TARNA_WINDOWS7_DEFINITIONS _WIN32_WINNT=0x0601 WINVER=0x0601 NTDDI_VERSION=0x06010000)
set(TARNA_WINDOWSXP_DEFINITIONS _WIN32_WINNT=0x0501 WINVER=0x0501)

# tarna_apply_own_options(TARGET [WINDOWS_XP])
function(tarna_apply_own_options target)
  cmake_parse_arguments(arg "WINDOWS_XP" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TARNA_OWN_COMPILE_OPTIONS}>)
  if(arg_WINDOWS_XP)
    target_compile_definitions(${target} PRIVATE ${TARNA_OWN_DEFINITIONS}
                               ${TARNA_WINDOWSXP_DEFINITIONS})
  else()
    target_compile_definitions(${target} PRIVATE ${TARNA_OWN_DEFINITIONS}
                               ${TARNA_WINDOWS7_DEFINITIONS})
  endif()
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
endfunction()

set(below "")
foreach(floor IN LISTS TARNA_FLOORS)
  add_library(tarna_${floor} STATIC "${CMAKE_SOURCE_DIR}/cmake/floor_anchor.cc")
  tarna_apply_own_options(tarna_${floor})
  target_link_libraries(tarna_${floor} PUBLIC ${below})
  set(below tarna_${floor})
endforeach()
target_link_libraries(tarna_platform PUBLIC nlohmann_json boringssl_crypto zlib_static
  shlwapi shell32 ole32 oleaut32 uuid advapi32 user32 gdi32 version userenv
  wininet winhttp crypt32 wintrust dbghelp psapi)
target_link_libraries(tarna_services PUBLIC lzma_sdk)

# tarna_sources(FLOOR file...)
function(tarna_sources floor)
  target_sources(tarna_${floor} PRIVATE ${ARGN})
  tarna_record_floor(${floor} ${ARGN})
endfunction()

# tarna_record_floor(FLOOR file...): notes the floor of sources and headers in
# the build's floor map, which tools/check_layers.py holds the includes to.
function(tarna_record_floor floor)
  foreach(f IN LISTS ARGN)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${f}")
    set_property(GLOBAL APPEND PROPERTY TARNA_FLOOR_MAP "${floor}\t${relative}")
  endforeach()
endfunction()

# tarna_unittests(file...): collected into one test executable, so that a test
# run starts one Wine process rather than dozens.
function(tarna_unittests)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY TARNA_UNITTEST_SOURCES "${abs}")
  endforeach()
endfunction()

# tarna_unittest_data(target...): targets that make files the unit tests read
# (fixtures made at build time); they are built before the test executable.
function(tarna_unittest_data)
  set_property(GLOBAL APPEND PROPERTY TARNA_UNITTEST_DATA ${ARGN})
endfunction()

function(tarna_finish_floors)
  # One line of the floors from the bottom up, then one line a file.
  get_property(map GLOBAL PROPERTY TARNA_FLOOR_MAP)
  list(JOIN TARNA_FLOORS "\t" floor_order)
  list(SORT map)
  list(JOIN map "\n" map_lines)
  file(WRITE "${CMAKE_BINARY_DIR}/floors.tsv" "floors\t${floor_order}\n${map_lines}\n")
  if(NOT TARNA_BUILD_TESTS)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY TARNA_UNITTEST_SOURCES)
  set(test_resources "${CMAKE_SOURCE_DIR}/desktop/windows/installer/setupcore_unittests.rc")
  # Appended to: the folders of other embedded files add theirs.
  set_property(SOURCE "${test_resources}" APPEND PROPERTY OBJECT_DEPENDS
               "${TARNA_BRANDING_FILE}" "${TARNA_LANGUAGES_FILE}")
  set_property(SOURCE "${test_resources}" PROPERTY COMPILE_FLAGS "-c 65001")
  add_executable(setupcore_unittests ${tests} "${test_resources}"
                 "${CMAKE_SOURCE_DIR}/base/test/run_all_unittests.cc")
  tarna_apply_own_options(setupcore_unittests)
  target_link_libraries(setupcore_unittests PRIVATE tarna_entry gtest_all)
  target_link_options(setupcore_unittests PRIVATE -static -municode)
  get_property(data GLOBAL PROPERTY TARNA_UNITTEST_DATA)
  if(data)
    add_dependencies(setupcore_unittests ${data})
  endif()
  install(TARGETS setupcore_unittests RUNTIME DESTINATION tests)
  # Fixtures lie beside the executable, in test_data\, wherever it is run.
  install(DIRECTORY "${CMAKE_BINARY_DIR}/test_data" DESTINATION tests OPTIONAL)
endfunction()
