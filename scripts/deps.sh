#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing. The modes, one or
# more (desktop when none is given):
#   libs     the libraries without the desktop host (cmake -DQEL_DESKTOP=OFF -DQEL_TESTS=OFF)
#   host     the libraries with the desktop host, over SDL2, X11 and Wayland (-DQEL_TESTS=OFF:
#            the README's install recipe and ./run.sh)
#   tests    the libraries and their tests without the desktop (-DQEL_DESKTOP=OFF)
#   desktop  everything ./test.sh builds and runs: the host, the tests and the desktop tests with
#            the X servers and compositors they start
#   bench    desktop and the benchmarks with the libraries they are compared with
#   format   clang-format alone, the same one for everyone, so that its verdict does not move
#   clang    clang's front end for scripts/clang-check.sh
#   fuzz     clang with libFuzzer for scripts/fuzz.sh
#   cross    the libraries built for ARM64 by Debian's cross compiler (scripts/cross.sh): the
#            compiler and the libraries' development files for arm64 beside the machine's own
#   emulate  cross, and the tests built for ARM64 run under qemu's user-mode emulation
# While another install holds the package manager's lock (an unattended upgrade after the
# machine starts, say), every install waits for it, saying so, for at most
# QEL_PACKAGE_LOCK_WAIT seconds (default 1800).
# Usage: scripts/deps.sh [libs | host | tests | desktop | bench | format | clang | fuzz | cross | emulate]...

# The libraries: the toolchain, FreeType and fontconfig with the fonts the platform's font
# names map to, the image files, and grapheme clusters for editing.
lib_packages=(g++ cmake make pkg-config libfreetype-dev libfontconfig-dev fontconfig libpng-dev
              libjpeg62-turbo-dev libunistring-dev fonts-dejavu-core fonts-liberation)
# The desktop host.
host_packages=(libsdl2-dev libx11-dev libwayland-dev)
# The tests: GoogleTest, Boost.Math and Boost.Multiprecision as references, fallback fonts for
# CJK and colour emoji, Unicode's own segmentation test data, and Python for the checks of the
# exported symbols.
test_packages=(libgtest-dev libgmock-dev libboost-dev fonts-noto-cjk fonts-noto-color-emoji unicode-data python3)
# The desktop tests: X servers of their own driven through the X test extension, a window
# manager, a headless compositor with software rendering and its screenshots, the clipboard.
desktop_test_packages=(libxtst-dev xvfb xclip openbox xkb-data libegl1 libgl1-mesa-dri sway grim wl-clipboard)
bench_packages=(libbenchmark-dev libeigen3-dev libgsl-dev libopenblas-dev liblapacke-dev libfftw3-dev
                librdkit-dev libopenbabel-dev)
# ARM64 by Debian's multiarch: the cross compiler, and for the libraries (cross) and their tests
# (emulate) the arm64 packages of the development files, which the package manager installs
# beside the machine's own once it knows the architecture.
cross_packages=(g++-aarch64-linux-gnu cmake ninja-build pkg-config libfreetype-dev:arm64 libfontconfig-dev:arm64
                libpng-dev:arm64 libjpeg62-turbo-dev:arm64 libunistring-dev:arm64)
emulate_packages=(qemu-user-static libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libboost-dev fonts-dejavu-core
                  fonts-liberation fonts-noto-cjk fonts-noto-color-emoji unicode-data python3)

# The package manager's locks: dpkg's front-end lock, which apt and unattended upgrades hold for
# a whole install, dpkg's own, and apt's package lists and downloads.
package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Prints the packages of the modes given, or fails on a mode it does not know.
packages_for() {
  local mode
  for mode in "$@"; do
    case $mode in
      libs) printf '%s\n' "${lib_packages[@]}" ;;
      host) printf '%s\n' "${lib_packages[@]}" "${host_packages[@]}" ;;
      tests) printf '%s\n' "${lib_packages[@]}" "${test_packages[@]}" ;;
      desktop) printf '%s\n' "${lib_packages[@]}" "${host_packages[@]}" "${test_packages[@]}" "${desktop_test_packages[@]}" ;;
      bench) packages_for desktop && printf '%s\n' "${bench_packages[@]}" ;;
      format) echo clang-format ;;
      clang) printf '%s\n' clang-14 python3 ;;
      fuzz) echo clang ;;
      cross) printf '%s\n' "${cross_packages[@]}" ;;
      emulate) printf '%s\n' "${cross_packages[@]}" "${emulate_packages[@]}" ;;
      *)
        echo "deps.sh: no mode \"$mode\"; the modes are libs, host, tests, desktop, bench, format, clang, fuzz, cross," \
          "emulate" >&2
        return 2
        ;;
    esac
  done
}

# Prints "<lock file> <process>" for a lock of the package manager that a process holds, nothing
# when none is held. Read from the kernel's table of file locks, which lists the locks of every
# process by device and inode (apt's fcntl locks as well as flock's).
# The table is read whole, front to back, and only then parsed: the kernel writes it anew for
# each read, so a reader that goes back in it (as the read builtin does after each line) gets
# lines torn by the locks taken and let go meanwhile, on a busy machine. One read gives at most
# a page of it, a consistent view; a longer table comes in several reads, each going on from the
# place the last one ended, and a lock can slip past that place while others before it are let
# go. So a table longer than the least page that shows no holder is read again, three times in
# all. A line that is not whole is skipped.
held_package_lock() {
  local lock dev ino id table line pid comm any pass
  local -a lines fields
  local -A lock_of=()
  for lock in "${package_locks[@]}"; do
    [[ -e $lock ]] || continue
    read -r dev ino < <(stat -L -c '%d %i' "$lock" 2>/dev/null) || continue
    [[ $dev =~ ^[0-9]+$ && $ino =~ ^[0-9]+$ ]] || continue
    # As the kernel writes it: the device's major and minor number in hex, then the inode.
    lock_of[$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")]=$lock
  done
  ((${#lock_of[@]} > 0)) || return 0
  # Split in memory, without file name expansion.
  local - IFS
  set -f
  for ((pass = 1; pass <= 3; pass++)); do
    table=$(</proc/locks) || return 0
    any=0
    for id in "${!lock_of[@]}"; do
      if [[ $table == *" $id "* ]]; then any=1; fi
    done
    if ((any)); then
      IFS=$'\n'
      # shellcheck disable=SC2206  # split on purpose
      lines=($table)
      IFS=$' \t'
      # "1: POSIX  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a process waiting for a lock has "->"
      # after the number, and holds nothing.
      for line in "${lines[@]}"; do
        # shellcheck disable=SC2206
        fields=($line)
        if ((${#fields[@]} < 8)) || ! [[ ${fields[0]} =~ ^[0-9]+:$ && ${fields[1]} != "->" ]]; then
          continue
        fi
        pid=${fields[4]}
        lock=${lock_of[${fields[5]}]-}
        [[ -n $lock && $pid =~ ^-?[0-9]+$ ]] || continue
        if comm=$(cat "/proc/$pid/comm" 2>/dev/null) && [[ -n $comm ]]; then
          pid+=" ($comm)"
        fi
        echo "$lock $pid"
        return 0
      done
    fi
    # Shorter than a page less its longest line: it came in one read.
    ((${#table} >= 3072)) || return 0
  done
  return 0
}

# Waits while another process holds a lock of the package manager, for at most
# QEL_PACKAGE_LOCK_WAIT seconds, and says what it waits for; fails when the time is up.
wait_for_package_locks() {
  local limit=${QEL_PACKAGE_LOCK_WAIT:-1800} start=$SECONDS next_word=0 held
  while held=$(held_package_lock) && [[ -n $held ]]; do
    if ((SECONDS - start >= limit)); then
      echo "deps.sh: gave up after $limit s waiting for the package manager's lock ${held%% *}, still held by" \
        "process ${held#* }; set QEL_PACKAGE_LOCK_WAIT to wait longer" >&2
      return 1
    fi
    if ((next_word == 0)); then
      echo "deps.sh: waiting for the package manager's lock ${held%% *}, held by process ${held#* }:" \
        "another install runs (an unattended upgrade, say); waiting at most $limit s" >&2
      next_word=60
    elif ((SECONDS - start >= next_word)); then
      echo "deps.sh: still waiting for ${held%% *} after $((SECONDS - start)) s" >&2
      next_word=$((next_word + 60))
    fi
    sleep 1
  done
}

# apt-get, once no other install holds the package manager's lock; apt-get waits for it too,
# for a lock taken in between.
apt_get() {
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  wait_for_package_locks || return 1
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="${QEL_PACKAGE_LOCK_WAIT:-1800}" "$@"
}

# Prints each foreign architecture that a package named "name:arch" is for (arm64 for the
# cross build) and that the package manager does not know yet, once.
unknown_architectures() {
  local p arch native known
  native=$(dpkg --print-architecture)
  known=$(dpkg --print-foreign-architectures)
  for p in "$@"; do
    [[ $p == *:* ]] || continue
    arch=${p#*:}
    if [[ $arch == "$native" ]] || grep -qx -- "$arch" <<<"$known"; then continue; fi
    echo "$arch"
    known+=$'\n'$arch
  done
}

main() {
  local modes=("$@") list packages missing=() p arch sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  [ ${#modes[@]} -gt 0 ] || modes=(desktop)
  list=$(packages_for "${modes[@]}") || exit 2
  mapfile -t packages < <(sort -u <<<"$list")
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    for arch in $(unknown_architectures "${missing[@]}"); do
      wait_for_package_locks
      "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
    done
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Sourced (by the scripts' tests), it only defines the above.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  main "$@"
fi
