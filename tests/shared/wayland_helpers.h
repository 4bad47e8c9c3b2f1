// The Wayland side of the desktop host's tests: sway on its headless backend (it will not
// run as root, so it runs as an unprivileged user in a runtime folder of its own), grim for
// the pictures of the screen, and a person who acts through the compositor's virtual
// pointer and keyboards.
#pragma once

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/picture_helpers.h"

// Leaks of the libraries below the desktop host, not of ours (libdbus's is passed over by
// tools/lsan.supp): Mesa keeps what it made at exit, and SDL 2.26 drops the keymap, state
// and compose table it had each time the compositor sends another keymap (a second keyboard
// that takes over). The objects that libwayland makes while it reads events, for the
// clipboard offers the compositor announces to every client, are left at exit too (seen
// after the clipboard tests; not attributed to one client).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglapi.so\nleak:libEGL_mesa.so\nleak:libxkbcommon.so\n"
         "leak:wl_display_read_events\n";
}

namespace wayland_helpers {

// The GL libraries, and the software driver that draws with them, stay loaded from the start
// to the end of the process. SDL unloads them with the last of its GL windows (the desktop
// host's first, a probe) and loads them again elsewhere; the leak check then can no longer
// tell whose the leftovers of the first load are (the driver's code that made them is gone,
// "<unknown module>") and misses the suppressions above.
inline void KeepGraphicsLibrariesLoaded() {
  for (const char* name : {"libEGL.so.1", "libEGL_mesa.so.0", "libglapi.so.0"}) dlopen(name, RTLD_NOW | RTLD_NODELETE);
  // The driver lies in dri/ beside the GL dispatch library.
  void* glapi = dlopen("libglapi.so.0", RTLD_NOW | RTLD_NOLOAD);
  link_map* map = nullptr;
  if (glapi && dlinfo(glapi, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    const std::string driver = std::filesystem::path(map->l_name).parent_path() / "dri" / "swrast_dri.so";
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE);
  }
  if (glapi) dlclose(glapi);
}

using picture_helpers::HeadlessPicture;

// Where the compositor puts every titled window: floating, without border, at a known place.
constexpr int WindowX = 10, WindowY = 20;
constexpr int ScreenWidth = 1024, ScreenHeight = 768;

// Waits until Condition holds, at most Seconds: a guard against a hang, which a machine busy
// at five times its cores under a sanitizer does not reach.
inline bool WaitFor(const std::function<bool()>& Condition, double Seconds = 120) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Condition();
}

// Runs Command through the shell, 120 seconds at most (a guard against a hang); its output,
// and its exit code in Code.
inline std::string Output(const std::string& Command, int* Code = nullptr) {
  std::string out;
  if (FILE* f = popen(("timeout 120 " + Command).c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    const int status = pclose(f);
    if (Code != nullptr) *Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}

// Sway on the headless backend in a runtime folder of its own; Use() points the Wayland
// clients of this process (SDL, the virtual person) at it.
class TSway {
 public:
  TSway() {
    char folder[] = "/tmp/qel-sway-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    FFolder = folder;
    std::ofstream(FFolder + "/config") << "xwayland disable\n"
                                       << "output HEADLESS-1 resolution " << ScreenWidth << "x" << ScreenHeight
                                       << " position 0 0\n"
                                       << "default_border none\ndefault_floating_border none\n"
                                       << "for_window [title=\".\"] floating enable, move absolute position " << WindowX
                                       << " " << WindowY << "\n";
    // As root, the compositor runs as the unprivileged user nobody, who owns the folder.
    const uid_t user = getuid() == 0 ? 65534 : getuid();
    const gid_t group = getuid() == 0 ? 65534 : getgid();
    if (chown(folder, user, group) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      const int log = open((FFolder + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)) _exit(126);
      // After the change of user, which clears it: the compositor ends with the test.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      clearenv();
      setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
      setenv("HOME", FFolder.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", FFolder.c_str(), 1);
      setenv("WLR_BACKENDS", "headless", 1);
      setenv("WLR_RENDERER", "pixman", 1);
      setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
      execlp("sway", "sway", "-c", (FFolder + "/config").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it listens on both its sockets (a busy machine may take a while).
    WaitFor(
        [&] {
          for (const auto& entry : std::filesystem::directory_iterator(FFolder)) {
            const std::string name = entry.path().filename();
            if (entry.is_socket() && name.starts_with("wayland-")) FSocket = name;
            if (entry.is_socket() && name.starts_with("sway-ipc.")) FIpc = entry.path();
          }
          return !FSocket.empty() && !FIpc.empty();
        },
        60);
    FStarted = !FSocket.empty() && !FIpc.empty();
  }
  ~TSway() {
    Kill(SIGTERM);
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder);
  }
  TSway(const TSway&) = delete;
  TSway& operator=(const TSway&) = delete;

  bool Started() const { return FStarted; }
  // The environment of this process's Wayland clients names this compositor. Their windows
  // are drawn through the software renderer, which is told to draw on the calling thread
  // (LP_NUM_THREADS=0): the client then starts no idle rendering threads, one per core, that
  // crowd a busy machine and that the leak check at exit must stop and scan as well.
  void Use() const {
    setenv("XDG_RUNTIME_DIR", FFolder.c_str(), 1);
    setenv("WAYLAND_DISPLAY", FSocket.c_str(), 1);
    setenv("SWAYSOCK", FIpc.c_str(), 1);
    setenv("LP_NUM_THREADS", "0", 1);
    unsetenv("DISPLAY");
  }
  // The path of the compositor's Wayland socket.
  std::string SocketPath() const { return FFolder + "/" + FSocket; }
  // The environment that points a program started through the shell at this compositor.
  std::string Environment() const {
    return "env -u DISPLAY XDG_RUNTIME_DIR=" + FFolder + " WAYLAND_DISPLAY=" + FSocket + " SWAYSOCK=" + FIpc +
           " LP_NUM_THREADS=0 ";
  }
  // Ends the compositor with Signal and waits until it is gone.
  void Kill(int Signal) {
    if (FPid <= 0) return;
    kill(FPid, Signal);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  // What the compositor said while it ran.
  std::string Log() const {
    std::ifstream f(FFolder + "/log");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Runs a command of the compositor's (swaymsg); its reply.
  std::string Command(const std::string& Text) { return Output(Environment() + "swaymsg -- '" + Text + "' 2>&1"); }
  // A window titled Title is on the screen.
  bool Shows(const std::string& Title) {
    return Output(Environment() + "swaymsg -t get_tree").find("\"name\": \"" + Title + "\"") != std::string::npos;
  }
  // The screen's pixels in the rectangle, row by row, as $00BBGGRR (empty when grim failed).
  std::vector<uint32_t> Picture(int X, int Y, int Width, int Height) {
    const std::string file = FFolder + "/picture.ppm";
    std::vector<uint32_t> out;
    const std::string area =
        std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" + std::to_string(Height);
    if (std::system((Environment() + "grim -t ppm -g '" + area + "' " + file + " 2>/dev/null").c_str()) != 0)
      return out;
    std::ifstream f(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    f >> magic >> w >> h >> depth;
    f.get();
    if (magic != "P6" || w != Width || h != Height || depth != 255) return out;
    for (int i = 0; i < w * h; ++i) {
      unsigned char rgb[3];
      if (!f.read(reinterpret_cast<char*>(rgb), 3)) return {};
      out.push_back(rgb[0] | rgb[1] << 8 | static_cast<uint32_t>(rgb[2]) << 16);
    }
    return out;
  }

 private:
  pid_t FPid = -1;
  bool FStarted = false;
  std::string FFolder, FSocket, FIpc;
};

// The number of pixels where Seen differs from Expected (all of them when Seen is short).
// A test client's event thread: reads and dispatches the events of Display until Stop, looking
// every 50 ms (a clipboard owner answers its readers from it).
inline void DispatchUntil(wl_display* Display, const std::atomic<bool>& Stop) {
  while (!Stop) {
    while (wl_display_prepare_read(Display) != 0) wl_display_dispatch_pending(Display);
    wl_display_flush(Display);
    pollfd p{wl_display_get_fd(Display), POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      wl_display_read_events(Display);
      wl_display_dispatch_pending(Display);
    } else {
      wl_display_cancel_read(Display);
    }
  }
}

// A test clipboard owner's end: the offers announced so far are taken and let go, then its
// source, data device and manager are destroyed, its proxies freed and the display closed.
inline void ReleaseClipboardOwner(wl_display* Display, wl_proxy* Source, wl_proxy* Device, wl_proxy* Manager,
                                  wl_proxy* Seat, wl_registry* Registry) {
  wl_display_roundtrip(Display);
  if (Source != nullptr) wl_proxy_marshal(Source, 1);
  if (Device != nullptr) wl_proxy_marshal(Device, 1);
  if (Manager != nullptr) wl_proxy_marshal(Manager, 2);
  for (wl_proxy* p : {Source, Device, Manager, Seat, reinterpret_cast<wl_proxy*>(Registry)})
    if (p != nullptr) wl_proxy_destroy(p);
  wl_display_roundtrip(Display);
  wl_display_disconnect(Display);
}

inline size_t Mismatches(const std::vector<uint32_t>& Seen, const std::vector<uint32_t>& Expected) {
  size_t n = 0;
  for (size_t i = 0; i < Expected.size(); ++i) n += i >= Seen.size() || Seen[i] != Expected[i];
  return n;
}

// The compositor's protocols for virtual input devices, as their XML files define them (the
// requests up to the last one used; neither has events).
inline const wl_interface* NoTypes[6] = {};
inline const wl_message PointerRequests[] = {{"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
                                             {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
                                             {"frame", "", NoTypes},       {"axis_source", "u", NoTypes},
                                             {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
                                             {"destroy", "", NoTypes}};
inline const wl_interface PointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};
inline const wl_interface* PointerMaking[] = {&wl_seat_interface, &PointerInterface};
inline const wl_message PointerManagerRequests[] = {{"create_virtual_pointer", "?on", PointerMaking},
                                                    {"destroy", "", NoTypes}};
inline const wl_interface PointerManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, PointerManagerRequests, 0, nullptr};
inline const wl_message KeyboardRequests[] = {
    {"keymap", "uhu", NoTypes}, {"key", "uuu", NoTypes}, {"modifiers", "uuuu", NoTypes}, {"destroy", "", NoTypes}};
inline const wl_interface KeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, KeyboardRequests, 0, nullptr};
inline const wl_interface* KeyboardMaking[] = {&wl_seat_interface, &KeyboardInterface};
inline const wl_message KeyboardManagerRequests[] = {{"create_virtual_keyboard", "on", KeyboardMaking}};
inline const wl_interface KeyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                                      KeyboardManagerRequests,           0, nullptr};

// The US layout a person's keyboard has, keys by their Linux codes.
inline const std::string UsKeymap =
    "xkb_keymap { xkb_keycodes { include \"evdev\" }; xkb_types { include \"complete\" };"
    " xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us\" }; };";

// A keymap of only the keysyms given (X names such as "h" or "exclam"), the first on the
// key of Linux code 1, the next on 2, and so on: what a tool that types text, or an
// on-screen keyboard, sends before its keys. Its layout has no name.
inline std::string SmallKeymap(const std::vector<std::string>& Keysyms) {
  std::string codes, symbols;
  for (size_t i = 0; i < Keysyms.size(); ++i) {
    const std::string key = "<K" + std::to_string(i + 1) + ">";
    codes += key + " = " + std::to_string(i + 9) + ";\n";
    symbols += "key " + key + " {[" + Keysyms[i] + "]};\n";
  }
  return "xkb_keymap {\nxkb_keycodes \"(unnamed)\" {\nminimum = 8;\nmaximum = " + std::to_string(Keysyms.size() + 9) +
         ";\n" + codes + "};\nxkb_types \"(unnamed)\" { include \"complete\" };\n" +
         "xkb_compatibility \"(unnamed)\" { include \"complete\" };\n" + "xkb_symbols \"(unnamed)\" {\n" + symbols +
         "};\n};\n";
}

// A client of the compositor's own with a virtual pointer (unless left out) and a virtual
// keyboard that sends Keymap first. Positions are on the screen.
class TWaylandPerson {
 public:
  // On the compositor of the socket Socket (a path), or the one the environment names.
  explicit TWaylandPerson(const std::string& Keymap = UsKeymap, bool WithPointer = true, const std::string& Socket = "")
      : FDisplay(wl_display_connect(Socket.empty() ? nullptr : Socket.c_str())) {
    if (FDisplay == nullptr) return;
    FRegistry = wl_display_get_registry(FDisplay);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
          auto* self = static_cast<TWaylandPerson*>(data);
          const auto bind = [&](const wl_interface* i) { return wl_registry_bind(r, name, i, 1); };
          if (std::strcmp(interface, "wl_seat") == 0 && self->FSeat == nullptr)
            self->FSeat = static_cast<wl_seat*>(bind(&wl_seat_interface));
          else if (std::strcmp(interface, PointerManagerInterface.name) == 0)
            self->FPointerManager = static_cast<wl_proxy*>(bind(&PointerManagerInterface));
          else if (std::strcmp(interface, KeyboardManagerInterface.name) == 0)
            self->FKeyboardManager = static_cast<wl_proxy*>(bind(&KeyboardManagerInterface));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(FRegistry, &listener, this);
    if (wl_display_roundtrip(FDisplay) < 0) return;
    if (FSeat == nullptr || FPointerManager == nullptr || FKeyboardManager == nullptr) return;
    if (WithPointer) FPointer = wl_proxy_marshal_constructor(FPointerManager, 0, &PointerInterface, FSeat, nullptr);
    FKeyboard = wl_proxy_marshal_constructor(FKeyboardManager, 0, &KeyboardInterface, FSeat, nullptr);
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, Keymap.c_str(), Keymap.size() + 1) != static_cast<ssize_t>(Keymap.size() + 1)) return;
    wl_proxy_marshal(FKeyboard, 0, 1u /* xkb v1 */, fd, static_cast<uint32_t>(Keymap.size() + 1));
    close(fd);
    FReady = wl_display_roundtrip(FDisplay) >= 0;
  }
  ~TWaylandPerson() {
    if (FKeyboard != nullptr) wl_proxy_marshal(FKeyboard, 3);  // destroy
    if (FPointer != nullptr) wl_proxy_marshal(FPointer, 8);
    for (wl_proxy* p : {FKeyboard, FPointer, FKeyboardManager, FPointerManager, reinterpret_cast<wl_proxy*>(FSeat),
                        reinterpret_cast<wl_proxy*>(FRegistry)})
      if (p != nullptr) wl_proxy_destroy(p);
    if (FDisplay != nullptr) {
      wl_display_roundtrip(FDisplay);
      wl_display_disconnect(FDisplay);
    }
  }
  TWaylandPerson(const TWaylandPerson&) = delete;
  TWaylandPerson& operator=(const TWaylandPerson&) = delete;

  bool Ready() const { return FReady; }

  void Point(int X, int Y) {
    wl_proxy_marshal(FPointer, 1, Now(), static_cast<uint32_t>(X), static_cast<uint32_t>(Y),
                     static_cast<uint32_t>(ScreenWidth), static_cast<uint32_t>(ScreenHeight));
    wl_proxy_marshal(FPointer, 4);
    wl_display_roundtrip(FDisplay);
  }
  void Click(int X, int Y, uint32_t Button = BTN_LEFT) {
    Point(X, Y);
    for (uint32_t pressed : {1u, 0u}) {
      wl_proxy_marshal(FPointer, 2, Now(), Button, pressed);
      wl_proxy_marshal(FPointer, 4);
    }
    wl_display_roundtrip(FDisplay);
  }
  // Presses (or releases) Button where the pointer is, and leaves it so.
  void Button(uint32_t Button, bool Pressed) {
    wl_proxy_marshal(FPointer, 2, Now(), Button, Pressed ? 1u : 0u);
    wl_proxy_marshal(FPointer, 4);
    wl_display_roundtrip(FDisplay);
  }
  // Turns the wheel by Steps notches where the pointer is, towards the person when positive.
  void Wheel(int Steps) {
    wl_proxy_marshal(FPointer, 5, 0u);  // the source: a wheel
    wl_proxy_marshal(FPointer, 7, Now(), 0u, wl_fixed_from_int(15 * Steps), Steps);
    wl_proxy_marshal(FPointer, 4);
    wl_display_roundtrip(FDisplay);
  }
  // Presses and releases the key of Linux code Code.
  void Key(uint32_t Code) {
    for (uint32_t pressed : {1u, 0u}) wl_proxy_marshal(FKeyboard, 1, Now(), Code, pressed);
    wl_display_roundtrip(FDisplay);
  }
  // Presses (or releases) the key of Linux code Code and leaves it so.
  void Hold(uint32_t Code, bool Pressed = true) {
    wl_proxy_marshal(FKeyboard, 1, Now(), Code, Pressed ? 1u : 0u);
    wl_display_roundtrip(FDisplay);
  }
  // The keys of codes Codes one after the other, without waiting between them.
  void Keys(const std::vector<uint32_t>& Codes) {
    for (uint32_t code : Codes)
      for (uint32_t pressed : {1u, 0u}) wl_proxy_marshal(FKeyboard, 1, Now(), code, pressed);
    wl_display_roundtrip(FDisplay);
  }

 private:
  static uint32_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
  }

  wl_display* FDisplay;
  wl_registry* FRegistry = nullptr;
  wl_seat* FSeat = nullptr;
  wl_proxy* FPointerManager = nullptr;
  wl_proxy* FKeyboardManager = nullptr;
  wl_proxy* FPointer = nullptr;
  wl_proxy* FKeyboard = nullptr;
  bool FReady = false;
};

// A program started through the shell with its output in a file of its own.
class TChild {
 public:
  explicit TChild(const std::string& Command) {
    char out[] = "/tmp/qel-wayland-out-XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) return;
    FOut = out;
    const std::string command = "exec " + Command;
    FPid = fork();
    if (FPid == 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fd);
  }
  ~TChild() {
    if (FPid > 0 && !Ended()) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &FStatus, 0);
    }
    if (!FOut.empty()) std::remove(FOut.c_str());
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // It has ended (its status is then ExitStatus()).
  bool Ended() {
    if (FPid > 0 && waitpid(FPid, &FStatus, WNOHANG) == FPid) FPid = -1;
    return FPid <= 0;
  }
  int ExitStatus() const { return FStatus; }
  // What it printed so far.
  std::string Said() const {
    std::ifstream f(FOut);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  pid_t FPid = -1;
  int FStatus = -1;
  std::string FOut;
};

// How a child's status of waitpid reads: its exit code, or the signal that ended it.
inline std::string StatusText(int Status) {
  if (WIFEXITED(Status)) return "exit code " + std::to_string(WEXITSTATUS(Status));
  if (WIFSIGNALED(Status)) return "ended by signal " + std::to_string(WTERMSIG(Status));
  return "status " + std::to_string(Status);
}

// A loop that keeps each core busy, as other work on the machine does, for the object's life:
// processes of their own, ended by their ids (and with this process, should it end first).
class TBusyLoops {
 public:
  TBusyLoops() {
    for (unsigned n = std::max(1u, std::thread::hardware_concurrency()); n > 0; --n) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) FPids.push_back(pid);
    }
  }
  ~TBusyLoops() {
    for (const pid_t pid : FPids) kill(pid, SIGKILL);
    for (const pid_t pid : FPids) waitpid(pid, nullptr, 0);
  }
  TBusyLoops(const TBusyLoops&) = delete;
  TBusyLoops& operator=(const TBusyLoops&) = delete;

 private:
  std::vector<pid_t> FPids;
};

// The processor time this process has used, in seconds.
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace wayland_helpers
