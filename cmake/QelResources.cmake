# The bitmap resources and the dot font of qelcontrols.
#
# tools/resgen/qelresgen.cpp draws them; its output is checked in under
# qelcontrols/internal/resources/. At build time every file there becomes a byte array in
# <build>/generated/qelcontrols_resources.cpp (written by QelEmbedResources.cmake), which
# registers it under module "qelcontrols" and its file name without extension in upper
# case (segvert.bmp -> SEGVERT), so the controls load it by name. After changing the
# generator, `cmake --build <build> --target qelcontrols_resources_regenerate` rewrites the
# checked-in files; a test checks that they are what the generator writes.

set(QEL_RESOURCE_DIR ${PROJECT_SOURCE_DIR}/qelcontrols/internal/resources)
file(GLOB qel_resource_files CONFIGURE_DEPENDS ${QEL_RESOURCE_DIR}/*.bmp ${QEL_RESOURCE_DIR}/*.bin)
set(qel_resource_source ${PROJECT_BINARY_DIR}/generated/qelcontrols_resources.cpp)
add_custom_command(
  OUTPUT ${qel_resource_source}
  COMMAND ${CMAKE_COMMAND} -DMODULE=qelcontrols -DINPUT_DIR=${QEL_RESOURCE_DIR} -DOUTPUT=${qel_resource_source}
          -P ${PROJECT_SOURCE_DIR}/cmake/QelEmbedResources.cmake
  DEPENDS ${qel_resource_files} ${PROJECT_SOURCE_DIR}/cmake/QelEmbedResources.cmake
  COMMENT "Embedding the qelcontrols resources"
  VERBATIM)
target_sources(qelcontrols PRIVATE ${qel_resource_source})

add_executable(qelresgen ${PROJECT_SOURCE_DIR}/tools/resgen/qelresgen.cpp)
# A project that takes the library in as a subproject builds the generator only when asked.
if(NOT PROJECT_IS_TOP_LEVEL)
  set_target_properties(qelresgen PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
add_custom_target(qelcontrols_resources_regenerate
  COMMAND qelresgen ${QEL_RESOURCE_DIR}
  COMMENT "Writing the qelcontrols resources into ${QEL_RESOURCE_DIR}"
  VERBATIM)

# The resource test runs the generator into a scratch folder and compares with the
# checked-in files; its target is made further down, so it is wired up at the end.
function(qel_wire_resource_test)
  if(TARGET test_qelcontrols_resources)
    add_dependencies(test_qelcontrols_resources qelresgen)
    target_compile_definitions(test_qelcontrols_resources PRIVATE QEL_RESGEN="$<TARGET_FILE:qelresgen>"
                                                                  QEL_RESOURCE_DIR="${QEL_RESOURCE_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL qel_wire_resource_test)
