// Pastes from other programs through the X clipboard, on an X server of the test's own,
// without and with a window manager (openbox): a clipboard that holds no text (none at all,
// or a picture only) leaves the selected text as it was; text that an older program offers
// only as STRING (Latin-1) pastes converted; bytes that are not UTF-8 paste as U+FFFD. Each
// case goes into an edit, a memo and a combo box, by Ctrl+A, Ctrl+V and a letter typed after
// it, as a person pastes over a selection. Texts too large for one answer, which a program
// (xclip) sends in pieces, paste whole and leave that program free to answer others; a
// later paste never takes a piece of them. A program that stops in the middle of its pieces
// for a few seconds gives a paste that is whole or nothing, and is free again afterwards.
// Whether the clipboard holds text is asked of the owner's list of targets alone.
// The person and the other program act from threads of their own.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"

#include "tests/shared/clipboard_helpers.h"
#include "tests/shared/desktop_screen_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

using clipboard_helpers::Difference;
using clipboard_helpers::LargeText;
using clipboard_helpers::Output;
using clipboard_helpers::TXclip;
using clipboard_helpers::TypedAfter;
using watch_helpers::PasteForm;
using watch_helpers::TPasteForm;
using watch_helpers::TTexts;
using watch_helpers::TWatch;

namespace {

// A window of the connection's own that asks to own the clipboard, once the server has the
// request (whether it got the clipboard, XGetSelectionOwner tells).
::Window ClipboardWindow(Display* Connection, Atom Clipboard) {
  const ::Window window = XCreateSimpleWindow(Connection, DefaultRootWindow(Connection), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(Connection, Clipboard, window, CurrentTime);
  XSync(Connection, False);
  return window;
}

// Another program that holds the clipboard and offers it in the targets given (an X target
// name and its bytes, typed as the target), answering on a thread of its own; with no
// targets it offers nothing at all (the clipboard has no owner). Unless Lists, it refuses to
// list its targets (TARGETS), as a program older than the rule that it must. It notes the
// targets it was asked for.
class TClipboardOwner {
 public:
  explicit TClipboardOwner(std::vector<std::pair<std::string, std::string>> Offers, bool Lists = true)
      : FOffers(std::move(Offers)), FLists(Lists) {
    FDisplay = XOpenDisplay(Server().Display().c_str());
    if (FDisplay == nullptr) return;
    FClipboard = XInternAtom(FDisplay, "CLIPBOARD", False);
    if (FOffers.empty()) {
      XSetSelectionOwner(FDisplay, FClipboard, 0, CurrentTime);
      XSync(FDisplay, False);
      FReady = XGetSelectionOwner(FDisplay, FClipboard) == 0;
      return;
    }
    FWindow = ClipboardWindow(FDisplay, FClipboard);
    FReady = XGetSelectionOwner(FDisplay, FClipboard) == FWindow;
    FThread = std::thread([this] { Serve(); });
  }
  ~TClipboardOwner() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FDisplay == nullptr) return;
    if (FWindow != 0) XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
  }
  TClipboardOwner(const TClipboardOwner&) = delete;
  TClipboardOwner& operator=(const TClipboardOwner&) = delete;

  bool Ready() const { return FReady; }
  // The targets it was asked for, in order.
  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> lock(FAskedMutex);
    return FAsked;
  }

 private:
  void Serve() {
    while (!FStop) {
      while (XPending(FDisplay) > 0) {
        XEvent e;
        XNextEvent(FDisplay, &e);
        if (e.type == SelectionRequest) Answer(e.xselectionrequest);
      }
      pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
      poll(&p, 1, 50);
    }
  }
  void Answer(const XSelectionRequestEvent& R) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = R.requestor;
    reply.xselection.selection = R.selection;
    reply.xselection.target = R.target;
    reply.xselection.time = R.time;
    reply.xselection.property = 0;  // refused
    const Atom property = R.property != 0 ? R.property : R.target;
    if (char* name = XGetAtomName(FDisplay, R.target)) {
      std::lock_guard<std::mutex> lock(FAskedMutex);
      FAsked.push_back(name);
      XFree(name);
    }
    if (R.target == XInternAtom(FDisplay, "TARGETS", False)) {
      if (!FLists) {
        XSendEvent(FDisplay, R.requestor, False, NoEventMask, &reply);
        XFlush(FDisplay);
        return;
      }
      std::vector<Atom> targets{R.target};
      for (const auto& [name, bytes] : FOffers) targets.push_back(XInternAtom(FDisplay, name.c_str(), False));
      XChangeProperty(FDisplay, R.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.xselection.property = property;
    } else {
      for (const auto& [name, bytes] : FOffers)
        if (R.target == XInternAtom(FDisplay, name.c_str(), False)) {
          XChangeProperty(FDisplay, R.requestor, property, R.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
          reply.xselection.property = property;
        }
    }
    XSendEvent(FDisplay, R.requestor, False, NoEventMask, &reply);
    XFlush(FDisplay);
  }

  std::vector<std::pair<std::string, std::string>> FOffers;
  const bool FLists;
  std::mutex FAskedMutex;
  std::vector<std::string> FAsked;
  Display* FDisplay = nullptr;
  Atom FClipboard = 0;
  ::Window FWindow = 0;
  bool FReady = false;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// The person meets the window "Paste test" from a thread of its own, acts on it, and closes
// it, while this thread runs the program's loop; then Failures fail the test.
void WithPerson(std::vector<std::string>& Failures, const std::function<void(TPerson& P, Window W)>& Act) {
  std::thread person([&] {
    TPerson p;
    const Window w = p.Meet("Paste test", Failures);
    if (w == 0) return;
    Act(p, w);
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Paste test") == 0; })) Failures.push_back("the window did not close");
  });
  Application()->Run();
  person.join();
  for (const std::string& f : Failures) ADD_FAILURE() << f;
}

// Pastes over the whole text of the control with the keyboard, and types z after it.
void PasteOverAll(TPerson& P) {
  P.KeyWith(XK_Control_L, XK_a);
  P.KeyWith(XK_Control_L, XK_v);
  P.KeyWith(XK_Control_L, XK_End);
  P.Key(XK_z);
}

// Another program that holds the clipboard with a text it sends in pieces of Piece bytes
// (INCR) and refuses every other target. After the first piece of its first answer it waits
// until Resume, as a program that is slow to go on, and then sends the rest of that answer.
class TPieceOwner {
 public:
  TPieceOwner(std::string Text, size_t Piece) : FText(std::move(Text)), FPiece(Piece) {
    FDisplay = XOpenDisplay(Server().Display().c_str());
    if (FDisplay == nullptr) return;
    const Atom clipboard = XInternAtom(FDisplay, "CLIPBOARD", False);
    FWindow = ClipboardWindow(FDisplay, clipboard);
    FReady = XGetSelectionOwner(FDisplay, clipboard) == FWindow;
    FThread = std::thread([this] { Serve(); });
  }
  ~TPieceOwner() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FDisplay == nullptr) return;
    XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
  }
  TPieceOwner(const TPieceOwner&) = delete;
  TPieceOwner& operator=(const TPieceOwner&) = delete;

  bool Ready() const { return FReady; }
  void Resume() { FResumed = true; }
  // Its first answer has ended: the requestor took every piece.
  bool Done() const { return FDone; }

 private:
  void Serve() {
    const Atom utf8 = XInternAtom(FDisplay, "UTF8_STRING", False);
    bool waiting = false;  // for Resume, with the next piece asked for
    while (!FStop) {
      while (XPending(FDisplay) > 0) {
        XEvent e;
        XNextEvent(FDisplay, &e);
        if (e.type == SelectionRequest) {
          Answer(e.xselectionrequest, utf8);
        } else if (e.type == PropertyNotify && FSending && e.xproperty.window == FRequestor &&
                   e.xproperty.atom == FProperty && e.xproperty.state == PropertyDelete) {
          if (FSent > 0 && !FResumed)
            waiting = true;
          else
            SendPiece(utf8);
        }
      }
      if (waiting && FResumed) {
        waiting = false;
        SendPiece(utf8);
      }
      pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
      poll(&p, 1, 20);
    }
  }
  void Answer(const XSelectionRequestEvent& R, Atom Utf8) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = R.requestor;
    reply.xselection.selection = R.selection;
    reply.xselection.target = R.target;
    reply.xselection.time = R.time;
    reply.xselection.property = 0;  // refused
    if (R.target == Utf8 && !FSending && !FDone && R.property != 0) {
      FRequestor = R.requestor;
      FProperty = R.property;
      FSending = true;
      XSelectInput(FDisplay, FRequestor, PropertyChangeMask);
      const long size = static_cast<long>(FText.size());
      XChangeProperty(FDisplay, FRequestor, FProperty, XInternAtom(FDisplay, "INCR", False), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      reply.xselection.property = FProperty;
    }
    XSendEvent(FDisplay, R.requestor, False, NoEventMask, &reply);
    XFlush(FDisplay);
  }
  void SendPiece(Atom Utf8) {
    const size_t n = std::min(FPiece, FText.size() - FSent);
    XChangeProperty(FDisplay, FRequestor, FProperty, Utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(FText.data() + FSent), static_cast<int>(n));
    FSent += n;
    if (n == 0) {
      FSending = false;
      FDone = true;
      XSelectInput(FDisplay, FRequestor, NoEventMask);
    }
    XFlush(FDisplay);
  }

  const std::string FText;
  const size_t FPiece;
  Display* FDisplay = nullptr;
  ::Window FWindow = 0;
  bool FReady = false;
  std::atomic<bool> FStop{false}, FResumed{false}, FDone{false};
  std::thread FThread;
  // The answer under way (the serving thread's own).
  bool FSending = false;
  ::Window FRequestor = 0;
  Atom FProperty = 0;
  size_t FSent = 0;
};

class DesktopPaste : public DesktopWindowsTest {};

INSTANTIATE_TEST_SUITE_P(, DesktopPaste, ::testing::Values(false, true), ManagerName);

TEST_P(DesktopPaste, PasteOverASelectionFromAnotherProgram) {
  TTexts texts;
  const TPasteForm form = PasteForm(60, texts);
  TForm* main = form.Form;
  TEdit* edit = form.Edit;
  TMemo* memo = form.Memo;
  TComboBox* combo = form.Combo;
  // A window manager may hand a click on after keys sent later: the person types once the
  // click has put the focus where it landed.
  edit->OnEnter = [&](TObject*) { texts.Set("focus", "edit"); };
  memo->OnEnter = [&](TObject*) { texts.Set("focus", "memo"); };
  combo->OnEnter = [&](TObject*) { texts.Set("focus", "combo"); };
  for (TCustomEdit* e : {static_cast<TCustomEdit*>(edit), static_cast<TCustomEdit*>(memo)}) e->SetText("keep me");
  combo->SetText("keep me");

  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Offers;
    const char* Pasted;  // null: nothing to paste, the selection stays
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {"no owner", {}, nullptr, ""},
      {"a picture only", {{"image/png", "\x89PNG\r\n\x1A\n"}}, nullptr, ""},
      {"Latin-1 as STRING only",
       {{"STRING",
         "Gr\xFC\xDF"
         "e aus K\xF6ln"}},
       "",
       "Gr\xC3\xBC\xC3\x9F"
       "e aus K\xC3\xB6ln"},
      {"a stray byte in UTF8_STRING",
       {{"UTF8_STRING",
         "12\xFF"
         "3"}},
       "",
       "12" + r + "3"},
      {"stray bytes and a cut character",
       {{"UTF8_STRING",
         "ab\xFF\xFE\xC3"
         "cd"}},
       "",
       "ab" + r + r + r + "cd"},
      {"both targets", {{"UTF8_STRING", "\xE2\x88\x91"}, {"STRING", "S"}}, "", "\xE2\x88\x91"},
  };
  // Where each control is clicked, and the text each holds before the next case.
  const std::vector<std::pair<std::string, std::pair<int, int>>> controls = {
      {"edit", {150, 20}}, {"memo", {150, 60}}, {"combo", {100, 140}}};
  std::map<std::string, std::string> expected = {{"edit", "keep me"}, {"memo", "keep me"}, {"combo", "keep me"}};

  std::vector<std::string> failures;
  WithPerson(failures, [&](TPerson& p, Window w) {
    for (const TCase& c : cases) {
      TClipboardOwner owner(c.Offers);
      if (!owner.Ready()) {
        failures.push_back(std::string(c.Name) + ": the other program did not get the clipboard");
        continue;
      }
      for (const auto& control : controls) {
        const std::string& name = control.first;
        const std::pair<int, int>& at = control.second;
        p.Click(w, at.first, at.second);
        if (!p.WaitForKeyboard(w)) failures.push_back("the window has no keyboard");
        if (!WaitUntil([&] { return texts.Get("focus") == name; })) failures.push_back("the click missed the " + name);
        PasteOverAll(p);
        expected[name] = (c.Pasted == nullptr ? expected[name] : c.Expected) + "z";
        if (!WaitUntil([&] { return texts.Get(name) == expected[name]; }))
          failures.push_back(std::string(c.Name) + ", " + name + ": \"" + texts.Get(name) + "\", not \"" +
                             expected[name] + "\"");
        expected[name] = texts.Get(name);
      }
    }
  });
  EXPECT_EQ(edit->Text(), "\xE2\x88\x91z");
  delete main;
}

// Whether the clipboard holds text comes from the list of targets its owner gives, without
// the text: the owner is asked for TARGETS alone, however large its text (the table editor
// asks before each paste). Only an owner that refuses to list them is asked for its text. The
// program's own texts, a small one that SDL offers, none after Clear and a large one that the
// host offers, are known without asking anyone.
class DesktopClipboardTypes : public DesktopTest {};

TEST_F(DesktopClipboardTypes, HasTextAsksTheOwnerForItsTargetsOnly) {
  TTexts texts;
  const TPasteForm form = PasteForm(60, texts);
  // The person asks the loop for a copy (a text to put on the clipboard, "clear" to empty it)
  // or only whether it holds text; the loop answers in "has text".
  std::mutex mutex;
  bool asked = false;
  std::string copy;
  TWatch watch([&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (!asked) return;
    try {
      if (copy == "clear")
        Clipboard()->Clear();
      else if (!copy.empty())
        Clipboard()->SetAsText(copy);
      texts.Set("has text", Clipboard()->HasFormat(CF_TEXT) ? "yes" : "no");
    } catch (const Exception& e) {
      texts.Set("has text", e.what());
    }
    asked = false;
  });

  // Another program's text as large as one request takes (the owner sends it whole, if asked);
  // the program's own, larger than that, goes from the host's thread.
  const std::string large = LargeText(4000000, 'L');
  const std::string larger = LargeText(24000000, 'M');
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Offers;  // another program's
    bool Lists;
    std::string Copy;  // else the program's own copy
    const char* Has;
    std::vector<std::string> Asked;
  };
  const std::vector<TCase> cases = {
      {"a large UTF8_STRING", {{"UTF8_STRING", large}}, true, "", "yes", {"TARGETS"}},
      {"Latin-1 as STRING only", {{"STRING", "Gr\xFC\xDF"}}, true, "", "yes", {"TARGETS"}},
      {"a picture only", {{"image/png", "\x89PNG\r\n\x1A\n"}}, true, "", "no", {"TARGETS"}},
      {"no owner", {}, true, "", "no", {}},
      {"STRING, targets not listed", {{"STRING", "old"}}, false, "", "yes", {"TARGETS", "UTF8_STRING", "STRING"}},
      {"the program's small text", {}, true, "small", "yes", {}},
      {"the program's clipboard cleared", {}, true, "clear", "no", {}},
      {"the program's large text", {}, true, larger, "yes", {}},
  };

  std::vector<std::string> failures;
  WithPerson(failures, [&](TPerson&, Window) {
    for (const TCase& c : cases) {
      std::unique_ptr<TClipboardOwner> owner;
      if (c.Copy.empty()) {
        owner = std::make_unique<TClipboardOwner>(c.Offers, c.Lists);
        if (!owner->Ready()) {
          failures.push_back(std::string(c.Name) + ": the other program did not get the clipboard");
          continue;
        }
      }
      texts.Set("has text", "");
      {
        std::lock_guard<std::mutex> lock(mutex);
        copy = c.Copy;
        asked = true;
      }
      if (!WaitUntil([&] { return !texts.Get("has text").empty(); })) {
        failures.push_back(std::string(c.Name) + ": the program never answered");
        continue;
      }
      if (texts.Get("has text") != c.Has)
        failures.push_back(std::string(c.Name) + ": has text \"" + texts.Get("has text") + "\", not \"" + c.Has + "\"");
      const std::vector<std::string> seen = owner != nullptr ? owner->Asked() : std::vector<std::string>();
      if (seen != c.Asked) {
        std::string list;
        for (const std::string& t : seen) list += " " + t;
        failures.push_back(std::string(c.Name) + ": the owner was asked for" + (list.empty() ? " nothing" : list));
      }
    }
  });
  delete form.Form;
}

// xclip holds the clipboard with Text (it stays in the background until another program
// takes the clipboard): true once it does.
bool XclipHolds(const std::string& Text) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qel_paste_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file, std::ios::binary) << Text;
  Display* d = XOpenDisplay(Server().Display().c_str());
  if (d == nullptr) return false;
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const ::Window before = XGetSelectionOwner(d, clipboard);
  const bool started = std::system(("xclip -selection clipboard -i " + file.string()).c_str()) == 0;
  const bool holds = started && WaitUntil([&] {
                       const ::Window now = XGetSelectionOwner(d, clipboard);
                       return now != 0 && now != before;
                     });
  XCloseDisplay(d);
  std::filesystem::remove(file);
  return holds;
}

TEST_P(DesktopPaste, LargeTextsSentInPieces) {
  TTexts texts;
  const TPasteForm form = PasteForm(60, texts);
  TForm* main = form.Form;
  form.Memo->OnEnter = [&](TObject*) { texts.Set("focus", "memo"); };
  form.Memo->SetText("keep me");

  std::vector<std::string> failures;
  WithPerson(failures, [&](TPerson& p, Window w) {
    p.Click(w, 150, 60);
    if (!p.WaitForKeyboard(w)) failures.push_back("the window has no keyboard");
    if (!WaitUntil([&] { return texts.Get("focus") == "memo"; })) failures.push_back("the click missed the memo");
    const auto paste = [&](const std::string& Name, const std::string& Text) {
      PasteOverAll(p);
      const std::string expected = Text + "z";
      if (!WaitUntil([&] { return texts.Get("memo") == expected; })) {
        const std::string got = texts.Get("memo");
        failures.push_back(Name + ": the memo holds " + std::to_string(got.size()) + " bytes beginning \"" +
                           got.substr(0, 40) + "\", not the " + std::to_string(expected.size()) + " expected");
      }
    };
    // Above what xclip sends whole (about 1 MB), of several sizes; each is asked for again by
    // another program once pasted, which finds xclip free to answer it whole.
    for (const auto& [size, mark] :
         std::vector<std::pair<size_t, char>>{{1500000, 'A'}, {3000000, 'B'}, {6000000, 'C'}}) {
      const std::string name = std::to_string(size) + " bytes";
      const std::string text = LargeText(size, mark);
      if (!XclipHolds(text)) {
        failures.push_back(name + ": xclip did not get the clipboard");
        continue;
      }
      paste(name, text);
      const std::string again = Output("xclip -selection clipboard -o");
      if (again != text)
        failures.push_back(name + ": xclip -o read " + std::to_string(again.size()) + " bytes after the paste");
    }
    // An owner that stops in the middle of its pieces costs that paste; the pieces it sends
    // later are taken off, so that it gets to its end, and none comes into a later paste.
    {
      const std::string before = texts.Get("memo");
      TPieceOwner slow(LargeText(300000, 'S'), 65536);
      if (!slow.Ready()) {
        failures.push_back("the slow program did not get the clipboard");
      } else {
        paste("a text whose owner stops", before);
        slow.Resume();
        TClipboardOwner owner(std::vector<std::pair<std::string, std::string>>{{"UTF8_STRING", "after the slow one"}});
        // Each paste takes off the pieces that came before and while it ran: pasting until the
        // program is done waits for it however slow the machine, and every paste meanwhile
        // gets the new owner's text.
        const bool done = WaitUntil([&] {
          paste("after the slow one", "after the slow one");
          return slow.Done();
        });
        if (!done) failures.push_back("the slow program was left waiting with pieces to send");
      }
    }
    // A small text after a large one: no piece of the large one comes with it.
    {
      TClipboardOwner owner(std::vector<std::pair<std::string, std::string>>{{"UTF8_STRING", "small after large"}});
      if (!owner.Ready())
        failures.push_back("the small text's program did not get the clipboard");
      else
        paste("small after large", "small after large");
    }
  });
  delete main;
}

// xclip stops (SIGSTOP) in the middle of a large text it sends in pieces, for a while, and
// goes on. The paste is the whole text or nothing; afterwards xclip is free (another program
// reads its text whole) and the next paste is whole. The last pause is longer than a paste
// waits: that paste gives up, and what xclip sends later is taken off for it.
TEST_P(DesktopPaste, AnOwnerThatPausesInTheMiddle) {
  TTexts texts;
  const TPasteForm form = PasteForm(60, texts);
  TForm* main = form.Form;
  form.Memo->OnEnter = [&](TObject*) { texts.Set("focus", "memo"); };
  form.Memo->SetText("keep me");
  texts.Set("memo", "keep me");

  std::vector<std::string> failures;
  WithPerson(failures, [&](TPerson& p, Window w) {
    p.Click(w, 150, 60);
    if (!p.WaitForKeyboard(w)) failures.push_back("the window has no keyboard");
    if (!WaitUntil([&] { return texts.Get("focus") == "memo"; })) failures.push_back("the click missed the memo");
    // One paste of Text from xclip, stopped for Seconds once its first piece (about 1 MB of 3)
    // is out and before its last; false when it sent them all before it could be stopped
    // (that paste is then whole, and the caller tries again).
    const auto pauseInTheMiddle = [&](const std::string& Name, const std::string& Text, int Seconds) {
      TXclip xclip(Text);
      if (!xclip.Holds()) {
        failures.push_back(Name + ": xclip did not get the clipboard");
        return true;
      }
      const std::string before = texts.Get("memo");
      const long long start = xclip.Written();
      PasteOverAll(p);
      bool stopped = false;
      const auto end = Clock::now() + std::chrono::duration<double>(Patience);
      while (Clock::now() < end && xclip.Running()) {
        if (xclip.Written() - start >= 1000000) {
          xclip.Stop();
          stopped = xclip.Written() - start < static_cast<long long>(Text.size());
          break;
        }
      }
      if (stopped) std::this_thread::sleep_for(std::chrono::seconds(Seconds));
      xclip.Continue();
      std::string got;
      if (!WaitUntil([&] {
            got = texts.Get("memo");
            return TypedAfter(got, Text) || (stopped && TypedAfter(got, before));
          }))
        failures.push_back(Name + (stopped ? "" : " (sent whole before it could be stopped)") +
                           ": the paste is neither whole nor nothing: " + Difference(got, Text + "z") + ", \"" +
                           got.substr(0, 12) + "\" ... \"" + got.substr(got.size() - std::min<size_t>(got.size(), 8)) +
                           "\", " + std::to_string(before.size()) + " bytes before");
      if (!stopped) return false;
      RecordProperty("Pasted" + std::to_string(Seconds), TypedAfter(got, Text) ? "whole" : "nothing");
      // xclip serves one reader at a time: while it were stuck with the paste's pieces,
      // another program would get nothing from it.
      std::string again;
      if (!WaitUntil([&] { return (again = Output("timeout 30 xclip -selection clipboard -o")) == Text; }))
        failures.push_back(Name + ": another program then read " + Difference(again, Text));
      // The next paste, into an empty memo.
      p.KeyWith(XK_Control_L, XK_a);
      p.Key(XK_BackSpace);
      if (!WaitUntil([&] { return texts.Get("memo").empty(); }))
        failures.push_back(Name + ": the memo was not emptied");
      PasteOverAll(p);
      if (!WaitUntil([&] { return TypedAfter(got = texts.Get("memo"), Text); }))
        failures.push_back(Name + ": the next paste is " + Difference(got, Text + "z"));
      return true;
    };
    for (const auto& [seconds, mark] : std::vector<std::pair<int, char>>{{2, 'P'}, {3, 'Q'}, {8, 'R'}}) {
      const std::string name = "a pause of " + std::to_string(seconds) + " s";
      const std::string text = LargeText(3000000, mark);
      bool stopped = false;
      for (int attempt = 0; attempt < 5 && !stopped; ++attempt) stopped = pauseInTheMiddle(name, text, seconds);
      if (!stopped) failures.push_back(name + ": xclip was never stopped in the middle of its pieces");
    }
  });
  delete main;
}

}  // namespace
