# What the build needs from the system, looked for before anything is built: the libraries'
# development files, the desktop host's (QEL_DESKTOP) and the tests' (QEL_TESTS). Whatever is
# missing is named together with the Debian package that brings it, all of it at once, and the
# configuration stops there rather than a compiler half-way through the build.
# scripts/deps.sh installs the same packages by mode; scripts/header_packages.py checks that
# each mode installs the package of every system header its sources include.

set(_qel_missing)
set(_qel_missing_packages)
# qel_require(<found> <what> <Debian package>): <what> is missing unless <found> is true.
macro(qel_require found what package)
  if(NOT ${found})
    list(APPEND _qel_missing "${what} (${package})")
    list(APPEND _qel_missing_packages ${package})
  endif()
endmacro()

find_package(Threads REQUIRED)
find_package(PkgConfig)
qel_require(PKG_CONFIG_FOUND "pkg-config" pkg-config)
# The platform: fonts through FreeType and fontconfig, PNG and JPEG images, and the
# characters a person sees (Unicode's grapheme clusters) from libunistring.
if(PKG_CONFIG_FOUND)
  pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)
  qel_require(FREETYPE_FOUND "FreeType" libfreetype-dev)
  pkg_check_modules(FONTCONFIG IMPORTED_TARGET fontconfig)
  qel_require(FONTCONFIG_FOUND "fontconfig" libfontconfig-dev)
endif()
find_package(PNG)
qel_require(PNG_FOUND "libpng" libpng-dev)
find_package(JPEG)
qel_require(JPEG_FOUND "libjpeg" libjpeg62-turbo-dev)
find_library(UNISTRING_LIBRARY unistring)
find_path(UNISTRING_INCLUDE_DIR unigbrk.h)
set(_qel_unistring_found FALSE)
if(UNISTRING_LIBRARY AND UNISTRING_INCLUDE_DIR)
  set(_qel_unistring_found TRUE)
endif()
qel_require(_qel_unistring_found "libunistring" libunistring-dev)

if(QEL_DESKTOP AND PKG_CONFIG_FOUND)
  # The desktop host shows forms in windows through SDL2 ...
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
  qel_require(SDL2_FOUND "SDL2" libsdl2-dev)
  # ... and asks Xlib for what SDL leaves out (dialog windows, a connection that is lost) ...
  pkg_check_modules(X11 IMPORTED_TARGET x11)
  qel_require(X11_FOUND "Xlib" libx11-dev)
  # ... and, on Wayland, links a dialog to its opener.
  pkg_check_modules(WAYLAND IMPORTED_TARGET wayland-client)
  qel_require(WAYLAND_FOUND "the Wayland client library" libwayland-dev)
endif()

if(QEL_TESTS)
  find_package(GTest)
  qel_require(GTest_FOUND "GoogleTest" libgtest-dev)
  # Boost.Math and Boost.Multiprecision, header-only, are the tests' references.
  find_path(QEL_BOOST_INCLUDE_DIR boost/multiprecision/cpp_int.hpp)
  set(_qel_boost_found FALSE)
  if(QEL_BOOST_INCLUDE_DIR AND EXISTS ${QEL_BOOST_INCLUDE_DIR}/boost/math/special_functions/beta.hpp)
    set(_qel_boost_found TRUE)
  endif()
  qel_require(_qel_boost_found "Boost's headers" libboost-dev)
  if(QEL_DESKTOP AND PKG_CONFIG_FOUND)
    # The desktop tests drive their own X servers through the X test extension.
    pkg_check_modules(X11TEST IMPORTED_TARGET x11 xtst)
    qel_require(X11TEST_FOUND "the X test extension" libxtst-dev)
  endif()
endif()

if(_qel_missing)
  list(REMOVE_DUPLICATES _qel_missing_packages)
  string(REPLACE ";" ", " _qel_missing "${_qel_missing}")
  string(REPLACE ";" " " _qel_missing_packages "${_qel_missing_packages}")
  # The mode of scripts/deps.sh that installs all that this configuration builds.
  if(QEL_DESKTOP AND QEL_TESTS)
    set(_qel_mode desktop)
  elseif(QEL_DESKTOP)
    set(_qel_mode host)
  elseif(QEL_TESTS)
    set(_qel_mode tests)
  else()
    set(_qel_mode libs)
  endif()
  set(_qel_ways "")
  if(QEL_DESKTOP)
    string(APPEND _qel_ways " Without the desktop host, configure with -DQEL_DESKTOP=OFF.")
  endif()
  if(QEL_TESTS)
    string(APPEND _qel_ways " Without the tests, configure with -DQEL_TESTS=OFF.")
  endif()
  message(FATAL_ERROR "This build needs: ${_qel_missing}. On Debian or Ubuntu install them with\n"
                      "  sudo apt-get install ${_qel_missing_packages}\n"
                      "or everything this configuration builds with scripts/deps.sh ${_qel_mode}.${_qel_ways}")
endif()
unset(_qel_missing)
unset(_qel_missing_packages)
