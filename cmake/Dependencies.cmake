# Every library the build uses; scripts/install-deps.sh installs their packages.
find_package(PkgConfig REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
add_library(POS::hpdf UNKNOWN IMPORTED)
set_target_properties(POS::hpdf PROPERTIES IMPORTED_LOCATION ${HPDF_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${HPDF_INCLUDE_DIR})

find_library(ZINT_LIBRARY NAMES zint REQUIRED)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
add_library(POS::zint INTERFACE IMPORTED)
# Only the header: the renderer is loaded at run time so that its absence is a clear error.
set_target_properties(POS::zint PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})
get_filename_component(ZINT_REALPATH ${ZINT_LIBRARY} REALPATH)

# The soname and version of the library this header belongs to (libzint.so.2.11.1.0 ->
# "libzint.so.2.11", 211): the loader asks for that library and checks its version,
# since the header's structures change between minor versions.
string(REGEX MATCH "libzint\\.so\\.([0-9]+)\\.([0-9]+)" ZINT_SONAME "${ZINT_REALPATH}")
if(ZINT_SONAME)
  math(EXPR ZINT_VERSION_MM "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
else()
  set(ZINT_SONAME "libzint.so")
  set(ZINT_VERSION_MM 0)
endif()
set_property(TARGET POS::zint PROPERTY INTERFACE_COMPILE_DEFINITIONS
             "POS_ZINT_SONAME=\"${ZINT_SONAME}\";POS_ZINT_VERSION=${ZINT_VERSION_MM}")
