# Third-party code that the Windows cross build compiles itself, run at the
# end of project(). Debian ships no mingw-w64 libbrotli, so the decoder
# (c/common + c/dec) is built from Debian's brotli source package, which
# tools/build/fetch-brotli.sh unpacks into build/brotli/src.
set(ORVANE_BROTLI_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build/brotli/src" CACHE PATH
  "unpacked brotli source tree for the Windows build's decoder")

if(NOT EXISTS "${ORVANE_BROTLI_SOURCE_DIR}/c/include/brotli/decode.h")
  message(FATAL_ERROR
    "The Windows build compiles brotli's decoder from source, and there is none in "
    "${ORVANE_BROTLI_SOURCE_DIR}. Run tools/build/fetch-brotli.sh (it runs "
    "'apt-get source brotli' into build/brotli/) and configure again.")
endif()

file(GLOB ORVANE_BROTLI_DEC_SOURCES
  "${ORVANE_BROTLI_SOURCE_DIR}/c/common/*.c" "${ORVANE_BROTLI_SOURCE_DIR}/c/dec/*.c")
add_library(orvane_brotlidec STATIC ${ORVANE_BROTLI_DEC_SOURCES})
target_include_directories(orvane_brotlidec SYSTEM PUBLIC "${ORVANE_BROTLI_SOURCE_DIR}/c/include")
set_target_properties(orvane_brotlidec PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE OFF)

# The asset table asks pkg-config for libbrotlidec. Answer it from here only,
# never from the build machine's own .pc files: a description of the decoder
# above, and the imported target that pkg_check_modules would otherwise make,
# pointing at the library built here.
file(STRINGS "${ORVANE_BROTLI_SOURCE_DIR}/c/common/version.h" _brotli_version_line
  REGEX "#define BROTLI_VERSION 0x")
string(REGEX REPLACE ".*0x([0-9A-Fa-f]+).*" "\\1" _brotli_hex "${_brotli_version_line}")
math(EXPR _brotli_version "0x${_brotli_hex}")
math(EXPR _brotli_major "${_brotli_version} >> 24")
math(EXPR _brotli_minor "(${_brotli_version} >> 12) & 4095")
math(EXPR _brotli_patch "${_brotli_version} & 4095")
set(_pc_dir "${CMAKE_BINARY_DIR}/pkgconfig")
file(WRITE "${_pc_dir}/libbrotlidec.pc"
  "Name: libbrotlidec\n"
  "Description: brotli decoder, compiled by this build for Windows\n"
  "Version: ${_brotli_major}.${_brotli_minor}.${_brotli_patch}\n"
  "Cflags:\n"
  "Libs:\n")
set(ENV{PKG_CONFIG_LIBDIR} "${_pc_dir}")
set(ENV{PKG_CONFIG_PATH} "")
add_library(PkgConfig::BROTLIDEC INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BROTLIDEC INTERFACE orvane_brotlidec)

# nlohmann-json is header-only, so the build machine's copy serves the cross
# build too. Its own package file would put all of /usr/include on the
# include path, where the build machine's C library headers would shadow
# mingw-w64's; the package file below exposes the json headers alone.
set(_json_config_dir "${CMAKE_BINARY_DIR}/host-headers/cmake")
set(_json_include_dir "${CMAKE_BINARY_DIR}/host-headers/include")
if(EXISTS /usr/include/nlohmann/json.hpp AND EXISTS /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
  file(MAKE_DIRECTORY "${_json_include_dir}" "${_json_config_dir}")
  file(CREATE_LINK /usr/include/nlohmann "${_json_include_dir}/nlohmann" SYMBOLIC)
  file(COPY_FILE /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake
    "${_json_config_dir}/nlohmann_jsonConfigVersion.cmake")
  file(WRITE "${_json_config_dir}/nlohmann_jsonConfig.cmake"
    "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
    "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
    "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${_json_include_dir}\")\n"
    "endif()\n")
  set(nlohmann_json_DIR "${_json_config_dir}" CACHE PATH "nlohmann-json package for the cross build" FORCE)
endif()
