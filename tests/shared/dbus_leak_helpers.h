// For programs that start the desktop host: on Wayland, the OpenGL libraries that draw the
// windows keep their tables and display to the end of the process, and SDL 2.26 drops the
// keymap, state and compose table it had each time the compositor sends its keyboard another
// keymap (as it does when a second keyboard takes over while the host's clipboard keeps a
// keyboard of its own on the seat). None of it is ours to free. Include in exactly one
// source of the program. The string libdbus leaks when SDL's start-up finds no session bus
// is passed over by tools/lsan.supp, which ./test.sh gives every test (LSAN_OPTIONS), as a
// user's program gets it.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglapi.so\nleak:libEGL_mesa.so\nleak:libxkbcommon.so\n";
}
