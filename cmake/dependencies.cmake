# Targets for the third-party code that the installer links statically. The
# sources are fetched by tools/setup.sh into TARNA_DEPS_DIR; nothing of them is
# kept in this repository.

set(TARNA_DEPS_DIR "${CMAKE_SOURCE_DIR}/out/deps" CACHE PATH "Fetched dependency sources")

function(tarna_find_dep_dir out pattern)
  file(GLOB candidates LIST_DIRECTORIES true "${TARNA_DEPS_DIR}/${pattern}")
  list(FILTER candidates EXCLUDE REGEX "\\.(dsc|xz|gz)$")
  list(SORT candidates)
  list(POP_BACK candidates found)
  if(NOT found)
    message(FATAL_ERROR "${pattern} not found in ${TARNA_DEPS_DIR}; run ./dev build")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Third-party code is linked into the DLLs with --gc-sections, which drops only
# whole sections: one section per function lets it drop what the installer
# never calls. Neither library throws, so no unwind tables are needed.
set(tarna_dependency_size_options -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables)

# --- LZMA SDK: just what reading a 7z archive needs.
tarna_find_dep_dir(lzma_root "7zip-*")
set(lzma_files 7zAlloc 7zArcIn 7zBuf 7zCrc 7zCrcOpt 7zDec 7zStream Bcj2 Bra Bra86
    BraIA64 CpuArch Delta Lzma2Dec LzmaDec)
list(TRANSFORM lzma_files PREPEND "${lzma_root}/C/")
list(TRANSFORM lzma_files APPEND ".c")
add_library(lzma_sdk STATIC ${lzma_files})
target_include_directories(lzma_sdk SYSTEM PUBLIC "${lzma_root}/C")
target_compile_definitions(lzma_sdk PRIVATE Z7_ST)
target_compile_options(lzma_sdk PRIVATE -w -O2 ${tarna_dependency_size_options})

# --- BoringSSL's libcrypto: digests, HMAC and PBKDF2.
tarna_find_dep_dir(boringssl_root "android-platform-external-boringssl-*")
set(BORINGSSL_ROOT "${boringssl_root}/")
include("${boringssl_root}/android-sources.cmake")
enable_language(ASM_NASM)
add_library(boringssl_crypto STATIC ${crypto_sources} ${crypto_sources_win_x86})
target_include_directories(boringssl_crypto SYSTEM PUBLIC "${boringssl_root}/src/include")
target_compile_definitions(boringssl_crypto PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX
                           _WIN32_WINNT=0x0601)
set_source_files_properties(${crypto_sources_win_x86} PROPERTIES
                            COMPILE_OPTIONS "-fwin32;-DWIN32_LEAN_AND_MEAN")
target_compile_options(boringssl_crypto PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-w -O2 ${tarna_dependency_size_options}>)
target_link_libraries(boringssl_crypto PUBLIC ws2_32)

# --- nlohmann/json: header-only. Only its own folder is exposed, never the
# build machine's /usr/include.
set(nlohmann_stage "${CMAKE_BINARY_DIR}/nlohmann_include")
file(MAKE_DIRECTORY "${nlohmann_stage}")
file(COPY /usr/include/nlohmann DESTINATION "${nlohmann_stage}")
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${nlohmann_stage}")
target_compile_definitions(nlohmann_json INTERFACE JSON_NOEXCEPTION=1)

# --- zlib: gzip bodies of crash uploads.
add_library(zlib_static INTERFACE)
target_link_libraries(zlib_static INTERFACE /usr/i686-w64-mingw32/lib/libz.a)

# --- GoogleTest, for the unit-test executables only.
if(TARNA_BUILD_TESTS)
  set(gtest_root /usr/src/googletest)
  add_library(gtest_all STATIC "${gtest_root}/googletest/src/gtest-all.cc"
                               "${gtest_root}/googlemock/src/gmock-all.cc")
  target_include_directories(gtest_all SYSTEM PUBLIC
    "${gtest_root}/googletest/include" "${gtest_root}/googlemock/include"
    PRIVATE "${gtest_root}/googletest" "${gtest_root}/googlemock")
  target_compile_options(gtest_all PRIVATE -w)
endif()
