// The X clipboard as the desktop host serves and reads it itself, on a connection and a thread
// of its own. Texts too large for one request of the server go out in pieces (INCR) from a
// window of this connection (SDL sends smaller ones itself, in one piece); the text of
// another program comes in, whole or in pieces, through a window of this connection too. The
// thread keeps the connection moving while the program's loop is busy or asleep: a program
// that reads a large text from us gets every piece, and an owner whose paste was given up on
// is taken to the end of what it sends, so that it is free for others. The thread makes every
// X call without a lock, so that a connection that breaks inside one ends the program (as
// SDL's connection does); the program's thread waits for it only while it shows signs of life.
#include "qelhost/internal/x11_clipboard.h"

#include "qelhost/internal/clipboard.h"
#include "qelhost/internal/ending.h"
#include "qelhost/internal/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Last: it defines min and max as macros. Its display structure tells which resources are
// the connection's own.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace plat::ctl::x11 {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the owner of the clipboard may stay silent while we wait for its answer or for the
// next piece of its text: long enough for a program that is busy for a moment, or a machine
// that is, short enough for a person who waits for the paste.
constexpr milliseconds Patience{5000};
// How long a program that reads our text may leave a piece untaken before the transfer is
// dropped, and how long a window whose paste was given up on waits for its owner to go on.
constexpr milliseconds Abandon{60000};
// The bytes of each piece of a text we send in pieces.
constexpr size_t PieceBytes = 256 * 1024;

// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(const std::string& Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  for (const char ch : Bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A text we send in pieces to the window of a program that asked for it.
struct TOutgoing {
  ::Window Requestor = 0;
  Atom Property = 0;
  std::shared_ptr<const std::string> Text;
  size_t Sent = 0;
  TClock::time_point Due;  // dropped when the requestor has not taken the last piece by then
};

// A paste under way, or a look at the types the owner offers: the window it asks through,
// what it waits for, and what came.
struct TIncoming {
  enum class TStage { Time, Answer, Pieces };
  TStage Stage = TStage::Time;
  int Format = 8;             // of the items asked for: 8 for text, 32 for a list of types
  std::vector<Atom> Targets;  // still to ask for, the first under way
  Time Stamp = 0;
  Atom Type = 0;
  std::string Bytes;
  TClock::time_point Due;
};

// A window whose paste was given up on: its owner may still answer and send pieces, which are
// taken off as they come, so that it goes on to its end and is free again. The window goes
// once its owner has been silent for long: an owner that is done may still touch it (stop
// watching it), and one that meets it gone may end with an error.
struct TRetired {
  ::Window Window = 0;
  TClock::time_point Due;
  // The owner's answer has come: a new value of the property is a piece, taken off at once.
  // Before it, a new value waits for the answer's notice, as the owner may watch the window
  // for the taking off of an announcement of pieces only from its notice on.
  bool Answered = false;
};

class TClipboardThread {
 public:
  // The connection to the server named Name (SDL's connection's); false when it cannot
  // be opened.
  bool Start(const char* Name);

  // What the clipboard's owner, another program, offers.
  enum class TOffer { Text, NoText, Silent, Unlisted };

  // The text of the clipboard's owner: true with the text when it gave text, whole; false
  // when it gave none, or the paste was given up on.
  bool Read(std::string& Text);
  // From the owner's list of types (TARGETS): Text or NoText; Silent when it did not answer
  // in time, Unlisted when it refused to list them.
  TOffer Types();
  // Takes the clipboard with Text; false when the server did not give it.
  bool Own(std::string Text);
  // The text we hold stops being offered (SDL takes the clipboard next).
  void Release();
  // Our window owns the clipboard; the text we hold then (null for none).
  bool Owner(unsigned long Window, std::shared_ptr<const std::string>& Text);

  Display* Connection() const { return FDisplay.load(); }

 private:
  // Commands of the program's thread.
  enum class TCommand { Idle, Read, Types, Own };
  // The thread's answer to a command.
  struct TAnswer {
    bool Got = false;     // the command did what it was to do
    bool Silent = false;  // the owner was waited for in vain
    std::string Bytes;    // what came: a text, or a list of types (longs)
  };

  void Run();
  void Wake();
  // Sends Command, with Argument, to the thread and waits for its answer. Raises
  // EClipboardException when the thread shows no sign of life for ClipboardUnansweredSeconds,
  // before it took an earlier command or before it answers this one.
  TAnswer Send(TCommand Command, std::string Argument);
  // Waits until Done holds, while the thread shows signs of life; false once it has shown
  // none for ClipboardUnansweredSeconds, counted from the call or from its last sign, whichever
  // came later. The server gone from SDL's connection meanwhile ends the program at once.
  bool AwaitThread(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Done);
  // The thread has done something: it took an event off the connection and handled it.
  void Lived();
  // The thread's answer to the command it took.
  void Reply(TAnswer Answer);
  [[noreturn]] static void Lost();
  void TakeCommand();
  int Timeout() const;
  void Handle(const XEvent& E);
  void CheckDue();

  // The owner's side.
  void Answer(const XSelectionRequestEvent& R);
  void SendPiece(std::list<TOutgoing>::iterator T);
  void EndOutgoing(std::list<TOutgoing>::iterator T);
  // The reader's side.
  void StartRead(bool Types);
  void AskNext();
  void OnAnswer(const XSelectionEvent& S);
  void OnPiece();
  void FinishRead(bool Got);
  // Silent: the owner stayed silent too long (else it sent what was not asked for).
  void GiveUp(bool Silent);
  void OnRetired(const XEvent& E);
  bool TakeProperty(::Window W, Atom Property, Atom& Type, int& Format, unsigned long& Items, std::string& Bytes);

  std::atomic<Display*> FDisplay{nullptr};
  int FWake = -1;
  ::Window FOwnerWindow = 0;
  std::atomic<unsigned long> FOwnerId{0};
  Atom FClipboard = 0, FTargets = 0, FUtf8 = 0, FIncr = 0, FProperty = 0, FStamp = 0;

  // Shared with the program's thread. Nothing is called on the connection under FMutex: a
  // connection that breaks inside a call ends the program from this thread.
  std::mutex FMutex;
  std::condition_variable FDoneSignal;
  TCommand FCommand = TCommand::Idle;
  uint64_t FAsked = 0;                       // commands sent
  uint64_t FAnswered = 0;                    // commands answered
  std::string FArgument;                     // Own's text
  TAnswer FAnswer;                           // of the last command answered
  std::shared_ptr<const std::string> FText;  // the text we own, null while we hold none
  // When the thread last handled an event (its sign of life), in ticks of TClock. Waking up
  // for a command is none: a thread that then hangs in its first call would seem alive.
  std::atomic<TClock::rep> FLived{0};

  // The thread's own.
  std::list<TOutgoing> FOutgoing;
  ::Window FReadWindow = 0;  // the window pastes ask through, until one is given up on
  std::unique_ptr<TIncoming> FIncoming;
  std::list<TRetired> FRetired;
};

bool TClipboardThread::Start(const char* Name) {
  Display* d = XOpenDisplay(Name);
  if (d == nullptr) return false;
  FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWake < 0) {
    XCloseDisplay(d);
    return false;
  }
  FClipboard = XInternAtom(d, "CLIPBOARD", False);
  FTargets = XInternAtom(d, "TARGETS", False);
  FUtf8 = XInternAtom(d, "UTF8_STRING", False);
  FIncr = XInternAtom(d, "INCR", False);
  FProperty = XInternAtom(d, "QEL_CLIPBOARD", False);
  FStamp = XInternAtom(d, "QEL_CLIPBOARD_TIME", False);
  FOwnerWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XFlush(d);
  FOwnerId = FOwnerWindow;
  FDisplay = d;
  // The server gone (the display closed) ends the program, on whichever connection of the
  // program finds it out first.
  XSetIOErrorExitHandler(
      d, [](Display*, void*) { Lost(); }, nullptr);
  // Kept to the end of the process, as the host is: nothing joins it.
  std::thread([this] { Run(); }).detach();
  return true;
}

void TClipboardThread::Wake() {
  const uint64_t one = 1;
  if (write(FWake, &one, sizeof one) < 0) {
    // Already signalled: the counter is not read yet.
  }
}

void TClipboardThread::Lived() { FLived = TClock::now().time_since_epoch().count(); }

bool TClipboardThread::AwaitThread(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Done) {
  const auto unanswered = std::chrono::seconds(ClipboardUnansweredSeconds);
  // How often SDL's connection is looked at meanwhile: the thread may hang on a connection of
  // its own that the server's end has not reached.
  constexpr milliseconds look{100};
  const TClock::time_point called = TClock::now();
  for (;;) {
    const TClock::time_point due = std::max(called, TClock::time_point(TClock::duration(FLived.load()))) + unanswered;
    const TClock::time_point now = TClock::now();
    if (now >= due) return Done();
    if (FDoneSignal.wait_until(Lock, std::min(due, now + look), Done)) return true;
    CheckConnection();
  }
}

TClipboardThread::TAnswer TClipboardThread::Send(TCommand Command, std::string Argument) {
  std::unique_lock<std::mutex> lock(FMutex);
  const bool copying = Command == TCommand::Own;
  // A command given up on earlier is answered first.
  if (!AwaitThread(lock, [&] { return FAnswered == FAsked; })) RaiseClipboardUnanswered(copying);
  FCommand = Command;
  FArgument = std::move(Argument);
  const uint64_t asked = ++FAsked;
  Wake();
  // A read is answered at the latest Patience after its owner last gave a sign of life.
  if (!AwaitThread(lock, [&] { return FAnswered == asked; })) RaiseClipboardUnanswered(copying);
  return std::move(FAnswer);
}

bool TClipboardThread::Read(std::string& Text) {
  TAnswer answer = Send(TCommand::Read, std::string());
  Text = answer.Got ? std::move(answer.Bytes) : std::string();
  return answer.Got;
}

TClipboardThread::TOffer TClipboardThread::Types() {
  const TAnswer answer = Send(TCommand::Types, std::string());
  if (answer.Silent) return TOffer::Silent;
  if (!answer.Got) return TOffer::Unlisted;
  std::vector<long> types(answer.Bytes.size() / sizeof(long));
  std::memcpy(types.data(), answer.Bytes.data(), types.size() * sizeof(long));
  // The targets a paste asks for (ClipboardText).
  for (const long t : types)
    if (static_cast<Atom>(t) == FUtf8 || static_cast<Atom>(t) == XA_STRING) return TOffer::Text;
  return TOffer::NoText;
}

bool TClipboardThread::Own(std::string Text) { return Send(TCommand::Own, std::move(Text)).Got; }

void TClipboardThread::Release() {
  // Transfers under way go on with the text they began with.
  std::lock_guard<std::mutex> lock(FMutex);
  FText = nullptr;
}

void TClipboardThread::Lost() {
  // Xlib ends the process when this returns: while exit runs on another thread, this one
  // waits for its end.
  if (ending::Exiting) {
    for (;;) pause();
  }
  // Whatever the program's thread waits for, and whatever lock it holds.
  EndProgram(DisplayLostMessage);
}

bool TClipboardThread::Owner(unsigned long Window, std::shared_ptr<const std::string>& Text) {
  if (Window == 0 || Window != FOwnerId.load()) return false;
  std::lock_guard<std::mutex> lock(FMutex);
  Text = FText;
  return true;
}

void TClipboardThread::Run() {
  Display* d = FDisplay;
  for (;;) {
    pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {FWake, POLLIN, 0}};
    if (XPending(d) == 0) poll(p, 2, Timeout());
    uint64_t count = 0;
    if (read(FWake, &count, sizeof count) > 0) TakeCommand();
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      Handle(e);
      Lived();
    }
    CheckDue();
    XFlush(d);
  }
}

void TClipboardThread::TakeCommand() {
  TCommand command;
  std::string argument;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    command = FCommand;
    FCommand = TCommand::Idle;
    argument = std::move(FArgument);
    FArgument.clear();
  }
  switch (command) {
    case TCommand::Idle:
      return;
    case TCommand::Read:
    case TCommand::Types:
      StartRead(command == TCommand::Types);
      return;
    case TCommand::Own: {
      // Requests for the text that come meanwhile wait in the queue of this thread.
      auto text = std::make_shared<const std::string>(std::move(argument));
      XSetSelectionOwner(FDisplay, FClipboard, FOwnerWindow, CurrentTime);
      const bool owned = XGetSelectionOwner(FDisplay, FClipboard) == FOwnerWindow;
      {
        std::lock_guard<std::mutex> lock(FMutex);
        FText = owned ? std::move(text) : nullptr;
      }
      Reply({owned, false, std::string()});
      return;
    }
  }
}

void TClipboardThread::Reply(TAnswer Answer) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FAnswer = std::move(Answer);
    FAnswered = FAsked;
  }
  FDoneSignal.notify_all();
}

int TClipboardThread::Timeout() const {
  TClock::time_point due = TClock::time_point::max();
  for (const TOutgoing& t : FOutgoing) due = std::min(due, t.Due);
  for (const TRetired& r : FRetired) due = std::min(due, r.Due);
  if (FIncoming != nullptr) due = std::min(due, FIncoming->Due);
  if (due == TClock::time_point::max()) return -1;
  const auto left = std::chrono::duration_cast<milliseconds>(due - TClock::now()).count() + 1;
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

void TClipboardThread::Handle(const XEvent& E) {
  switch (E.type) {
    case SelectionRequest:
      Answer(E.xselectionrequest);
      return;
    case SelectionClear:
      if (E.xselectionclear.window == FOwnerWindow && E.xselectionclear.selection == FClipboard) {
        std::lock_guard<std::mutex> lock(FMutex);
        FText = nullptr;
      }
      return;
    case DestroyNotify:
      // A program that asked for our text is gone with its window.
      for (auto t = FOutgoing.begin(); t != FOutgoing.end();) {
        auto next = std::next(t);
        if (t->Requestor == E.xdestroywindow.window) FOutgoing.erase(t);
        t = next;
      }
      return;
    case PropertyNotify: {
      const XPropertyEvent& p = E.xproperty;
      if (p.state == PropertyDelete) {
        const auto t = std::find_if(FOutgoing.begin(), FOutgoing.end(), [&](const TOutgoing& T) {
          return T.Requestor == p.window && T.Property == p.atom;
        });
        if (t != FOutgoing.end()) SendPiece(t);
        return;
      }
      if (FIncoming != nullptr && p.window == FReadWindow) {
        if (FIncoming->Stage == TIncoming::TStage::Time && p.atom == FStamp) {
          FIncoming->Stamp = p.time;
          AskNext();
        } else if (FIncoming->Stage == TIncoming::TStage::Pieces && p.atom == FProperty) {
          OnPiece();
        }
        return;
      }
      OnRetired(E);
      return;
    }
    case SelectionNotify:
      if (FIncoming != nullptr && E.xselection.requestor == FReadWindow) {
        OnAnswer(E.xselection);
        return;
      }
      OnRetired(E);
      return;
    default:
      return;
  }
}

void TClipboardThread::CheckDue() {
  const TClock::time_point now = TClock::now();
  for (auto t = FOutgoing.begin(); t != FOutgoing.end();) {
    auto next = std::next(t);
    if (t->Due <= now) EndOutgoing(t);
    t = next;
  }
  for (auto r = FRetired.begin(); r != FRetired.end();) {
    auto next = std::next(r);
    if (r->Due <= now) {
      XDestroyWindow(FDisplay, r->Window);
      FRetired.erase(r);
    }
    r = next;
  }
  if (FIncoming != nullptr && FIncoming->Due <= now) GiveUp(true);
}

// --- The owner's side ---

void TClipboardThread::Answer(const XSelectionRequestEvent& R) {
  Display* d = FDisplay;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = R.requestor;
  reply.xselection.selection = R.selection;
  reply.xselection.target = R.target;
  reply.xselection.time = R.time;
  reply.xselection.property = 0;  // refused
  std::shared_ptr<const std::string> text;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    text = FText;
  }
  // An old client names no property: the target's name serves.
  const Atom property = R.property != 0 ? R.property : R.target;
  if (text != nullptr && R.owner == FOwnerWindow && R.selection == FClipboard) {
    if (R.target == FTargets) {
      const Atom targets[] = {FTargets, FUtf8};
      XChangeProperty(d, R.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      reply.xselection.property = property;
    } else if (R.target == FUtf8) {
      // The requestor's deletion of each piece asks for the next: it is watched before the
      // first is announced. Its window's end ends the transfer.
      XSelectInput(d, R.requestor, PropertyChangeMask | StructureNotifyMask);
      const long size = static_cast<long>(std::min<size_t>(text->size(), LONG_MAX));
      XChangeProperty(d, R.requestor, property, FIncr, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      FOutgoing.push_back({R.requestor, property, text, 0, TClock::now() + Abandon});
      reply.xselection.property = property;
    }
  }
  XSendEvent(d, R.requestor, False, NoEventMask, &reply);
}

void TClipboardThread::SendPiece(std::list<TOutgoing>::iterator T) {
  const size_t n = std::min(PieceBytes, T->Text->size() - T->Sent);
  XChangeProperty(FDisplay, T->Requestor, T->Property, FUtf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(T->Text->data() + T->Sent), static_cast<int>(n));
  T->Sent += n;
  T->Due = TClock::now() + Abandon;
  // The empty piece ends the text: we are done with it.
  if (n == 0) EndOutgoing(T);
}

void TClipboardThread::EndOutgoing(std::list<TOutgoing>::iterator T) {
  const ::Window requestor = T->Requestor;
  FOutgoing.erase(T);
  // The window stays watched while another transfer to it goes on.
  for (const TOutgoing& t : FOutgoing)
    if (t.Requestor == requestor) return;
  XSelectInput(FDisplay, requestor, NoEventMask);
}

// --- The reader's side ---

bool TClipboardThread::TakeProperty(::Window W, Atom Property, Atom& Type, int& Format, unsigned long& Items,
                                    std::string& Bytes) {
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Type = 0;
  Format = 0;
  Items = 0;
  const bool got = XGetWindowProperty(FDisplay, W, Property, 0, INT_MAX / 4, True, AnyPropertyType, &Type, &Format,
                                      &Items, &after, &data) == Success;
  Bytes.clear();
  // Xlib gives 32-bit items as longs.
  if (got && data != nullptr && Format == 8) Bytes.assign(reinterpret_cast<const char*>(data), Items);
  if (got && data != nullptr && Format == 32) Bytes.assign(reinterpret_cast<const char*>(data), Items * sizeof(long));
  if (data != nullptr) XFree(data);
  return got;
}

void TClipboardThread::StartRead(bool Types) {
  Display* d = FDisplay;
  if (FReadWindow == 0) {
    FReadWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // The server's time, the answer's property and the pieces of a text sent in pieces come
    // as property changes.
    XSelectInput(d, FReadWindow, PropertyChangeMask);
  }
  FIncoming = std::make_unique<TIncoming>();
  FIncoming->Format = Types ? 32 : 8;
  FIncoming->Targets = Types ? std::vector<Atom>{FTargets} : std::vector<Atom>{FUtf8, XA_STRING};
  FIncoming->Due = TClock::now() + Patience;
  // The server's time now marks the request apart from earlier ones: an empty append to a
  // property of the window brings it.
  const unsigned char none = 0;
  XChangeProperty(d, FReadWindow, FStamp, XA_STRING, 8, PropModeAppend, &none, 0);
}

void TClipboardThread::AskNext() {
  FIncoming->Stage = TIncoming::TStage::Answer;
  FIncoming->Due = TClock::now() + Patience;
  XConvertSelection(FDisplay, FClipboard, FIncoming->Targets.front(), FProperty, FReadWindow, FIncoming->Stamp);
}

void TClipboardThread::OnAnswer(const XSelectionEvent& S) {
  TIncoming& in = *FIncoming;
  // Owners echo the request's time; a few give CurrentTime instead.
  if (in.Stage != TIncoming::TStage::Answer || S.selection != FClipboard ||
      (S.time != in.Stamp && S.time != CurrentTime) || (S.property != FProperty && S.property != 0))
    return;
  if (S.property == 0 || S.target != in.Targets.front()) {
    // Refused: the next target, if any.
    in.Targets.erase(in.Targets.begin());
    if (in.Targets.empty()) {
      FinishRead(false);
      return;
    }
    AskNext();
    return;
  }
  int format = 0;
  unsigned long items = 0;
  if (!TakeProperty(FReadWindow, FProperty, in.Type, format, items, in.Bytes)) {
    FinishRead(false);
    return;
  }
  if (in.Type == FIncr) {
    // Taking the announcement off asked for the first piece.
    in.Stage = TIncoming::TStage::Pieces;
    in.Type = 0;
    in.Bytes.clear();
    in.Due = TClock::now() + Patience;
    return;
  }
  FinishRead(format == in.Format);
}

void TClipboardThread::OnPiece() {
  TIncoming& in = *FIncoming;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  std::string piece;
  if (!TakeProperty(FReadWindow, FProperty, type, format, items, piece)) {
    GiveUp(false);
    return;
  }
  if (type == 0) return;  // taken with an earlier notice
  in.Due = TClock::now() + Patience;
  if (in.Type == 0) in.Type = type;
  if (items == 0) {
    FinishRead(true);
    return;
  }
  if (format != in.Format) {
    // Not what was asked for: the rest is taken off and dropped.
    GiveUp(false);
    return;
  }
  in.Bytes += piece;
}

void TClipboardThread::FinishRead(bool Got) {
  TAnswer answer;
  if (Got && (FIncoming->Format == 32 || FIncoming->Type == FUtf8)) {
    answer = {true, false, std::move(FIncoming->Bytes)};
  } else if (Got && FIncoming->Type == XA_STRING) {
    answer = {true, false, Latin1ToUtf8(FIncoming->Bytes)};
  }
  FIncoming = nullptr;
  Reply(std::move(answer));
}

void TClipboardThread::GiveUp(bool Silent) {
  // The window is not asked through again: its owner may still write to it.
  FRetired.push_back({FReadWindow, TClock::now() + Abandon, FIncoming->Stage == TIncoming::TStage::Pieces});
  FReadWindow = 0;
  FIncoming = nullptr;
  Reply({false, Silent, std::string()});
}

void TClipboardThread::OnRetired(const XEvent& E) {
  const ::Window w = E.type == SelectionNotify ? E.xselection.requestor : E.xproperty.window;
  const auto r = std::find_if(FRetired.begin(), FRetired.end(), [&](const TRetired& R) { return R.Window == w; });
  if (r == FRetired.end()) return;
  r->Due = TClock::now() + Abandon;
  // A late answer, at its notice, or a piece: taken off (which asks for the next) and dropped.
  if (E.type == SelectionNotify) r->Answered = true;
  if ((E.type == SelectionNotify && E.xselection.property == FProperty) ||
      (E.type == PropertyNotify && r->Answered && E.xproperty.atom == FProperty)) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    std::string bytes;
    TakeProperty(w, FProperty, type, format, items, bytes);
  }
}

// Set once, before its thread starts; read by the error handler on any thread.
std::atomic<TClipboardThread*> Thread{nullptr};
bool ThreadFailed = false;

// The thread, started on first use on the server of SDL's connection; null when it cannot be.
TClipboardThread* ClipboardThread() {
  if (Thread == nullptr && !ThreadFailed) {
    // Kept to the end of the process: its thread runs until then.
    auto* t = new TClipboardThread;
    Thread = t;
    if (!t->Start(DisplayString(SdlDisplay()))) {
      Thread = nullptr;
      delete t;
      ThreadFailed = true;
    } else {
      ending::NoteExiting();
    }
  }
  return Thread;
}

// The bytes of the largest text SDL can put on the server in one request (a property of the
// root window, then one of each requestor's): the request's own 28 bytes, with the length of
// a big request, leave the rest of the largest request the server takes.
size_t LargestWhole(Display* D) {
  const long words = XExtendedMaxRequestSize(D) > 0 ? XExtendedMaxRequestSize(D) : XMaxRequestSize(D);
  return static_cast<size_t>(words) * 4 - 28;
}

}  // namespace

bool IsClipboardConnection(Display* D) {
  const TClipboardThread* thread = Thread;
  return thread != nullptr && D == thread->Connection();
}

namespace {

// Who answers for the clipboard's contents: false where SDL does (SDL's connection is not
// one of X, its own window holds the clipboard, or the thread cannot start); otherwise true,
// with Asker null when no one holds the clipboard, else the thread that asks Owner.
bool Answering(TClipboardThread*& Asker, ::Window& Owner) {
  Asker = nullptr;
  Display* ours = SdlDisplay();
  if (ours == nullptr) return false;
  Owner = XGetSelectionOwner(ours, XInternAtom(ours, "CLIPBOARD", False));
  if (Owner == 0) return true;
  // SDL answers for its own windows (a form's, or the one it keeps for the clipboard),
  // which this thread would keep from answering: every resource of a connection has the
  // connection's base in the bits outside its mask.
  const auto* connection = reinterpret_cast<const _XDisplay*>(ours);
  if ((Owner & ~connection->resource_mask) == (connection->resource_base & ~connection->resource_mask)) return false;
  Asker = ClipboardThread();
  return Asker != nullptr;
}

}  // namespace

bool ClipboardText(std::string& Text) {
  Text.clear();
  TClipboardThread* thread = nullptr;
  ::Window owner = 0;
  if (!Answering(thread, owner)) return false;
  if (thread == nullptr) return true;
  if (std::shared_ptr<const std::string> own; thread->Owner(owner, own)) {
    Text = own != nullptr ? *own : std::string();
  } else if (!thread->Read(Text)) {
    Text.clear();
  }
  return true;
}

bool ClipboardHasText(bool& Has) {
  Has = false;
  TClipboardThread* thread = nullptr;
  ::Window owner = 0;
  if (!Answering(thread, owner)) return false;
  if (thread == nullptr) return true;
  if (std::shared_ptr<const std::string> own; thread->Owner(owner, own)) {
    Has = own != nullptr && !own->empty();
    return true;
  }
  switch (thread->Types()) {
    case TClipboardThread::TOffer::Text:
      Has = true;
      break;
    case TClipboardThread::TOffer::NoText:
    case TClipboardThread::TOffer::Silent:
      break;
    case TClipboardThread::TOffer::Unlisted: {
      // An owner that does not list its types (which every owner should): only its text tells.
      std::string text;
      Has = thread->Read(text) && !text.empty();
      break;
    }
  }
  return true;
}

bool SetClipboardText(const std::string& Text) {
  Display* ours = SdlDisplay();
  if (ours == nullptr) return false;
  if (Text.size() <= LargestWhole(ours)) {
    // SDL takes the clipboard; a large text we held is no longer offered.
    if (TClipboardThread* thread = Thread) thread->Release();
    return false;
  }
  TClipboardThread* thread = ClipboardThread();
  if (thread == nullptr) return false;
  // Refused only when another client took the clipboard at once: its text is the clipboard's
  // then, as after a copy there (SDL could not send this text).
  thread->Own(Text);
  return true;
}

}  // namespace plat::ctl::x11
