#!/usr/bin/env bash
# Installs the built libraries into a temporary prefix and builds and runs user projects against
# them, once through the CMake package, once through pkg-config and a plain compiler command:
#   tests/downstream           a program over the numerics and the canvas, which checks that its
#                              headers and the library it loads give the package's version; where
#                              the desktop host is not installed, showing a form raises an error
#                              that names it. A component the package lacks is named when asked for.
#   tests/downstream/numerics  a program that uses only qelcore, qelnumerics and qelmolecules,
#                              built where the desktop's packages (SDL2, X11, Wayland) are hidden
#                              from CMake and pkg-config sees the project's own .pc files alone:
#                              it loads none of them, nor sound or codec libraries, and the
#                              package leaves nothing of another package in its scope but the
#                              threads it links
# Neither project sets a C++ standard: the exported targets carry C++20, which their headers need.
# Extra compiler flags (the sanitizers of the test build) come as arguments.
# tests/downstream also takes this clone in as a subproject, once by add_subdirectory and once by
# FetchContent, and builds the libraries it links (the numerics and below) itself, without the
# desktop host, in folders under <build folder>/downstream that a next run builds on: its program
# runs, its compile command has the project's own warnings and none of the library's options
# (warnings, -Werror, sanitizers, -ffp-contract=off, the fonts' include folders), and the
# subproject builds no tests, examples, benchmarks or fuzz harnesses, installs nothing and looks
# for neither GoogleTest nor Boost.
# Usage: scripts/downstream.sh <build folder> [compiler flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
flags="$*"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/install" >/dev/null
libdir=$prefix/install/lib

fail() {
  echo "downstream: $*" >&2
  exit 1
}

cmake -S tests/downstream -B "$prefix/cmake-build" -DCMAKE_PREFIX_PATH="$prefix/install" \
      -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$prefix/cmake-build" >/dev/null
echo "downstream (CMake package): $("$prefix/cmake-build/downstream")"

# The command that compiles the first source of a build (compile_commands.json) whose path has $2.
command_of() {
  python3 -c 'import json, sys
print(next((e["command"] for e in json.load(open(sys.argv[1])) if sys.argv[2] in e["file"]), ""))' "$1" "$2"
}
# The library's options, none of which may reach the project's program.
library_options=(-Wall -Wextra -Werror -ffp-contract -fsanitize -fvisibility freetype fontconfig)
# checks_subproject <build> <what>: the project's program is compiled with its own options alone,
# the library's sources with theirs.
checks_subproject() {
  local program library option
  program=$(command_of "$1/compile_commands.json" /tests/downstream/main.cpp)
  library=$(command_of "$1/compile_commands.json" /qelnumerics/)
  [[ $program == *-Wpedantic* ]] || fail "$2: the program is not compiled with the project's warnings: $program"
  for option in "${library_options[@]}"; do
    [[ $program != *"$option"* ]] || fail "$2: the program is compiled with the library's $option: $program"
  done
  for option in "${@:3}"; do
    [[ $library == *"$option"* ]] || fail "$2: the library is not compiled with $option: $library"
  done
}
clone=$PWD
for way in subdirectory fetch; do
  started=$(date +%s)
  dir=$build/downstream/$way
  cmake -S tests/downstream -B "$dir" -DQEL_DOWNSTREAM_WAY=$way -DQEL_SOURCE_DIR="$clone" -DQEL_DESKTOP=OFF \
        -DQEL_WERROR=ON >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target downstream >/dev/null
  checks_subproject "$dir" "$way" -ffp-contract=off -Werror
  ! grep -E -- "\"file\": \"$clone/(tests|examples|bench|fuzz)/" "$dir/compile_commands.json" |
    grep -v /tests/downstream/main.cpp || fail "$way: the subproject builds the programs above"
  ! grep -E '^(GTest_DIR|GTEST_[A-Z_]*|QEL_BOOST_INCLUDE_DIR|benchmark_DIR):' "$dir/CMakeCache.txt" ||
    fail "$way: the subproject looks for the packages above"
  cmake --install "$dir" --prefix "$prefix/$way-install" >/dev/null
  [[ -z $(find "$prefix/$way-install" -type f 2>/dev/null) ]] || fail "$way: the subproject installs files"
  said=$("$dir/downstream")
  echo "downstream (CMake $way, built in $(($(date +%s) - started)) s): $said"
done
# With the sanitizers, configured only: they reach the library's sources and not the program.
cmake -S tests/downstream -B "$build/downstream/sanitize" -DQEL_DOWNSTREAM_WAY=subdirectory -DQEL_SOURCE_DIR="$clone" \
      -DQEL_DESKTOP=OFF -DQEL_SANITIZE=ON >/dev/null
checks_subproject "$build/downstream/sanitize" "sanitize" -fsanitize=address,undefined
echo "downstream (CMake subdirectory with QEL_SANITIZE): the sanitizers reach the library's sources alone"

# shellcheck disable=SC2046,SC2086
g++ -std=c++20 $flags tests/downstream/main.cpp -o "$prefix/plain" \
    -DQEL_EXPECTED_VERSION="\"$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion qelnumerics)\"" \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs qelnumerics)
echo "downstream (pkg-config): $(LD_LIBRARY_PATH="$libdir" "$prefix/plain")"

# A component the package lacks: a required one stops the configuration with its name, an
# optional one is only reported missing.
mkdir "$prefix/components"
cat >"$prefix/components/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(components LANGUAGES CXX)
find_package(qel REQUIRED COMPONENTS qelnumerics qelmolecules OPTIONAL_COMPONENTS qelcharts)
message(STATUS "optional component found: ${qel_qelcharts_FOUND}")
find_package(qel REQUIRED COMPONENTS qelnumerics qelbogus)
EOF
status=0
said=$(cmake -S "$prefix/components" -B "$prefix/components-build" -DCMAKE_PREFIX_PATH="$prefix/install" 2>&1) ||
  status=$?
[[ $status != 0 && $said == *"optional component found: FALSE"* && $said == *'qel has no component "qelbogus"'* &&
   $said != *'"qelnumerics"'* ]] || fail "find_package with an unknown component gave status $status and: $said"
echo "downstream (unknown component): $(tr -s ' \n' ' ' <<<"$said" | grep -o 'qel has no component[^.]*[.]')"

# Without the desktop host beside the libraries, the first form to show says what is missing.
mkdir "$prefix/nohost"
cp -P "$libdir"/libqel*.so* "$prefix/nohost/"
rm "$prefix/nohost"/libqelhost.so*
status=0
said=$(DISPLAY=:99 LD_LIBRARY_PATH="$prefix/nohost" "$prefix/plain" show) || status=$?
[[ $status == 3 && $said == "Cannot load the desktop host libqelhost.so.1: "*"cannot open shared object file"* ]] ||
  fail "a form shown without the desktop host gave status $status and: $said"
echo "downstream (no desktop host): $said"

# The numerics-only project sees the package's own pkg-config files and no other: neither the
# desktop's nor those of the libraries' private dependencies (fonts and images).
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
unset PKG_CONFIG_PATH
for module in sdl2 x11 wayland-client freetype2 libpng; do
  ! pkg-config --exists "$module" || fail "pkg-config still finds $module"
done

cmake -S tests/downstream/numerics -B "$prefix/numerics-build" --no-warn-unused-cli -DCMAKE_PREFIX_PATH="$prefix/install" \
      -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON \
      -DCMAKE_IGNORE_PATH="/usr/include/SDL2;/usr/include/X11;/usr/include/wayland-client.h" \
      -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$prefix/numerics-build" >/dev/null
# Neither project sets a C++ standard: the one the package's targets carry is on the command.
grep -q -E -- '-std=(c|gnu)\+\+(2a|20)' "$prefix/numerics-build/compile_commands.json" ||
  fail "the numerics-only program is not compiled as C++20: the package's targets carry no standard"
# The threads library's imported target, which the exported targets link, and the cache
# entries of its finder's check are all that may stay.
left=$(grep -v -x -E 'Threads::Threads|FIND_PACKAGE_MESSAGE_DETAILS_Threads|CMAKE_HAVE_(LIBC_)?PTHREADS?(_CREATE)?|' \
       "$prefix/numerics-build/left-in-scope.txt" || true)
[[ -z $left ]] || fail "find_package(qel) leaves in the caller's scope: ${left//$'\n'/ }"
! grep -q -E 'SDL2|_REENTRANT|freetype|X11' "$prefix/numerics-build/compile_commands.json" ||
  fail "the numerics-only program compiles with the flags of a private dependency"
echo "downstream (numerics only, CMake package): $("$prefix/numerics-build/numerics")"

pcflags=$(pkg-config --cflags --libs qelnumerics qelmolecules) || fail "pkg-config gives no flags for the numerics"
# shellcheck disable=SC2086
g++ -std=c++20 $flags tests/downstream/numerics/app.cpp -o "$prefix/numerics-plain" $pcflags -Wl,-rpath,"$libdir"
echo "downstream (numerics only, pkg-config): $("$prefix/numerics-plain")"

# Neither program loads the desktop, its sound or its codecs (the host comes with a form).
desktop='libSDL2|libX[a-zA-Z]*[.]so|libxcb|libxkb|libwayland|libdecor|libdbus|libpulse|libasound|libpipewire|libjack'
desktop+='|libsndfile|libFLAC|libmp3lame|libmpg123|libvorbis|libogg|libopus|libsamplerate|libgcrypt|libEGL|libGL|libdrm'
for program in "$prefix/numerics-build/numerics" "$prefix/numerics-plain"; do
  loaded=$(ldd "$program")
  ! grep -E "$desktop" <<<"$loaded" || fail "$(basename "$program") loads the libraries above"
  grep -q libqelmolecules <<<"$loaded" || fail "$(basename "$program") does not load the installed libraries"
done
echo "downstream (numerics only): loads no desktop, sound or codec library"
