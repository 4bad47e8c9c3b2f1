#!/usr/bin/env bash
# A build without the desktop host (-DQEL_DESKTOP=OFF) configures where SDL2, X11 and Wayland
# have no development files (their pkg-config files hidden, CMake's finders of them off), its
# tests included; it builds no host and installs none. Where they are missing and the option
# is on, as by default, the configuration stops with a message that names the option.
# Configures only, into scratch folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every pkg-config file of the system but the desktop's: SDL2, the X and Wayland clients and
# what stands on them.
hidden='^(sdl2|x11|x11-xcb|xtst|xext|xi|xfixes|xrandr|xrender|xcursor|xinerama|xscrnsaver|xkbcommon.*|xcb.*|wayland-.*|egl|gl|glesv2|gbm|libdecor.*)[.]pc$'
mkdir "$scratch/pkgconfig"
IFS=: read -r -a pc_path <<<"$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_path[@]}"; do
  [[ -d $dir ]] || continue
  for pc in "$dir"/*.pc; do
    [[ -e $pc ]] || continue
    name=$(basename "$pc")
    [[ $name =~ $hidden || -e $scratch/pkgconfig/$name ]] || ln -s "$pc" "$scratch/pkgconfig/$name"
  done
done
export PKG_CONFIG_LIBDIR=$scratch/pkgconfig
unset PKG_CONFIG_PATH
for module in sdl2 x11 xtst wayland-client; do
  ! pkg-config --exists "$module" || fail "pkg-config still finds $module"
done

configure() {
  local build=$1
  shift
  cmake -S "$root" -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Debug -DQEL_EXAMPLES=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_Wayland=ON \
    -DCMAKE_IGNORE_PATH="/usr/include/SDL2;/usr/include/X11;/usr/include/wayland-client.h" "$@" 2>&1
}

# Without the desktop host: the libraries and the tests configure; no host, no desktop tests.
build=$scratch/libraries
if said=$(configure "$build" -DQEL_DESKTOP=OFF -DQEL_TESTS=ON -DQEL_TEST_EXPORTS=ON); then
  targets=$(cat "$build/CMakeFiles/TargetDirectories.txt")
  for target in qelplatform qelcore qelnumerics qelcontrols qelmolecules test_qelnumerics_matrix_files \
                test_platform_controls_clicks_keys; do
    grep -q "/${target}[.]dir$" <<<"$targets" || fail "the build without the desktop host has no target $target"
  done
  ! grep -q -E '/(qelhost|desktop_program|test_[a-z]+_(.*_)?desktop_.*)[.]dir$' <<<"$targets" ||
    fail "the build without the desktop host makes: $(grep -E 'qelhost|desktop_' <<<"$targets" | tr '\n' ' ')"
  ! grep -q qelhost "$build/cmake_install.cmake" || fail "the build without the desktop host installs it"
  [[ $said == *"test programs of the desktop host are not built without QEL_DESKTOP"* ]] ||
    fail "the configuration does not say that the desktop tests are left out"
else
  fail "the build without the desktop host does not configure: $said"
fi

# With the desktop host (the default) and without its development files: a message that says
# what is missing, with the Debian packages that bring it, and how to build without it.
status=0
said=$(configure "$scratch/desktop" -DQEL_TESTS=OFF) || status=$?
flat=$(tr -s ' \n' ' ' <<<"$said")
for part in "This build needs: SDL2 (libsdl2-dev), Xlib (libx11-dev), the Wayland client library (libwayland-dev)." \
            "sudo apt-get install libsdl2-dev libx11-dev libwayland-dev" "scripts/deps.sh host" "-DQEL_DESKTOP=OFF"; do
  [[ $status != 0 && $flat == *"$part"* ]] || fail "the default build without SDL2 gave status $status and: $said"
done

if ((failures > 0)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "configure_without_desktop: the libraries configure without the desktop's development files"
