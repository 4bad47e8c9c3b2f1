# Writes OUTPUT, a C++ source that holds every .bmp and .bin file of INPUT_DIR as a byte
# array and registers it as resource MODULE/NAME (NAME: the file name without extension,
# upper case). Run with cmake -P; see QelResources.cmake.

file(GLOB files ${INPUT_DIR}/*.bmp ${INPUT_DIR}/*.bin)
list(SORT files)
set(text "// Written by cmake/QelEmbedResources.cmake from ${INPUT_DIR}; do not edit.\n")
string(APPEND text "#include <cstdint>\n\n#include \"platform/plat_controls/resources.h\"\n\nnamespace {\n")
set(index 0)
# 16 bytes a line (the regular expressions of CMake have no counted repetition).
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
foreach(file ${files})
  get_filename_component(stem ${file} NAME_WE)
  string(TOUPPER ${stem} name)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND text "\n// ${stem}\nconst uint8_t Data${index}[${size}] = {\n    ${bytes}};\n")
  string(APPEND text "const plat::TResourceRegistration Reg${index}(\"${MODULE}\", \"${name}\", Data${index});\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "\n}  // namespace\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
