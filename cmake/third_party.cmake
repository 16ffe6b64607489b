# Every third-party library the build uses, found once for the platform
# being built. The code links only the targets defined here:
#
#   third_party::brotlidec  brotli decoder (the asset table)
#   third_party::json       nlohmann-json headers
#   third_party::webkit     GTK 3, WebKitGTK and libsoup (Linux)
#   third_party::gtk        GTK 3 alone (Linux)
#   third_party::x11        Xlib (Linux, with tests or benchmarks)
# and, for programs that run on the build machine only:
#   third_party::brotlienc  brotli encoder (the asset generator)
#   third_party::png        libpng
#   third_party::crypto     OpenSSL's libcrypto
#   third_party::gtest, third_party::gtest_main   (ORVANE_TESTS)
#   third_party::benchmark  Google Benchmark (ORVANE_BENCH)
#
# Included from the top-level CMakeLists.txt before any compile option is
# set, so that code compiled here from source gets none of the project's.
include_guard(GLOBAL)

if(WIN32)
  # Debian ships no mingw-w64 libbrotli: the decoder (c/common + c/dec) is
  # compiled from Debian's brotli source package, which
  # tools/build/fetch-brotli.sh unpacks into build/brotli/src.
  set(ORVANE_BROTLI_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build/brotli/src" CACHE PATH
    "unpacked brotli source tree for the Windows build's decoder")
  find_path(ORVANE_BROTLI_INCLUDE_DIR brotli/decode.h
    PATHS "${ORVANE_BROTLI_SOURCE_DIR}/c/include" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  if(NOT ORVANE_BROTLI_INCLUDE_DIR)
    message(FATAL_ERROR
      "The Windows build compiles brotli's decoder from source, and there is none in "
      "${ORVANE_BROTLI_SOURCE_DIR}. Run tools/build/fetch-brotli.sh (it runs "
      "'apt-get source brotli' into build/brotli/) and configure again.")
  endif()
  file(GLOB _brotli_dec_sources
    "${ORVANE_BROTLI_SOURCE_DIR}/c/common/*.c" "${ORVANE_BROTLI_SOURCE_DIR}/c/dec/*.c")
  add_library(third_party_brotlidec STATIC ${_brotli_dec_sources})
  target_include_directories(third_party_brotlidec SYSTEM PUBLIC "${ORVANE_BROTLI_INCLUDE_DIR}")
  set_target_properties(third_party_brotlidec PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE OFF)
  add_library(third_party::brotlidec ALIAS third_party_brotlidec)

  # nlohmann-json is header-only, so the build machine's copy serves the
  # cross build too. Its folder is all of /usr/include, where the build
  # machine's C library headers would shadow mingw-w64's, so the target
  # points at a folder that holds the json headers alone.
  find_path(ORVANE_JSON_INCLUDE_DIR nlohmann/json.hpp
    PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  if(NOT ORVANE_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "The Windows build takes nlohmann-json from the build machine: install nlohmann-json3-dev")
  endif()
  set(_json_include_dir "${CMAKE_BINARY_DIR}/host-headers/include")
  file(MAKE_DIRECTORY "${_json_include_dir}")
  file(CREATE_LINK "${ORVANE_JSON_INCLUDE_DIR}/nlohmann" "${_json_include_dir}/nlohmann" SYMBOLIC)
  add_library(third_party::json INTERFACE IMPORTED)
  set_target_properties(third_party::json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_json_include_dir}")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVANE_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  add_library(third_party::brotlidec ALIAS PkgConfig::ORVANE_BROTLIDEC)

  find_package(nlohmann_json 3 REQUIRED)
  add_library(third_party::json ALIAS nlohmann_json::nlohmann_json)

  pkg_check_modules(ORVANE_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)
  add_library(third_party::webkit ALIAS PkgConfig::ORVANE_WEBKIT)
  pkg_check_modules(ORVANE_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  add_library(third_party::gtk ALIAS PkgConfig::ORVANE_GTK)
  if(ORVANE_TESTS OR ORVANE_BENCH)
    pkg_check_modules(ORVANE_X11 REQUIRED IMPORTED_TARGET x11)
    add_library(third_party::x11 ALIAS PkgConfig::ORVANE_X11)
  endif()
endif()

# The generators run on the build machine; a cross build imports them.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVANE_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
  add_library(third_party::brotlienc ALIAS PkgConfig::ORVANE_BROTLIENC)
  find_package(PNG REQUIRED)
  add_library(third_party::png ALIAS PNG::PNG)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_library(third_party::crypto ALIAS OpenSSL::Crypto)

  if(ORVANE_TESTS)
    find_package(GTest REQUIRED)
    add_library(third_party::gtest ALIAS GTest::gtest)
    add_library(third_party::gtest_main ALIAS GTest::gtest_main)
  endif()
  if(ORVANE_BENCH)
    find_package(benchmark REQUIRED)
    add_library(third_party::benchmark ALIAS benchmark::benchmark)
  endif()
endif()
