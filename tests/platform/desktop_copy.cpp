// Copies to other programs through the X clipboard, on an X server of the test's own: a text
// copied with Ctrl+C from a memo, of any size, is read back whole by another program (xclip)
// and by the program itself, which goes on running. Texts larger than the server takes in one
// request go out in pieces; one that just fits goes whole. The person acts from a thread of
// its own. A copy whose connection to the server breaks ends the program with the message of a
// lost display, and one that the server leaves unanswered fails with an error: neither hangs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"

#include "tests/shared/watch_helpers.h"

#include "tests/shared/clipboard_helpers.h"
#include "tests/shared/desktop_program_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;
using clipboard_helpers::Difference;
using clipboard_helpers::LargeText;
using clipboard_helpers::Output;
using watch_helpers::TWatch;
using xvfb_helpers::TXvfb;

namespace {

class DesktopCopy : public DesktopTest {};

// Waits for an event of type Type on the window W of the connection D.
bool WaitForEvent(Display* D, ::Window W, int Type, XEvent& E) {
  return WaitUntil([&] { return XCheckTypedWindowEvent(D, W, Type, &E) == True; });
}

// A program that asks for the clipboard's text, takes its first piece and goes, window and
// all, in the middle of the pieces; false when the text did not come in pieces.
bool ReaderLeavesInTheMiddle(Display* D, Atom Clipboard) {
  const ::Window w = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(D, w, PropertyChangeMask);
  const Atom property = XInternAtom(D, "QEL_TEST_PASTE", False);
  XConvertSelection(D, Clipboard, XInternAtom(D, "UTF8_STRING", False), property, w, CurrentTime);
  XFlush(D);
  XEvent e;
  bool inPieces = WaitForEvent(D, w, SelectionNotify, e) && e.xselection.property == property;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Taking the announcement off asks for the first piece.
  inPieces = inPieces && XGetWindowProperty(D, w, property, 0, 1, True, AnyPropertyType, &type, &format, &items, &after,
                                            &data) == Success;
  if (data != nullptr) XFree(data);
  inPieces = inPieces && type == XInternAtom(D, "INCR", False);
  inPieces = inPieces && WaitUntil([&] {
               return XCheckTypedWindowEvent(D, w, PropertyNotify, &e) == True && e.xproperty.atom == property &&
                      e.xproperty.state == PropertyNewValue;
             });
  XDestroyWindow(D, w);
  XSync(D, False);
  return inPieces;
}

// The bytes of the largest text one request of the server can put in a property: the request
// takes 28 bytes of its own (with the length of a big request).
size_t LargestWhole() {
  Display* d = XOpenDisplay(Server().Display().c_str());
  if (d == nullptr) return 0;
  const long words = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
  XCloseDisplay(d);
  return static_cast<size_t>(words) * 4 - 28;
}

// Each text is put in the memo, selected with Ctrl+A and copied with Ctrl+C; xclip reads it
// back, and so does the program (Clipboard()->AsText()). The largest text the server takes in
// one request, one byte more, and a small one after them. A reader that goes in the middle of
// the pieces costs nothing: the next reads the text whole.
TEST_F(DesktopCopy, TextsOfAnySizeCopyWhole) {
  const size_t largest = LargestWhole();
  ASSERT_GT(largest, 1000000u) << "no X server to ask";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"the largest one request takes", LargeText(largest, 'A', true)},
      {"one byte more", LargeText(largest + 1, 'B', true)},
      {"a small text after them", "small after large\n"},
  };

  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Copy test");
  main->SetBounds(40, 60, 300, 200);
  auto* memo = new TMemo(main);
  memo->SetParent(main);
  memo->SetBounds(10, 10, 250, 150);
  std::atomic<bool> entered = false;
  memo->OnEnter = [&](TObject*) { entered = true; };

  // The loop puts case Next's text in the memo (the person asks by setting it), and reads
  // the clipboard back when asked (Read).
  std::mutex mutex;
  int next = -1, shown = -1;
  bool read = false;
  std::string readBack;
  TWatch watch([&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (next != shown) {
      memo->SetText(cases[static_cast<size_t>(next)].second);
      shown = next;
    }
    if (read) {
      readBack = Clipboard()->AsText();
      read = false;
    }
  });

  std::vector<std::string> failures;
  std::thread person([&] {
    TPerson p;
    const Window w = p.Meet("Copy test", failures);
    if (w == 0) return;
    p.Click(w, 100, 60);
    if (!p.WaitForKeyboard(w)) failures.push_back("the window has no keyboard");
    if (!WaitUntil([&] { return entered.load(); })) failures.push_back("the click missed the memo");
    Display* d = XOpenDisplay(Server().Display().c_str());
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const ::Window mine = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
      const auto& [name, text] = cases[i];
      {
        std::lock_guard<std::mutex> lock(mutex);
        next = static_cast<int>(i);
      }
      if (!WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return shown == next;
          }))
        failures.push_back(name + ": the memo never showed the text");
      // The person's window holds the clipboard until the copy takes it.
      XSetSelectionOwner(d, clipboard, mine, CurrentTime);
      XSync(d, False);
      p.KeyWith(XK_Control_L, XK_a);
      p.KeyWith(XK_Control_L, XK_c);
      if (!WaitUntil([&] {
            const ::Window owner = XGetSelectionOwner(d, clipboard);
            return owner != 0 && owner != mine;
          })) {
        failures.push_back(name + ": Ctrl+C did not take the clipboard");
        continue;
      }
      std::string seen = Output("xclip -o -selection clipboard");
      if (seen != text) failures.push_back(name + ": xclip read " + Difference(seen, text));
      if (text.size() > largest) {
        if (!ReaderLeavesInTheMiddle(d, clipboard)) failures.push_back(name + ": the text did not come in pieces");
        if ((seen = Output("xclip -o -selection clipboard")) != text)
          failures.push_back(name + ": after a reader left in the middle, xclip read " + Difference(seen, text));
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        read = true;
      }
      if (!WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !read;
          }))
        failures.push_back(name + ": the program did not read its clipboard");
      std::lock_guard<std::mutex> lock(mutex);
      if (readBack != text) failures.push_back(name + ": the program read " + Difference(readBack, text));
      readBack.clear();
    }
    XDestroyWindow(d, mine);
    XCloseDisplay(d);
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Copy test") == 0; })) failures.push_back("the window did not close");
  });
  Application()->Run();
  person.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  delete main;
}

// A way between the program and an X server, through which the test breaks the program's
// connections: it passes every byte on until a client asks to own a selection
// (SetSelectionOwner), and then closes every connection at once, as a server that goes does
// (Cut), or keeps that request and all after it on that connection from the server, which
// then never answers it, as a server that stops does (Stall), or both: it keeps that
// connection open and silent and closes every other (StallAndCut, a server gone while it
// kept the request unanswered, whose end does not come through the way the request took).
class TXProxy {
 public:
  enum class TMode { Cut, Stall, StallAndCut };

  TXProxy(const std::string& ServerDisplay, TMode Mode) : FMode(Mode) {
    FServerPath = "/tmp/.X11-unix/X" + ServerDisplay.substr(ServerDisplay.find(':') + 1);
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A display number whose port is free: the test's servers listen on no port.
    for (int n = 300; n < 1000 && FDisplay.empty(); ++n) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(6000 + n));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(FListener, 16) == 0)
        FDisplay = "127.0.0.1:" + std::to_string(n);
    }
    if (pipe2(FStop, O_CLOEXEC) != 0) FDisplay.clear();
  }
  ~TXProxy() {
    if (FThread.joinable()) {
      if (write(FStop[1], "x", 1) < 0) ADD_FAILURE() << "the proxy could not be stopped";
      FThread.join();
    }
    for (TLink& l : FLinks) CloseLink(l);
    close(FListener);
    close(FStop[0]);
    close(FStop[1]);
  }
  TXProxy(const TXProxy&) = delete;
  TXProxy& operator=(const TXProxy&) = delete;

  // The display the program names; empty when none could be had.
  const std::string& Display() const { return FDisplay; }
  // Passes bytes on from now on (the listener takes connections before).
  void Start() {
    FThread = std::thread([this] { Run(); });
  }
  // A client asked to own a selection: the connections broke or stalled.
  bool Triggered() const { return FTriggered; }

 private:
  struct TLink {
    int Client = -1, Server = -1;
    std::string Pending;  // the client's bytes not yet passed on
    size_t Skip = 0;      // bytes of the request under way still to pass on
    bool Setup = true;    // the connection's set-up comes first
    bool BigEndian = false;
    bool Stalled = false;
  };

  static void CloseLink(TLink& L) {
    if (L.Client >= 0) close(L.Client);
    if (L.Server >= 0) close(L.Server);
    L.Client = L.Server = -1;
  }
  static bool WriteAll(int Fd, const char* Data, size_t Size) {
    while (Size > 0) {
      const ssize_t n = write(Fd, Data, Size);
      if (n <= 0) return false;
      Data += n;
      Size -= static_cast<size_t>(n);
    }
    return true;
  }
  static uint32_t Number(const TLink& L, size_t At, int Bytes) {
    uint32_t v = 0;
    for (int i = 0; i < Bytes; ++i) {
      const auto b = static_cast<unsigned char>(L.Pending[At + static_cast<size_t>(L.BigEndian ? i : Bytes - 1 - i)]);
      v = (v << 8) | b;
    }
    return v;
  }
  static size_t Padded(uint32_t N) { return (N + 3) / 4 * 4; }

  // Passes on the client's whole requests until the one that asks for a selection; false
  // when the link broke.
  bool FromClient(TLink& L) {
    for (;;) {
      if (L.Skip > 0 && !L.Pending.empty()) {
        const size_t n = std::min(L.Skip, L.Pending.size());
        if (!WriteAll(L.Server, L.Pending.data(), n)) return false;
        L.Pending.erase(0, n);
        L.Skip -= n;
        continue;
      }
      if (L.Skip > 0 || L.Pending.size() < 4) return true;
      if (L.Setup) {
        if (L.Pending.size() < 12) return true;
        L.BigEndian = L.Pending[0] == 'B';
        L.Skip = 12 + Padded(Number(L, 6, 2)) + Padded(Number(L, 8, 2));
        L.Setup = false;
        continue;
      }
      size_t words = Number(L, 2, 2);
      if (words == 0) {  // a big request: its length follows
        if (L.Pending.size() < 8) return true;
        words = Number(L, 4, 4);
      }
      if (static_cast<unsigned char>(L.Pending[0]) == SetSelectionOwnerOpcode) {
        FTriggered = true;
        if (FMode == TMode::Cut) {
          for (TLink& other : FLinks) CloseLink(other);
        } else {
          L.Stalled = true;
          if (FMode == TMode::StallAndCut)
            for (TLink& other : FLinks)
              if (&other != &L) CloseLink(other);
        }
        return true;
      }
      L.Skip = words * 4;
    }
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> p = {{FStop[0], POLLIN, 0}, {FListener, POLLIN, 0}};
      std::vector<std::pair<TLink*, bool>> whose;  // for each further entry: the link, and its client's side
      for (TLink& l : FLinks) {
        if (l.Client < 0 || l.Stalled) continue;
        p.push_back({l.Client, POLLIN, 0});
        whose.emplace_back(&l, true);
        p.push_back({l.Server, POLLIN, 0});
        whose.emplace_back(&l, false);
      }
      if (poll(p.data(), p.size(), -1) < 0) continue;
      if (p[0].revents != 0) return;
      if (p[1].revents != 0) Accept();
      for (size_t i = 2; i < p.size(); ++i) {
        TLink& l = *whose[i - 2].first;
        if (p[i].revents == 0 || l.Client < 0 || l.Stalled) continue;
        char buffer[65536];
        const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          CloseLink(l);
          continue;
        }
        if (!whose[i - 2].second) {
          if (!WriteAll(l.Client, buffer, static_cast<size_t>(n))) CloseLink(l);
          continue;
        }
        l.Pending.append(buffer, static_cast<size_t>(n));
        if (!FromClient(l)) CloseLink(l);
      }
    }
  }

  void Accept() {
    const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    FServerPath.copy(a.sun_path, sizeof a.sun_path - 1);
    if (FTriggered && FMode != TMode::Stall) {
      close(client);
      close(server);
      return;
    }
    if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(client);
      close(server);
      return;
    }
    TLink link;
    link.Client = client;
    link.Server = server;
    FLinks.push_back(std::move(link));
  }

  static constexpr unsigned char SetSelectionOwnerOpcode = 22;
  const TMode FMode;
  std::string FServerPath, FDisplay;
  int FListener = -1;
  int FStop[2] = {-1, -1};
  std::list<TLink> FLinks;
  std::atomic<bool> FTriggered{false};
  std::thread FThread;
};

// A program of its own (this process, forked) on Display that copies a text larger than one
// request takes, once its window has painted. It tells how long a copy that raised took.
TProgram CopyProgram(const std::string& Display) {
  return TProgram(Display, [] {
    const std::string text = LargeText(24000000, 'C');
    TForm* form = nullptr;
    Application()->CreateForm(form);
    form->SetCaption("Cut test");
    form->SetBounds(40, 60, 200, 100);
    bool painted = false, copied = false;
    form->OnPaint = [&](TObject*) { painted = true; };
    TWatch watch([&] {
      if (!painted || copied) return;
      copied = true;
      const auto asked = std::chrono::steady_clock::now();
      try {
        Clipboard()->SetAsText(text);
        std::printf("copied\n");
      } catch (const Exception& e) {
        const auto took = std::chrono::steady_clock::now() - asked;
        std::printf("raised: %s\nafter %lld ms\n", e.what(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
      }
      std::_Exit(0);
    });
    Application()->Run();
    std::_Exit(3);
  });
}

// The program's connections break, or the server stops answering, while the host's thread
// takes the clipboard for a large copy (inside its call that asks for the clipboard). A broken
// connection ends the program at once with the message of a lost display, also while the
// copy's own connection stays silent; a silent server makes the copy fail with an error after
// the host's bound, the one its message names. None leaves the program hanging.
TEST(DesktopCopyBroken, ACopyWhoseConnectionBreaksOrStallsNeverHangs) {
  struct TCase {
    const char* Name;
    TXProxy::TMode Mode;
    int Code;
    const char* Said;
  };
  const TCase cases[] = {
      {"the connection breaks", TXProxy::TMode::Cut, 1, "The connection to the display was lost: the program ends."},
      {"the server stops answering", TXProxy::TMode::Stall, 0,
       "raised: The clipboard of the display did not answer for 10 s: the text was not copied"},
      {"the server goes while the copy's connection is silent", TXProxy::TMode::StallAndCut, 1,
       "The connection to the display was lost: the program ends."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    TXProxy proxy(server.Display(), c.Mode);
    ASSERT_FALSE(proxy.Display().empty()) << "no port for the proxy";
    TProgram program = CopyProgram(proxy.Display());
    ASSERT_TRUE(program.Started());
    proxy.Start();
    const bool ended = program.Ended(Patience);
    const std::string output = program.Output();
    EXPECT_TRUE(proxy.Triggered()) << "the program never asked for the clipboard: " << output;
    ASSERT_TRUE(ended) << "the program still ran after " << Patience << " s: " << output;
    EXPECT_EQ(program.ExitCode(), c.Code) << output;
    EXPECT_NE(output.find(c.Said), std::string::npos) << output;
    // The bound is what is tested here, so the time is checked on both sides: the call that
    // raised waited at least the 10 s its message names, and not twice as long. The margin
    // above is for a machine five times busier than its cores, where the thread that raises
    // may wait its turn for a while after the bound; it stays well short of 20 s.
    if (const size_t after = output.find("\nafter "); after != std::string::npos) {
      const long long ms = std::atoll(output.c_str() + after + 7);
      RecordProperty("MillisecondsToRaise", std::to_string(ms));
      EXPECT_GE(ms, 10000) << output;
      EXPECT_LT(ms, 16000) << output;
    }
  }
}

}  // namespace
