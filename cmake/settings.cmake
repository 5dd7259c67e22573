# Build settings: every value that a build of the installer may want to change,
# in this one place. Override any of them on the cmake command line with
# -DNAME=VALUE. The sample values point at hosts under .example, which do not
# resolve; a shipped build gives its maker's own.

# The branding document (names, company, signer, endpoints) that the host
# executable carries as resource TXT 133 and the DLL carries a copy of.
set(TARNA_BRANDING_FILE "${CMAKE_SOURCE_DIR}/host/branding/branding.json"
    CACHE FILEPATH "Branding document")

# The maker's web site, opened from the corrupted-installer notice.
set(TARNA_HOMEPAGE_URL "https://www.tarna.example/"
    CACHE STRING "Home page opened from the corrupted-installer box")

# The language tags that the host offers, one a line (resource TXT 134).
set(TARNA_LANGUAGES_FILE "${CMAKE_SOURCE_DIR}/host/strings/languages.txt"
    CACHE FILEPATH "Language list of the host")

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated/desktop/common/branding")
configure_file("${CMAKE_SOURCE_DIR}/desktop/common/branding/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/desktop/common/branding/build_settings.h" @ONLY)

# The files that resource scripts embed, by absolute path.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/resource_paths.h" CONTENT
"#define TARNA_BRANDING_FILE \"${TARNA_BRANDING_FILE}\"
#define TARNA_LANGUAGES_FILE \"${TARNA_LANGUAGES_FILE}\"
#define TARNA_SETUPCORE_DLL \"${CMAKE_BINARY_DIR}/bin/setupcore.dll\"
")
