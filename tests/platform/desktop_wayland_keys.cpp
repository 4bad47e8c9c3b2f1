// The desktop host on Wayland (sway on its headless backend, tests/shared/wayland_helpers.h):
// keys follow the window the compositor gives the keyboard, each form getting its own
// focused control back; the program ends when the compositor goes while a key is held on its
// window. The forms of the first test live on the main thread, which runs the message loop;
// the person acts on a thread of its own and waits for each key's effect.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"
#include "tests/shared/wayland_helpers.h"

using namespace plat;
using namespace wayland_helpers;

namespace {

// The compositor of the tests that share one; the program's Wayland clients use it.
TSway& Compositor() {
  static TSway sway;
  [[maybe_unused]] static const bool used = [] {
    if (sway.Started()) sway.Use();
    KeepGraphicsLibrariesLoaded();
    return true;
  }();
  return sway;
}

// The window titled Title has the keyboard (by the compositor's tree: a node's "focused"
// comes before its "name").
bool HasKeyboard(TSway& Sway, const std::string& Title) {
  const std::string tree = Output(Sway.Environment() + "swaymsg -t get_tree");
  const size_t name = tree.find("\"name\": \"" + Title + "\"");
  if (name == std::string::npos) return false;
  const size_t focused = tree.rfind("\"focused\": ", name);
  return focused != std::string::npos && tree.compare(focused + 11, 4, "true") == 0;
}

// The texts of the edits as their OnChange handlers last saw them, for the person's thread.
class TTexts {
 public:
  void Set(const std::string& Edit, const std::string& Text) {
    std::lock_guard<std::mutex> lock(FMutex);
    FTexts[Edit] = Text;
  }
  std::string Get(const std::string& Edit) {
    std::lock_guard<std::mutex> lock(FMutex);
    return FTexts[Edit];
  }

 private:
  std::mutex FMutex;
  std::map<std::string, std::string> FTexts;
};

// Two edits on a form, named after Prefix; their texts go to Texts.
std::vector<TEdit*> TwoEdits(TForm* Form, const std::string& Prefix, TTexts& Texts) {
  std::vector<TEdit*> edits;
  for (int i = 0; i < 2; ++i) {
    auto* e = new TEdit(Form);
    e->SetParent(Form);
    e->SetBounds(10, 10 + 40 * i, 150, 21);
    const std::string name = Prefix + std::to_string(i + 1);
    e->OnChange = [e, name, &Texts](TObject*) { Texts.Set(name, e->Text()); };
    e->OnEnter = [name, &Texts](TObject*) { Texts.Set("entered", name); };
    edits.push_back(e);
  }
  return edits;
}

// A second window shown from the first takes the keys without a click (its first control
// has the focus); the compositor gives the keyboard back and forth (as its key bindings do);
// when the second window closes, the first has its control back.
TEST(DesktopWaylandKeys, KeysFollowTheActiveWindow) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  TTexts texts;
  Application()->Initialize();
  TForm* first = nullptr;
  Application()->CreateForm(first);
  first->SetCaption("First window");
  first->SetBounds(40, 60, 300, 150);
  const std::vector<TEdit*> a = TwoEdits(first, "a", texts);
  TForm second;
  second.SetCaption("Second window");
  second.SetBounds(420, 60, 300, 150);
  const std::vector<TEdit*> b = TwoEdits(&second, "b", texts);
  a[1]->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F1 + 1) second.Show();
  };
  // Whatever goes wrong, the forms close once the person gave up.
  std::atomic<bool> givenUp = false;
  const HWND watch = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER && givenUp) first->Close();
  });
  SetTimer(watch, 1, 200);

  std::vector<std::string> failures;
  std::thread person([&] {
    TSway& sway = Compositor();
    const auto fail = [&](const std::string& What) { failures.push_back(What); };
    const auto keyboard = [&](const std::string& Title, const std::string& When) {
      if (!WaitFor([&] { return HasKeyboard(sway, Title); }, 60)) fail(When + ": " + Title + " has no keyboard");
    };
    {
      TWaylandPerson p;
      if (!p.Ready()) {
        fail("no virtual pointer and keyboard on the compositor");
      } else {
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
      }
    }
    sway.Command("[title=\"First window\"] kill");
    if (!WaitFor([&] { return !sway.Shows("First window"); })) {
      fail("the first window did not close");
      givenUp = true;
    }
  });
  try {
    Application()->Run();
  } catch (const Exception& e) {
    ADD_FAILURE() << "Run raised: " << e.what();
  }
  person.join();
  DeallocateHWnd(watch);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(a[0]->Text(), "");
  EXPECT_EQ(a[1]->Text(), "ace");
  EXPECT_EQ(b[0]->Text(), "bd");
  EXPECT_EQ(b[1]->Text(), "");
  delete first;
}

// The compositor goes while a key is held on the program's window (SDL repeats it): the
// program says why and is gone soon, every time.
TEST(DesktopWaylandKeys, CompositorGoesWhileAKeyIsHeld) {
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TSway sway;
    ASSERT_TRUE(sway.Started()) << "sway did not start:\n" << sway.Log();
    TChild program(sway.Environment() + QEL_DESKTOP_PROGRAM + " keys");
    ASSERT_TRUE(WaitFor([&] { return sway.Shows("Program window"); }, 60)) << "no window:\n" << program.Said();
    TWaylandPerson person(UsKeymap, true, sway.SocketPath());
    ASSERT_TRUE(person.Ready());
    // A key pressed while the window is still being placed may reach no window: the person
    // lets go and presses again until the program has it.
    const auto arrived = [&] { return program.Said().find("key down") != std::string::npos; };
    for (int press = 0; press < 12 && !arrived(); ++press) {
      sway.Command("[title=\"Program window\"] focus");
      person.Click(WindowX + 20, WindowY + 20);
      person.Hold(KEY_A, false);
      person.Hold(KEY_A);
      WaitFor(arrived, 5);
    }
    ASSERT_TRUE(arrived()) << "the key never arrived:\n" << program.Said();
    sway.Kill(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    const bool ended = WaitFor([&] { return program.Ended(); }, 30);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    RecordProperty("SecondsToEnd" + std::to_string(trial), std::to_string(seconds));
    ASSERT_TRUE(ended) << "the program still ran " << seconds << " s after the compositor went:\n" << program.Said();
    const int status = program.ExitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << program.Said();
    EXPECT_NE(program.Said().find("The connection to the display was lost: the program ends."), std::string::npos)
        << program.Said();
  }
}

}  // namespace
