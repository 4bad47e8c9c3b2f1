// The desktop host on a Wayland compositor without X: sway on its headless backend (it will
// not run as root, so it runs as an unprivileged user in a runtime folder of its own), grim
// for the pictures of the screen, and a person who acts through the compositor's virtual
// pointer and keyboard. The forms live on the main thread, which runs the message loop.
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

namespace {

// Where the compositor puts every window: floating, without border, at a known place.
constexpr int WindowX = 10, WindowY = 20;
// ... and every untitled one (a menu, a dropped list).
constexpr int PopupX = 400, PopupY = 300;
constexpr int ScreenWidth = 1024, ScreenHeight = 768;

// Runs Command through the shell, 20 seconds at most; its output, and its exit code in Code.
std::string Output(const std::string& Command, int* Code = nullptr) {
  std::string out;
  if (FILE* f = popen(("timeout 20 " + Command).c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    const int status = pclose(f);
    if (Code != nullptr) *Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}

// Sway on the headless backend in a runtime folder of its own, for the tests of one program;
// the environment points the program's Wayland clients (SDL, grim, swaymsg) at it.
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
                                       << "for_window [title=\".\"] floating enable, move absolute position "
                                       << WindowX << " " << WindowY << "\n"
                                       << "for_window [title=\"^$\"] move absolute position " << PopupX << " "
                                       << PopupY << "\n";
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
    // Ready once it listens on both its sockets.
    WaitUntil([&] {
      for (const auto& entry : std::filesystem::directory_iterator(FFolder)) {
        const std::string name = entry.path().filename();
        if (entry.is_socket() && name.starts_with("wayland-")) FSocket = name;
        if (entry.is_socket() && name.starts_with("sway-ipc.")) FIpc = entry.path();
      }
      return !FSocket.empty() && !FIpc.empty();
    });
    if (FSocket.empty() || FIpc.empty()) return;
    setenv("XDG_RUNTIME_DIR", FFolder.c_str(), 1);
    setenv("WAYLAND_DISPLAY", FSocket.c_str(), 1);
    setenv("SWAYSOCK", FIpc.c_str(), 1);
    unsetenv("DISPLAY");
    FStarted = true;
  }
  ~TSway() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder);
  }
  TSway(const TSway&) = delete;
  TSway& operator=(const TSway&) = delete;

  bool Started() const { return FStarted; }
  const std::string& Socket() const { return FSocket; }
  // What the compositor said while it started.
  std::string Log() const {
    std::ifstream f(FFolder + "/log");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Runs a command of the compositor's (swaymsg); its reply.
  std::string Command(const std::string& Text) { return Output("swaymsg -- '" + Text + "' 2>&1"); }
  // A window titled Title is on the screen.
  bool Shows(const std::string& Title) {
    return Output("swaymsg -t get_tree").find("\"name\": \"" + Title + "\"") != std::string::npos;
  }
  // The screen's pixels in the rectangle, row by row, as $00BBGGRR (empty when grim failed).
  std::vector<uint32_t> Picture(int X, int Y, int Width, int Height) {
    const std::string file = FFolder + "/picture.ppm";
    std::vector<uint32_t> out;
    const std::string area = std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" +
                             std::to_string(Height);
    if (std::system(("grim -t ppm -g '" + area + "' " + file + " 2>/dev/null").c_str()) != 0) return out;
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

TSway& Compositor() {
  static TSway sway;
  return sway;
}

// The compositor's protocols for virtual input devices, as their XML files define them (the
// requests up to the last one used; neither has events).
const wl_interface* NoTypes[6] = {};
const wl_message PointerRequests[] = {
    {"motion", "uff", NoTypes},      {"motion_absolute", "uuuuu", NoTypes}, {"button", "uuu", NoTypes},
    {"axis", "uuf", NoTypes},        {"frame", "", NoTypes},                {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes},    {"axis_discrete", "uufi", NoTypes},    {"destroy", "", NoTypes}};
const wl_interface PointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};
const wl_interface* PointerMaking[] = {&wl_seat_interface, &PointerInterface};
const wl_message PointerManagerRequests[] = {{"create_virtual_pointer", "?on", PointerMaking}, {"destroy", "", NoTypes}};
const wl_interface PointerManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, PointerManagerRequests,
                                              0, nullptr};
const wl_message KeyboardRequests[] = {
    {"keymap", "uhu", NoTypes}, {"key", "uuu", NoTypes}, {"modifiers", "uuuu", NoTypes}, {"destroy", "", NoTypes}};
const wl_interface KeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, KeyboardRequests, 0, nullptr};
const wl_interface* KeyboardMaking[] = {&wl_seat_interface, &KeyboardInterface};
const wl_message KeyboardManagerRequests[] = {{"create_virtual_keyboard", "on", KeyboardMaking}};
const wl_interface KeyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, KeyboardManagerRequests,
                                               0, nullptr};

// The person at the compositor: a client of its own with a virtual pointer and a virtual
// keyboard (a US layout, keys by their Linux codes). Positions are on the screen.
class TWaylandPerson {
 public:
  TWaylandPerson() : FDisplay(wl_display_connect(nullptr)) {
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
    wl_display_roundtrip(FDisplay);
    if (FSeat == nullptr || FPointerManager == nullptr || FKeyboardManager == nullptr) return;
    FPointer = wl_proxy_marshal_constructor(FPointerManager, 0, &PointerInterface, FSeat, nullptr);
    FKeyboard = wl_proxy_marshal_constructor(FKeyboardManager, 0, &KeyboardInterface, FSeat, nullptr);
    const std::string keymap =
        "xkb_keymap { xkb_keycodes { include \"evdev\" }; xkb_types { include \"complete\" };"
        " xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us\" }; };";
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, keymap.c_str(), keymap.size() + 1) != static_cast<ssize_t>(keymap.size() + 1)) return;
    wl_proxy_marshal(FKeyboard, 0, 1u /* xkb v1 */, fd, static_cast<uint32_t>(keymap.size() + 1));
    close(fd);
    FReady = wl_display_roundtrip(FDisplay) >= 0;
  }
  ~TWaylandPerson() {
    for (wl_proxy* p : {FKeyboard, FPointer, FKeyboardManager, FPointerManager, reinterpret_cast<wl_proxy*>(FSeat),
                        reinterpret_cast<wl_proxy*>(FRegistry)})
      if (p != nullptr) wl_proxy_destroy(p);
    if (FDisplay != nullptr) wl_display_disconnect(FDisplay);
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
  void Key(uint32_t Code) {
    for (uint32_t pressed : {1u, 0u}) wl_proxy_marshal(FKeyboard, 1, Now(), Code, pressed);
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

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The form of the test: an edit, a button that counts, one that opens a modal form, and a
// popup menu.
struct TTestForm {
  explicit TTestForm(TForm* Form) : F(Form) {
    F->SetCaption("Wayland test");
    F->SetBounds(30, 40, 240, 120);
    Edit = new TEdit(F);
    Edit->SetParent(F);
    Edit->SetBounds(10, 10, 120, 21);
    Button = new TSpeedButton(F);
    Button->SetParent(F);
    Button->SetBounds(10, 50, 75, 25);
    Button->SetCaption("Count");
    Modal = new TSpeedButton(F);
    Modal->SetParent(F);
    Modal->SetBounds(100, 50, 75, 25);
    Modal->SetCaption("Modal");
    Menu = new TPopupMenu(F);
    for (const char* s : {"First", "Second"}) {
      auto* item = new TMenuItem(F);
      item->SetCaption(s);
      Menu->Items()->Add(item);
    }
    F->SetPopupMenu(Menu);
  }
  TForm* F;
  TEdit* Edit;
  TSpeedButton* Button;
  TSpeedButton* Modal;
  TPopupMenu* Menu;
};

// The form shows with the headless picture, waits without using the processor, takes a
// click and keys, opens its popup menu and a modal form, and closes when the compositor
// asks it to.
TEST(DesktopWayland, PersonUsesAForm) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  const std::vector<uint32_t> expected = HeadlessPicture([](TForm* twin) { TTestForm t(twin); });

  Application()->Initialize();
  TForm* main = nullptr;
  Application()->CreateForm(main);
  TTestForm t(main);
  int clicks = 0;
  t.Button->OnClick = [&](TObject*) { ++clicks; };
  TModalResult modal = mrNone;
  TForm dialog;
  dialog.SetCaption("Modal form");
  dialog.SetBounds(400, 300, 200, 100);
  auto* ok = new TSpeedButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetBounds(60, 40, 75, 25);
  ok->SetCaption("OK");
  ok->OnClick = [&](TObject*) { dialog.SetModalResult(mrOk); };
  t.Modal->OnClick = [&](TObject*) { modal = dialog.ShowModal(); };
  std::vector<std::string> picked;
  t.Menu->Items()->Items(0)->OnClick = [&](TObject*) { picked.push_back("First"); };
  t.Menu->Items()->Items(1)->OnClick = [&](TObject*) { picked.push_back("Second"); };

  // Whatever goes wrong, nothing is left open that keeps Run going once the person gives up.
  std::atomic<bool> givenUp = false;
  const HWND watch = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER || !givenUp) return;
    if (dialog.Visible()) dialog.SetModalResult(mrCancel);
    else main->Close();
  });
  SetTimer(watch, 1, 200);
  size_t mismatches = expected.size();
  double idleShare = 1;
  std::vector<std::string> failures;
  std::thread person([&] {
    TWaylandPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const auto closeForm = [&] {
      Compositor().Command("[title=\"Wayland test\"] kill");
      if (!WaitUntil([&] { return !Compositor().Shows("Wayland test"); }, 10)) {
        fail("the window did not close");
        givenUp = true;
      }
    };
    if (!p.Ready()) {
      fail("no virtual pointer and keyboard on the compositor");
      return closeForm();
    }
    // The pointer, which the compositor draws into the screen's pictures, rests elsewhere.
    p.Point(ScreenWidth - 1, ScreenHeight - 1);
    WaitUntil([&] {
      const std::vector<uint32_t> seen = Compositor().Picture(WindowX, WindowY, 240, 120);
      mismatches = 0;
      for (size_t i = 0; i < expected.size(); ++i) mismatches += i >= seen.size() || seen[i] != expected[i];
      return mismatches == 0;
    });
    // Nothing happens for a while: the loop waits without using the processor.
    const auto start = Clock::now();
    const double used = ProcessSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    idleShare = (ProcessSeconds() - used) / std::chrono::duration<double>(Clock::now() - start).count();
    p.Click(WindowX + 20, WindowY + 20);
    for (uint32_t key : {KEY_H, KEY_I, KEY_Y, KEY_BACKSPACE}) p.Key(key);
    p.Click(WindowX + 40, WindowY + 60);
    // What the screen shows now in a small square at (X, Y): a test that it shows the same.
    const auto sameAsNow = [](int X, int Y) {
      return [X, Y, before = Compositor().Picture(X, Y, 20, 20)] { return Compositor().Picture(X, Y, 20, 20) == before; };
    };
    // The popup menu, opened with the right button, shows where the compositor places
    // untitled windows; its second row is picked.
    const auto noMenu = sameAsNow(PopupX, PopupY);
    p.Click(WindowX + 150, WindowY + 60, BTN_RIGHT);
    if (!WaitUntil([&] { return !noMenu(); })) fail("the popup menu never showed");
    else p.Click(PopupX + 40, PopupY + 2 + 20 + 10);
    if (!WaitUntil(noMenu)) fail("the popup menu stayed");
    // The modal form, over the main form, answered with its OK button.
    const auto noDialog = sameAsNow(WindowX + 70, WindowY + 50);
    p.Click(WindowX + 120, WindowY + 60);
    if (!WaitUntil([&] { return !noDialog(); })) fail("the modal form never showed");
    else p.Click(WindowX + 90, WindowY + 50);
    if (!WaitUntil([&] { return !Compositor().Shows("Modal form"); })) fail("the modal form stayed");
    closeForm();
  });
  try {
    Application()->Run();
  } catch (const Exception& e) {
    ADD_FAILURE() << "Run raised: " << e.what();
  }
  person.join();

  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(mismatches, 0u) << "pixels of the window differ from the headless picture";
  EXPECT_LT(idleShare, 0.1) << "the waiting loop keeps the processor busy";
  EXPECT_EQ(t.Edit->Text(), "hi");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(picked, std::vector<std::string>{"Second"});
  EXPECT_EQ(modal, mrOk);
  EXPECT_FALSE(main->Visible());
  DeallocateHWnd(watch);
  delete main;
}

// Where no display can show a window, Run raises instead of running with nothing on the
// screen: neither display named, or a Wayland display where no compositor listens. The
// program of desktop_exit runs on its own, since the host, once open, stays so.
TEST(DesktopWayland, NoDisplayRunRaises) {
  char empty[] = "/tmp/qel-no-compositor-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  const std::string program = QEL_DESKTOP_PROGRAM;
  for (const std::string& env : {std::string("-u WAYLAND_DISPLAY"),
                                  "XDG_RUNTIME_DIR=" + std::string(empty) + " WAYLAND_DISPLAY=wayland-0"}) {
    int status = -1;
    const std::string out = Output("env -u DISPLAY " + env + " " + program + " run 2>&1", &status);
    EXPECT_EQ(status, 3) << env << ":\n" << out;
    EXPECT_NE(out.find("no display available"), std::string::npos) << env << ":\n" << out;
  }
  std::filesystem::remove_all(empty);
}

}  // namespace
