// For programs that start the desktop host: SDL's start-up asks the session bus for
// settings, and the bus library keeps a buffer of that to the end of the process; on
// Wayland, the OpenGL libraries that draw the windows keep their tables and display to the
// end too. None of it is ours to free. Include in exactly one source of the program.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libglapi.so\nleak:libEGL_mesa.so\n";
}
