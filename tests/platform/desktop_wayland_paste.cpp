// Pastes from other clients on a Wayland compositor (sway on its headless backend,
// tests/shared/wayland_helpers.h) whose owners take their time: one busy for a moment before
// it writes, one that stops in the middle of a text, wl-copy fed by a shell's pipe (the usual
// way to copy in a shell), and one silent for longer than a paste waits. Each paste is the
// whole text, or nothing for the one that stays silent; the owner keeps the clipboard (another
// client reads its text afterwards), writes its text to the end without meeting a closed pipe,
// and the next paste is whole. The program's own copy of a large text reaches a client that
// reads slowly whole, and pastes back whole after the window lost the keyboard and got it
// back. Whether the clipboard holds text comes from the offer's types, without asking its owner
// for the text. The forms live on the main thread, which runs the loop; the person and the
// owners act on threads of their own.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
using watch_helpers::TPasteForm;
using watch_helpers::TTexts;

namespace {

// The window titled Title has the keyboard (by the compositor's tree: a node's "focused"
// comes before its "name").
bool HasKeyboard(const std::string& Title) {
  const std::string tree = Output(Compositor().Environment() + "swaymsg -t get_tree");
  const size_t name = tree.find("\"name\": \"" + Title + "\"");
  if (name == std::string::npos) return false;
  const size_t focused = tree.rfind("\"focused\": ", name);
  return focused != std::string::npos && tree.compare(focused + 11, 4, "true") == 0;
}

// A text of at least Size bytes in numbered lines, so that a piece out of place shows.
std::string Lines(size_t Size, char Mark) {
  std::string text;
  for (int line = 0; text.size() < Size; ++line)
    text +=
        std::string(1, Mark) + std::to_string(line) + ": " + std::string(60, static_cast<char>('a' + line % 26)) + "\n";
  return text;
}

// Another client that holds the clipboard with Text (text/plain;charset=utf-8) and answers on
// a thread of its own, as a program that takes its time over its first answer: it waits
// Before, writes the first half, waits Between, and writes the rest (later answers come at
// once). It notes a write that fails (its reader closed the pipe) and the loss of the
// clipboard.
class TSlowOwner : public wayland_control::TControlClient {
 public:
  TSlowOwner(std::string Text, std::chrono::milliseconds Before, std::chrono::milliseconds Between)
      : FText(std::move(Text)), FBefore(Before), FBetween(Between) {
    Offer(
        {"text/plain;charset=utf-8"}, this,
        [](void* data, wl_proxy*, const char*, int32_t Fd) { static_cast<TSlowOwner*>(data)->Send(Fd); },
        [](void* data, wl_proxy*) { static_cast<TSlowOwner*>(data)->FCancelled = true; });
    Start();
  }
  ~TSlowOwner() { Stop(); }

  // Answers given to the end, and answers cut by their reader.
  int Written() const { return FWritten; }
  int Cut() const { return FCut; }
  bool Cancelled() const { return FCancelled; }

 private:
  // On the owner's thread, which is busy meanwhile as a program's would be.
  void Send(int Fd) {
    const bool first = FWritten + FCut == 0;
    if (first) std::this_thread::sleep_for(FBefore);
    const size_t half = FText.size() / 2;
    bool whole = WriteAll(Fd, FText.data(), half);
    if (first) std::this_thread::sleep_for(FBetween);
    whole = whole && WriteAll(Fd, FText.data() + half, FText.size() - half);
    close(Fd);
    (whole ? FWritten : FCut) += 1;
  }
  static bool WriteAll(int Fd, const char* Bytes, size_t N) {
    for (size_t done = 0; done < N;) {
      const ssize_t n = write(Fd, Bytes + done, N - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  const std::string FText;
  const std::chrono::milliseconds FBefore, FBetween;
  std::atomic<bool> FCancelled{false};
  std::atomic<int> FWritten{0}, FCut{0};
};

// What another client reads from the clipboard.
std::string Pasted() { return Output(Compositor().Environment() + "wl-paste --no-newline 2>/dev/null"); }

// Copies Text with wl-copy as a shell does (Command: a shell's command that pipes it to
// wl-copy, which stays in the background until another client takes the clipboard); true
// once another client reads it.
bool ShellCopies(const std::string& Command, const std::string& Text) {
  return std::system((Compositor().Environment() + "sh -c '" + Command + "' >/dev/null 2>&1").c_str()) == 0 &&
         WaitFor([&] { return Pasted() == Text; });
}

// Ctrl+A, Ctrl+V, Ctrl+End and z in the memo, which has the focus.
void PasteOverAll(TWaylandPerson& P) {
  const auto withCtrl = [&](uint32_t Code) {
    P.Hold(KEY_LEFTCTRL);
    P.Key(Code);
    P.Hold(KEY_LEFTCTRL, false);
  };
  withCtrl(KEY_A);
  withCtrl(KEY_V);
  withCtrl(KEY_END);
  P.Key(KEY_Z);
}

// Clicks the memo until it has the focus.
bool EnterMemo(TWaylandPerson& P, TTexts& Texts) {
  for (int click = 0; click < 12 && Texts.Get("entered") != "memo"; ++click) {
    P.Click(WindowX + 150, WindowY + 60);
    WaitFor([&] { return Texts.Get("entered") == "memo"; }, 5);
  }
  return Texts.Get("entered") == "memo";
}

TEST(DesktopWaylandPaste, OwnersThatTakeTheirTime) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  // The owners of this process write to pipes whose reader may be gone: they note it.
  signal(SIGPIPE, SIG_IGN);
  char folder[] = "/tmp/qel-wayland-paste-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  TTexts texts;
  Application()->Initialize();
  const TPasteForm form = PasteForm(40, texts);
  TForm* main = form.Form;
  form.Memo->OnEnter = [&](TObject*) { texts.Set("entered", "memo"); };
  form.Memo->SetText("keep me");
  texts.Set("memo", "keep me");
  using std::chrono::milliseconds;
  const std::string large = Lines(3000000, 'W');
  std::ofstream(std::string(folder) + "/large.txt", std::ios::binary) << large;
  struct TCase {
    std::string Name;
    std::string Text;
    milliseconds Before, Between;  // a slow owner's
    std::string Shell;             // or the shell's command that copies Text with wl-copy
    bool MayGiveUp;                // longer than a paste waits: nothing pasted is right too
  };
  const std::vector<TCase> cases = {
      {"an owner busy 50 ms", "busy for a moment\nthen the text", milliseconds(50), milliseconds(0), "", false},
      {"an owner that stops for a second in the middle", Lines(300000, 'M'), milliseconds(0), milliseconds(1000), "",
       false},
      {"printf | wl-copy",
       "copied in a shell\nwith printf",
       {},
       {},
       "printf \"copied in a shell\\nwith printf\" | wl-copy",
       false},
      {"an owner silent for 8 s", "late text", milliseconds(8000), milliseconds(0), "", true},
      {"3 MB through wl-copy", large, {}, {}, "cat " + std::string(folder) + "/large.txt | wl-copy", false},
  };
  TForm other;
  other.SetCaption("Other window");
  other.SetBounds(300, 300, 200, 100);
  std::atomic<bool> showOther = false;
  watch_helpers::TWatch watch([&] {
    if (showOther && !other.Visible()) other.Show();
  });
  RunWithPerson(main, "Paste test", [&](TWaylandPerson& p, const std::function<void(std::string)>& fail) {
    if (!WaitFor([&] { return HasKeyboard("Paste test"); })) fail("the window never got the keyboard");
    if (!EnterMemo(p, texts)) fail("the click missed the memo");
    for (const TCase& c : cases) {
      std::unique_ptr<TSlowOwner> owner;
      if (c.Shell.empty()) owner = std::make_unique<TSlowOwner>(c.Text, c.Before, c.Between);
      if (owner != nullptr ? !owner->Ready() : !ShellCopies(c.Shell, c.Text)) {
        fail(c.Name + ": the other client did not get the clipboard");
        continue;
      }
      const std::string before = texts.Get("memo");
      PasteOverAll(p);
      std::string got;
      const bool pasted = WaitFor([&] {
        got = texts.Get("memo");
        return got == c.Text + "z" || (c.MayGiveUp && got == before + "z");
      });
      if (!pasted)
        fail(c.Name + ": the memo holds " + std::to_string(got.size()) + " bytes beginning \"" + got.substr(0, 40) +
             "\", not the " + std::to_string(c.Text.size() + 1) + " expected");
      // The owner wrote its answer to its end and keeps the clipboard: another client reads
      // its text.
      if (owner != nullptr && !WaitFor([&] { return owner->Written() + owner->Cut() >= 1; }))
        fail(c.Name + ": the owner never finished its answer");
      if (owner != nullptr && owner->Cut() > 0) fail(c.Name + ": the owner's answer met a closed pipe");
      if (owner != nullptr && owner->Cancelled()) fail(c.Name + ": the owner lost the clipboard");
      const std::string again = Pasted();
      if (again != c.Text) fail(c.Name + ": another client then read " + std::to_string(again.size()) + " bytes");
      if (c.MayGiveUp) {
        PasteOverAll(p);
        if (!WaitFor([&] { return (got = texts.Get("memo")) == c.Text + "z"; }))
          fail(c.Name + ": the next paste gave " + std::to_string(got.size()) + " bytes");
      }
    }
    // The program's own text (the last case's 3 MB): copied, read whole by another client that
    // reads slowly, and pasted back after the window lost the keyboard to another window and
    // got it back (the compositor then announces the clipboard anew).
    const auto withCtrl = [&](uint32_t Code) {
      p.Hold(KEY_LEFTCTRL);
      p.Key(Code);
      p.Hold(KEY_LEFTCTRL, false);
    };
    withCtrl(KEY_A);
    withCtrl(KEY_C);
    const std::string own = texts.Get("memo");
    const auto slowReader = [] {
      return Output(Compositor().Environment() + "sh -c 'wl-paste --no-newline | (sleep 1; cat)' 2>/dev/null");
    };
    std::string read;
    if (!WaitFor([&] { return (read = slowReader()) == own; }))
      fail("a slow reader read " + std::to_string(read.size()) + " bytes of the program's " +
           std::to_string(own.size()));
    showOther = true;
    if (!WaitFor([&] { return HasKeyboard("Other window"); })) fail("the other window did not get the keyboard");
    Compositor().Command("[title=\"Paste test\"] focus");
    if (!WaitFor([&] { return HasKeyboard("Paste test"); })) fail("the window did not get the keyboard back");
    PasteOverAll(p);
    std::string got;
    if (!WaitFor([&] { return (got = texts.Get("memo")) == own + "z"; }))
      fail("the program's own text pasted back as " + std::to_string(got.size()) + " bytes");
  });
  std::filesystem::remove_all(folder);
  delete main;
}

// Another client that offers the clipboard in Types and counts the readers that ask it for
// its bytes (it gives them none).
class TTypesOwner : public wayland_control::TControlClient {
 public:
  explicit TTypesOwner(const std::vector<std::string>& Types) {
    Offer(
        Types, this,
        [](void* data, wl_proxy*, const char*, int32_t Fd) {
          close(Fd);
          ++static_cast<TTypesOwner*>(data)->FAsked;
        },
        [](void*, wl_proxy*) {});
    Start();
  }
  ~TTypesOwner() { Stop(); }
  int Asked() const { return FAsked; }

 private:
  std::atomic<int> FAsked{0};
};

// Whether the clipboard holds text comes from the types of the offer, without its text: no
// owner is asked for its bytes. The program's own text, and none after Clear, are known as
// they are. Each case's answer differs from the one before, so that the program answers from
// the offer the compositor announced last.
TEST(DesktopWaylandPaste, HasTextAsksNoOwnerForItsText) {
  ASSERT_TRUE(Compositor().Started()) << "sway did not start:\n" << Compositor().Log();
  TTexts texts;
  Application()->Initialize();
  const TPasteForm form = PasteForm(40, texts);
  // The person names a copy for the loop ("clear" empties the clipboard), or none; the loop
  // answers whether the clipboard holds text, again and again.
  std::mutex mutex;
  std::string copy;
  watch_helpers::TWatch watch([&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (copy == "clear")
      Clipboard()->Clear();
    else if (!copy.empty())
      Clipboard()->SetAsText(copy);
    copy.clear();
    texts.Set("has text", Clipboard()->HasFormat(CF_TEXT) ? "yes" : "no");
  });
  struct TCase {
    std::string Name;
    std::vector<std::string> Types;  // another client's offer
    std::string Copy;                // else the program's own copy
    const char* Has;
  };
  const std::vector<TCase> cases = {
      {"the program's text", {}, "own text", "yes"},
      {"a picture only", {"image/png"}, "", "no"},
      {"a large text", {"text/plain;charset=utf-8", "text/plain"}, "", "yes"},
      {"the program's clipboard cleared", {}, "clear", "no"},
  };
  RunWithPerson(form.Form, "Paste test", [&](TWaylandPerson&, const std::function<void(std::string)>& fail) {
    if (!WaitFor([&] { return HasKeyboard("Paste test"); })) fail("the window never got the keyboard");
    for (const TCase& c : cases) {
      std::unique_ptr<TTypesOwner> owner;
      if (c.Copy.empty()) {
        owner = std::make_unique<TTypesOwner>(c.Types);
        if (!owner->Ready()) {
          fail(c.Name + ": the other client did not get the clipboard");
          continue;
        }
      } else {
        std::lock_guard<std::mutex> lock(mutex);
        copy = c.Copy;
      }
      if (!WaitFor([&] { return texts.Get("has text") == c.Has; }))
        fail(c.Name + ": has text \"" + texts.Get("has text") + "\", not \"" + c.Has + "\"");
      if (owner != nullptr && owner->Asked() > 0) fail(c.Name + ": the owner was asked for its bytes");
    }
  });
  delete form.Form;
}

}  // namespace
