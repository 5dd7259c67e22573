# Build settings: every value that a build of the installer may want to change,
# in this one place. Override any of them on the cmake command line with
# -DNAME=VALUE. The sample values point at hosts under .example, which do not
# resolve; a shipped build gives its maker's own.
#
# The bootstrap for older Windows (legacy_setup/) is a project of its own
# that includes this file with TARNA_SETTINGS_ONLY set: it takes the values
# and generates none of the main tree's headers.
get_filename_component(tarna_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The branding document (names, company, signer, endpoints) that the host
# executable carries as resource TXT 133 and the DLL carries a copy of.
set(TARNA_BRANDING_FILE "${tarna_root}/host/branding/branding.json"
    CACHE FILEPATH "Branding document")

# The maker's web site, opened from the corrupted-installer notice.
set(TARNA_HOMEPAGE_URL "https://www.tarna.example/"
    CACHE STRING "Home page opened from the corrupted-installer box")

# The build facts that version probes answer and that requests, statistics
# and crash reports carry. The product version is
# <major base + branding major_delta>.<minor>.<build>.<patch>, where the minor
# component is 0 unless the branding asks for the engine's major number, which
# is the part of TARNA_ENGINE_VERSION before its first dot.
set(TARNA_VERSION_MAJOR_BASE 51 CACHE STRING "Major version before the branding's delta")
set(TARNA_VERSION_BUILD 2830 CACHE STRING "Third version component")
set(TARNA_VERSION_PATCH 34 CACHE STRING "Fourth version component")
set(TARNA_ENGINE_VERSION "64.0.3282.140" CACHE STRING "Version of the browser engine")
set(TARNA_BUILD_STAMP "20180214_210003" CACHE STRING "Date and time of the build, YYYYMMDD_hhmmss")
set(TARNA_UNIQUE_BUILD_NUMBER 949536 CACHE STRING "Unique number of this build")
set(TARNA_BUILD_NUMBER 322198 CACHE STRING "Build number, joined with the stamp's date in crash reports")
# 1 Vesper, 2 Crafter, 3 Ahead, 4 Steady.
set(TARNA_STREAM_NUMBER 4 CACHE STRING "Release stream of the build")

# A fetched package older than this installer's own build version is refused.
# A dotted version here lowers that bound (to let a test server hand out an
# older package); it is ignored when empty, malformed, or more than 50 major
# versions below the build's.
set(TARNA_ALLOWED_VERSION_OVERRIDE "" CACHE STRING "Oldest package version a fetch accepts")

# The folder of resource packs (language and scale packs, each with its
# ".info" file) that a full package ships and from which the digests of the
# downloadable resources are taken. The build writes the sample's there.
set(TARNA_RESOURCE_PACKS_DIR "${CMAKE_BINARY_DIR}/sample/resources"
    CACHE PATH "Resource packs of the package")

# The language tags that the host offers, one a line (resource TXT 134).
set(TARNA_LANGUAGES_FILE "${tarna_root}/host/strings/languages.txt"
    CACHE FILEPATH "Language list of the host")

# The sites of the partner shortcut that a pinned installation gets: one for
# installations in Russian, one for every other language.
set(TARNA_PARTNER_SITE_RU "https://vk.com/" CACHE STRING "Partner shortcut site, Russian")
set(TARNA_PARTNER_SITE_DEFAULT "https://www.facebook.com/" CACHE STRING
    "Partner shortcut site, other languages")

# The bootstrap for older Windows fetches the installer built for them from
# https://<this host>/tarna/winxpvista/windows (a port may follow the name).
set(TARNA_LEGACY_DOWNLOAD_HOST "dl.tarna.example" CACHE STRING
    "Download redirector of the installer for older Windows")
# The hosts that downloads and their redirects may reach, besides the
# branding document's "domain", localhost and 127.0.0.1: the maker's own
# domain suffix and the suffixes of its three internal networks. An entry
# with a leading dot is a domain suffix; one without names whole labels.
set(TARNA_DOMAIN_SUFFIX ".tarna.example" CACHE STRING "The maker's domain suffix")
set(TARNA_INTERNAL_NETWORK_SUFFIXES ".office.tarna.example;.build.tarna.example;.lab.tarna.example"
    CACHE STRING "Domain suffixes of the maker's internal networks")
# The download service of the maker's staging network, asked by an installer
# given --internal-package-server without a value. Ends with "/".
set(TARNA_STAGING_DOWNLOAD_SERVICE_URL "https://download.staging.tarna.example/" CACHE STRING
    "Base address of the staging download service")
list(LENGTH TARNA_INTERNAL_NETWORK_SUFFIXES internal_suffix_count)
if(NOT internal_suffix_count EQUAL 3)
  message(FATAL_ERROR "TARNA_INTERNAL_NETWORK_SUFFIXES must name three domain suffixes")
endif()
# The settings that the bootstrap's own build takes over from this one.
set(TARNA_LEGACY_SETTINGS TARNA_BRANDING_FILE TARNA_LEGACY_DOWNLOAD_HOST TARNA_DOMAIN_SUFFIX
    TARNA_INTERNAL_NETWORK_SUFFIXES)

# Usage statistics. The collector that the front end posts its events to,
# over HTTPS on port 443 at /v1/binary.
set(TARNA_STATS_COLLECTOR_HOST "stats.tarna.example" CACHE STRING "Statistics collector host")
# Every statistics post carries this one header, by which the collector tells
# the installer's posts from other traffic. Kept out of the logs.
set(TARNA_STATS_REQUEST_HEADER_NAME "X-Tarna-Installer" CACHE STRING
    "Name of the header of statistics posts")
set(TARNA_STATS_REQUEST_HEADER_VALUE "desktop-installer" CACHE STRING
    "Value of the header of statistics posts")
# The password and the 20-character salt from which the key of signed
# statistics messages is derived (PBKDF2). The messages that are sent today
# go out unsigned; the password is empty unless a collector asks for one.
# Kept out of the logs.
set(TARNA_STATS_SIGNING_PASSWORD "" CACHE STRING "Password of signed statistics messages")
set(TARNA_STATS_SIGNING_SALT "TarnaInstallerStats1" CACHE STRING
    "Salt of signed statistics messages, 20 characters")
string(LENGTH "${TARNA_STATS_SIGNING_SALT}" stats_salt_length)
if(NOT stats_salt_length EQUAL 20)
  message(FATAL_ERROR "TARNA_STATS_SIGNING_SALT must have 20 characters")
endif()

if(TARNA_SETTINGS_ONLY)
  return()
endif()

set(TARNA_INTERNAL_NETWORK_SUFFIXES_INITIALIZER "")
foreach(suffix IN LISTS TARNA_INTERNAL_NETWORK_SUFFIXES)
  string(APPEND TARNA_INTERNAL_NETWORK_SUFFIXES_INITIALIZER "L\"${suffix}\", ")
endforeach()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated/desktop/common/branding")
configure_file("${CMAKE_SOURCE_DIR}/desktop/common/branding/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/desktop/common/branding/build_settings.h" @ONLY)

# The files that resource scripts embed, by absolute path.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/resource_paths.h" CONTENT
"#define TARNA_BRANDING_FILE \"${TARNA_BRANDING_FILE}\"
#define TARNA_LANGUAGES_FILE \"${TARNA_LANGUAGES_FILE}\"
#define TARNA_SETUPCORE_DLL \"${CMAKE_BINARY_DIR}/bin/setupcore.dll\"
")
