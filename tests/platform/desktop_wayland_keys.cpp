// The desktop host on Wayland (sway on its headless backend, tests/shared/wayland_helpers.h):
// keys follow the window the compositor gives the keyboard, each form getting its own
// focused control back; a paste from another client that offers no text changes nothing, and
// bytes that are not UTF-8 paste as U+FFFD; the program says why and ends when the compositor
// goes while a key is held in its edit or while it pastes. The forms of the in-process tests
// live on the main thread, which runs the message loop; the person acts on a thread of its own
// and waits for each key's effect.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/wayland_control_helpers.h"
#include "tests/shared/wayland_run_helpers.h"

using namespace plat;
using namespace wayland_helpers;

using watch_helpers::PasteForm;
using watch_helpers::ShowTwoWindows;
using watch_helpers::TPasteForm;
using watch_helpers::TTexts;
using watch_helpers::TTwoWindows;

namespace {

// The window titled Title has the keyboard (by the compositor's tree: a node's "focused"
// comes before its "name").
bool HasKeyboard(TSway& Sway, const std::string& Title) {
  const std::string tree = Output(Sway.Environment() + "swaymsg -t get_tree");
  const size_t name = tree.find("\"name\": \"" + Title + "\"");
  if (name == std::string::npos) return false;
  const size_t focused = tree.rfind("\"focused\": ", name);
  return focused != std::string::npos && tree.compare(focused + 11, 4, "true") == 0;
}

// A second window shown from the first takes the keys without a click (its first control
// has the focus); the compositor gives the keyboard back and forth (as its key bindings do);
// when the second window closes, the first has its control back.
TEST(DesktopWaylandKeys, KeysFollowTheActiveWindow) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  TTexts texts;
  Application()->Initialize();
  TTwoWindows windows;
  ShowTwoWindows(windows, texts);
  TForm* first = windows.First;
  const std::vector<TEdit*>&a = windows.A, &b = windows.B;
  RunWithPerson(first, "First window", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    TSway& sway = Compositor();
    const auto keyboard = [&](const std::string& Title, const std::string& When) {
      if (!WaitFor([&] { return HasKeyboard(sway, Title); })) fail(When + ": " + Title + " has no keyboard");
    };
    // Types the key of Code and waits until Edit shows Expected.
    const auto type = [&](uint32_t Code, const std::string& Edit, const std::string& Expected,
                          const std::string& When) {
      p.Key(Code);
      if (!WaitFor([&] { return texts.Get(Edit) == Expected; }))
        fail(When + ": " + Edit + " holds \"" + texts.Get(Edit) + "\", not \"" + Expected + "\"");
    };
    keyboard("First window", "at the start");
    // A click while the window is still being placed may land nowhere: the person
    // clicks again until the edit has the focus.
    for (int click = 0; click < 12 && texts.Get("entered") != "a2"; ++click) {
      p.Click(WindowX + 30, WindowY + 60);
      WaitFor([&] { return texts.Get("entered") == "a2"; }, 5);
    }
    type(KEY_A, "a2", "a", "after a click into the first window's second edit");
    p.Key(KEY_F2);
    keyboard("Second window", "once shown");
    type(KEY_B, "b1", "b", "in the second window, shown without a click");
    sway.Command("[title=\"First window\"] focus");
    keyboard("First window", "switched to");
    type(KEY_C, "a2", "ac", "back in the first window");
    sway.Command("[title=\"Second window\"] focus");
    keyboard("Second window", "switched to");
    type(KEY_D, "b1", "bd", "back in the second window");
    sway.Command("[title=\"Second window\"] kill");
    if (!WaitFor([&] { return !sway.Shows("Second window"); })) fail("the second window did not close");
    keyboard("First window", "after the second window closed");
    type(KEY_E, "a2", "ace", "after the second window closed");
  });
  EXPECT_EQ(a[0]->Text(), "");
  EXPECT_EQ(a[1]->Text(), "ace");
  EXPECT_EQ(b[0]->Text(), "bd");
  EXPECT_EQ(b[1]->Text(), "");
  delete first;
}

// Another client that holds the clipboard, offering it in the types given (a MIME type and
// its bytes), and answers on a thread of its own; with no types, it empties the clipboard.
class TWaylandClipboardOwner : public wayland_control::TControlClient {
 public:
  explicit TWaylandClipboardOwner(std::vector<std::pair<std::string, std::string>> Offers)
      : FOffers(std::move(Offers)) {
    if (!FOffers.empty()) {
      std::vector<std::string> types;
      for (const auto& [mime, bytes] : FOffers) types.push_back(mime);
      Offer(
          types, this,
          [](void* data, wl_proxy*, const char* Mime, int32_t Fd) {
            for (const auto& [mime, bytes] : static_cast<TWaylandClipboardOwner*>(data)->FOffers)
              if (mime == Mime && write(Fd, bytes.data(), bytes.size()) < 0) break;
            close(Fd);
          },
          [](void*, wl_proxy*) {});
    }
    Start();
  }
  ~TWaylandClipboardOwner() { Stop(); }

 private:
  std::vector<std::pair<std::string, std::string>> FOffers;
};

// Pastes over a selection from another client, into an edit, a memo and a combo box: with
// nothing on the clipboard or a picture only the selected text stays; bytes that are not
// UTF-8 paste as U+FFFD.
TEST(DesktopWaylandKeys, PasteOverASelectionFromAnotherClient) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  TTexts texts;
  Application()->Initialize();
  const TPasteForm form = PasteForm(40, texts);
  TForm* main = form.Form;
  TEdit* edit = form.Edit;
  TMemo* memo = form.Memo;
  TComboBox* combo = form.Combo;
  edit->OnEnter = [&](TObject*) { texts.Set("entered", "edit"); };
  memo->OnEnter = [&](TObject*) { texts.Set("entered", "memo"); };
  combo->OnEnter = [&](TObject*) { texts.Set("entered", "combo"); };
  edit->SetText("keep me");
  memo->SetText("keep me");
  combo->SetText("keep me");
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Offers;
    bool Pastes;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {"nothing", {}, false, ""},
      {"a picture only", {{"image/png", "\x89PNG\r\n\x1A\n"}}, false, ""},
      {"a stray byte",
       {{"text/plain;charset=utf-8",
         "12\xFF"
         "3"}},
       true,
       "12" + r + "3"},
      {"stray bytes and a cut character",
       {{"text/plain;charset=utf-8",
         "ab\xFF\xFE\xC3"
         "cd"}},
       true,
       "ab" + r + r + r + "cd"},
  };
  const std::vector<std::pair<std::string, std::pair<int, int>>> controls = {
      {"edit", {150, 20}}, {"memo", {150, 60}}, {"combo", {100, 140}}};
  std::map<std::string, std::string> expected = {{"edit", "keep me"}, {"memo", "keep me"}, {"combo", "keep me"}};
  RunWithPerson(main, "Paste test", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    TSway& sway = Compositor();
    const auto withCtrl = [&](uint32_t Code) {
      p.Hold(KEY_LEFTCTRL);
      p.Key(Code);
      p.Hold(KEY_LEFTCTRL, false);
    };
    if (!WaitFor([&] { return HasKeyboard(sway, "Paste test"); })) fail("the window never got the keyboard");
    for (const TCase& c : cases) {
      TWaylandClipboardOwner owner(c.Offers);
      if (!owner.Ready()) {
        fail(std::string(c.Name) + ": the other client did not get the clipboard");
        continue;
      }
      for (const auto& control : controls) {
        const std::string& name = control.first;
        const std::pair<int, int>& at = control.second;
        texts.Set("entered", "");
        for (int click = 0; click < 12 && texts.Get("entered") != name; ++click) {
          p.Click(WindowX + at.first, WindowY + at.second);
          WaitFor([&] { return texts.Get("entered") == name; }, 5);
        }
        withCtrl(KEY_A);
        withCtrl(KEY_V);
        withCtrl(KEY_END);
        p.Key(KEY_Z);
        expected[name] = (c.Pastes ? c.Expected : expected[name]) + "z";
        if (!WaitFor([&] { return texts.Get(name) == expected[name]; }))
          fail(std::string(c.Name) + ", " + name + ": \"" + texts.Get(name) + "\", not \"" + expected[name] + "\"");
        expected[name] = texts.Get(name);
      }
    }
  });
  EXPECT_EQ(edit->Text(), "ab" + r + r + r + "cdz");
  delete main;
}

// The program of a user's (desktop_program) on a compositor of its own, shown, with the
// keyboard in its edit after a click there.
struct TEditProgram {
  TSway Sway;
  std::unique_ptr<TChild> Program;
  std::unique_ptr<TWaylandPerson> Person;

  // Empty when all went well, else what did not.
  std::string Start() {
    if (!Sway.Started()) return "sway did not start:\n" + Sway.Log();
    Program = std::make_unique<TChild>(Sway.Environment() + QEL_DESKTOP_PROGRAM + " edit");
    if (!WaitFor([&] { return Sway.Shows("Program window"); })) return "no window:\n" + Program->Said();
    Person = std::make_unique<TWaylandPerson>(UsKeymap, true, Sway.SocketPath());
    if (!Person->Ready()) return "no virtual pointer and keyboard";
    // A click or a key while the window is still being placed may land nowhere: the person
    // clicks into the edit and presses Shift until the edit takes the key.
    const auto taken = [&] { return Program->Said().find("key down") != std::string::npos; };
    for (int click = 0; click < 12 && !taken(); ++click) {
      Person->Click(WindowX + 30, WindowY + 20);
      Person->Key(KEY_LEFTSHIFT);
      WaitFor(taken, 5);
    }
    return taken() ? "" : "the edit never took a key:\n" + Program->Said();
  }
  // Kills the compositor; empty when the program then said why and ended with status 1. The
  // time it took is recorded as the test's property Name.
  std::string KillCompositor(const std::string& Name) {
    Sway.Kill(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    const bool ended = WaitFor([&] { return Program->Ended(); });
    ::testing::Test::RecordProperty(
        Name, std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count()));
    if (!ended) return "the program still ran after the compositor went";
    const int status = Program->ExitStatus();
    const std::string said = Program->Said();
    const std::string message = "The connection to the display was lost: the program ends.";
    const size_t at = said.find(message);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1 || at == std::string::npos ||
        said.find(message, at + 1) != std::string::npos)
      return StatusText(status) + ", and the program said:\n" + said;
    return "";
  }
};

// The compositor goes while a key is held in the program's edit, at another moment of its
// repeat each time (SDL repeats keys itself on Wayland, each repeat typing into the edit and
// drawing the window anew): the program says why, once, and ends with status 1, every time.
// The first trials run on the machine as it is (the first of them the first of this test's
// process, which runs alone under ctest), the last beside a busy loop on every core.
TEST(DesktopWaylandKeys, CompositorGoesWhileAKeyIsHeld) {
  constexpr int Trials = 10, QuietTrials = 5;
  for (int trial = 0; trial < Trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial) + (trial < QuietTrials ? "" : ", beside busy loops"));
    std::unique_ptr<TBusyLoops> busy;
    if (trial >= QuietTrials) busy = std::make_unique<TBusyLoops>();
    TEditProgram p;
    const std::string started = p.Start();
    ASSERT_EQ(started, "");
    p.Person->Hold(KEY_A);
    ASSERT_TRUE(WaitFor([&] { return p.Program->Said().find("changed") != std::string::npos; }))
        << "the key typed nothing:\n"
        << p.Program->Said();
    // Held from 0.7 to 1.6 s: past the repeat's delay, in changing phases of its rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(700 + 100 * trial));
    EXPECT_EQ(p.KillCompositor("SecondsToEnd" + std::to_string(trial)), "");
  }
}

// Another client that holds the clipboard with a text it sends slowly and never ends: a byte
// at a time, each soon after the last (a paste waits on for as long as it comes).
class TTricklingOwner : public wayland_control::TControlClient {
 public:
  TTricklingOwner() {
    Offer(
        {"text/plain;charset=utf-8"}, this,
        [](void* Data, wl_proxy*, const char*, int32_t Fd) {
          // One reader is answered; any other gets nothing.
          int none = -1;
          if (!static_cast<TTricklingOwner*>(Data)->FFd.compare_exchange_strong(none, Fd)) close(Fd);
        },
        [](void*, wl_proxy*) {});
    Start();
    FWriter = std::thread([this] {
      // A reader that went leaves a closed pipe, whose signal is kept from the test.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      while (!FDone) {
        if (const int fd = FFd.load(); fd >= 0 && write(fd, "x", 1) == 1) ++FSent;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~TTricklingOwner() {
    FDone = true;
    FWriter.join();
    Stop();
    if (FFd >= 0) close(FFd);
  }
  // A reader has taken some of the text.
  bool Sending() const { return FSent > 0; }

 private:
  std::atomic<int> FFd{-1};
  std::atomic<int> FSent{0};
  std::atomic<bool> FDone{false};
  std::thread FWriter;
};

// The compositor goes while the program pastes what another client sends without end: the
// program says why and ends with status 1, however long the paste would last.
TEST(DesktopWaylandKeys, CompositorGoesWhileAPasteIsUnderWay) {
  TEditProgram p;
  const std::string started = p.Start();
  ASSERT_EQ(started, "");
  // The owner is another client of the same compositor (the environment names it while the
  // owner connects).
  const char* named = std::getenv("WAYLAND_DISPLAY");
  const std::string before = named != nullptr ? named : "";
  setenv("WAYLAND_DISPLAY", p.Sway.SocketPath().c_str(), 1);
  TTricklingOwner owner;
  if (before.empty())
    unsetenv("WAYLAND_DISPLAY");
  else
    setenv("WAYLAND_DISPLAY", before.c_str(), 1);
  ASSERT_TRUE(owner.Ready()) << "the other client did not get the clipboard";
  p.Person->Hold(KEY_LEFTCTRL);
  p.Person->Key(KEY_V);
  p.Person->Hold(KEY_LEFTCTRL, false);
  EXPECT_TRUE(WaitFor([&] { return owner.Sending(); })) << "the paste never began:\n" << p.Program->Said();
  EXPECT_EQ(p.KillCompositor("SecondsToEnd"), "");
}

}  // namespace
