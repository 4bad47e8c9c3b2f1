# Installation: versioned shared libraries, the public headers, an exported CMake package
# (find_package(qel)) and one pkg-config file per library. The libraries' versions and the
# list of public headers are the build's in any case; the install rules, the package and the
# pkg-config files only with QEL_INSTALL (by default where the library is the top-level project).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QEL_LIBRARIES qelplatform qelcore qelnumerics qelcontrols qelmolecules)

# The headers a user includes: the root headers of each library, and every header of
# the tree that one of them includes, directly or through another. A header no public
# header reaches (a module's private helpers, the rasterizer's internals) stays out.
function(qel_public_headers out)
  set(pending)
  foreach(folder platform qelcore qelnumerics qelcontrols qelmolecules)
    file(GLOB roots RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND pending ${roots})
  endforeach()
  set(seen)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](platform|qel[a-z]+)/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

foreach(lib ${QEL_LIBRARIES})
  set_target_properties(${lib} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${lib}
    # Libraries find each other beside themselves, in the build tree as where installed (a
    # build tree's path would be padded to the installed one's length with empty entries,
    # which the loader reads as the current folder).
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
endforeach()
# The platform links no library of ours and opens the desktop host by its full path.
set_target_properties(qelplatform PROPERTIES INSTALL_RPATH "")
# The desktop host goes beside libqelplatform, which opens it by its versioned name when a
# form first shows on a screen; no program links it, so it needs no name without a version.
if(TARGET qelhost)
  set_target_properties(qelhost PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                           INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
endif()

qel_public_headers(QEL_PUBLIC_HEADERS)
# The version header, which the configuration writes into the build tree (CMakeLists.txt), too.
list(APPEND QEL_PUBLIC_HEADERS qelcore/qel_version.h)
if(NOT QEL_INSTALL)
  return()
endif()

install(TARGETS ${QEL_LIBRARIES} EXPORT qelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET qelhost)
  install(TARGETS qelhost LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
endif()

foreach(header ${QEL_PUBLIC_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  set(file ${PROJECT_SOURCE_DIR}/${header})
  if(NOT EXISTS ${file})
    set(file ${PROJECT_BINARY_DIR}/include/${header})
  endif()
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir})
endforeach()

set(QEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qel)
install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${QEL_CMAKE_DIR})
string(REPLACE ";" ", " QEL_COMPONENT_LIST "${QEL_LIBRARIES}")
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/qelConfig.cmake INSTALL_DESTINATION ${QEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qelConfig.cmake ${PROJECT_BINARY_DIR}/qelConfigVersion.cmake
        DESTINATION ${QEL_CMAKE_DIR})

# pkg-config: each library requires the ones its users link against. What only the library
# itself links (the platform's text, image and Unicode libraries) a shared link does not need:
# it goes to Libs.private as plain -l flags, not to Requires.private, which pkg-config would
# resolve for --cflags too, so that a program builds with the project's .pc files alone. The
# desktop host's libraries are not there at all: nothing links the host. The prefix is found
# from the file's own place, so that an installed tree can be moved.
file(RELATIVE_PATH QEL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QEL_PC_TO_PREFIX "${QEL_PC_TO_PREFIX}")
# A library found as a file (/usr/lib/.../libpng16.so) or a name (freetype) as a -l flag.
function(qel_link_flags out)
  set(flags)
  foreach(library ${ARGN})
    if(library MATCHES "^-")
      list(APPEND flags ${library})
    elseif(library MATCHES "/")
      get_filename_component(name ${library} NAME_WE)
      string(REGEX REPLACE "^lib" "" name ${name})
      list(APPEND flags -l${name})
    else()
      list(APPEND flags -l${library})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES flags)
  string(REPLACE ";" " " flags "${flags}")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
qel_link_flags(QEL_PC_qelplatform_PRIVATE_LIBS ${FREETYPE_LIBRARIES} ${FONTCONFIG_LIBRARIES} ${PNG_LIBRARIES}
               ${JPEG_LIBRARIES} ${UNISTRING_LIBRARY} ${CMAKE_DL_LIBS})
set(QEL_PC_qelplatform_REQUIRES "")
set(QEL_PC_qelcore_REQUIRES "qelplatform")
set(QEL_PC_qelnumerics_REQUIRES "qelcore")
set(QEL_PC_qelcontrols_REQUIRES "qelcore qelnumerics")
set(QEL_PC_qelmolecules_REQUIRES "qelcore qelnumerics")
foreach(lib ${QEL_LIBRARIES})
  set(QEL_PC_NAME ${lib})
  set(QEL_PC_REQUIRES ${QEL_PC_${lib}_REQUIRES})
  string(STRIP "-pthread ${QEL_PC_${lib}_PRIVATE_LIBS}" QEL_PC_LIBS_PRIVATE)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qel.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
