// A program whose X server goes while a key is held in its edit (the server repeats it), at
// another moment of the repeat each time: the program says why, once, and is gone soon, every
// time. Each trial starts the small program of tests/platform/programs/desktop_program.cpp on
// an X server of its own, holds a key through a connection of the test's that stays open until
// the server is gone, and ends the server.
// Beside it, the end itself: in a program that its terminal would stop, and in threads that
// all end the program at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qelhost/internal/ending.h"
#include "tests/shared/desktop_program_helpers.h"  // last: the X headers' macros

using namespace desktop_helpers;

namespace {

// The connections that hold keys: once their server is gone, any call on them would end
// this process, so they are kept, untouched, to its end.
std::vector<Display*>& Holders() {
  static std::vector<Display*> holders;
  return holders;
}

TEST(DesktopEnding, LostServerWhileAKeyIsHeld) {
  const std::string message = "The connection to the display was lost: the program ends.";
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    TProgram program("edit", server.Display());
    {
      TPerson p(server.Display());
      ASSERT_TRUE(p.Connected());
      const Window w = p.WaitFor("Program window");
      ASSERT_NE(w, 0u) << program.Output();
      ASSERT_TRUE(p.WaitForKeyboard(w)) << "the window never got the keyboard";
      p.Click(w, 30, 20);
    }
    Display* holder = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(holder, nullptr);
    Holders().push_back(holder);
    XTestFakeKeyEvent(holder, XKeysymToKeycode(holder, XK_a), True, 0);
    XSync(holder, False);
    ASSERT_TRUE(WaitUntil([&] { return program.Output().find("changed") != std::string::npos; }))
        << "the key typed nothing: " << program.Output();
    // Held from 0.7 to 1.6 s: past the server's delay of its repeat, in changing phases of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(700 + 100 * trial));
    server.Stop();
    const auto stopped = Clock::now();
    const bool ended = program.Ended(Patience);
    const double seconds = std::chrono::duration<double>(Clock::now() - stopped).count();
    RecordProperty("SecondsToEnd" + std::to_string(trial), std::to_string(seconds));
    ASSERT_TRUE(ended) << "the program still ran " << seconds << " s after its server went:\n" << program.Output();
    EXPECT_EQ(program.ExitCode(), 1) << program.Output();
    const std::string said = program.Output();
    const size_t at = said.find(message);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(message, at + 1), std::string::npos) << "said more than once:\n" << said;
  }
}

// Reads what is there to read from Fd, without waiting, onto Text.
void ReadAvailable(int Fd, std::string& Text) {
  char buffer[4096];
  for (;;) {
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return;
    const ssize_t n = ::read(Fd, buffer, sizeof buffer);
    if (n <= 0) return;
    Text.append(buffer, static_cast<size_t>(n));
  }
}

// fork(), with what this process keeps for its streams written out first (else the child
// would write it again).
pid_t ForkFlushed() {
  std::fflush(stdout);
  std::fflush(stderr);
  return ::fork();
}

// Waits for Child to end, reading what comes from each of Streams (a descriptor and the text it
// goes onto) meanwhile and once more at the end. When Child does not end in time, Stuck (the
// child unless given) is killed and Child waited for. Whether Child ended, and its status in Code.
bool AwaitEnd(pid_t Child, int& Code, std::initializer_list<std::pair<int, std::string*>> Streams, pid_t Stuck = 0) {
  const auto read = [&] {
    for (const auto& [fd, text] : Streams) ReadAvailable(fd, *text);
  };
  const bool ended = WaitUntil([&] {
    read();
    return ::waitpid(Child, &Code, WNOHANG) == Child;
  });
  if (!ended) {
    ::kill(Stuck != 0 ? Stuck : Child, SIGKILL);
    ::waitpid(Child, &Code, 0);
  }
  read();
  return ended;
}

// A program started in the background of a terminal that stops whoever writes to it from
// the background (stty tostop), its messages going elsewhere: when its display goes it says
// so, and ends, with what it had for the terminal written out. A stopped program would
// never end: the timer that ends it can only do so once it runs on.
TEST(DesktopEnding, EndsInTheBackgroundOfATerminal) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string slave = ::ptsname(terminal);
  int said[2], told[2];  // the program's standard error; its process id
  ASSERT_EQ(::pipe(said), 0);
  ASSERT_EQ(::pipe(told), 0);
  // A session of its own, with the terminal as its controlling one and itself in front.
  const pid_t session = ForkFlushed();
  ASSERT_GE(session, 0);
  if (session == 0) {
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);
    termios t{};
    if (tty < 0 || ::tcgetattr(tty, &t) != 0) ::_exit(90);
    t.c_lflag |= TOSTOP;
    if (::tcsetattr(tty, TCSANOW, &t) != 0) ::_exit(91);
    const pid_t program = ::fork();
    if (program == 0) {
      ::setpgid(0, 0);  // in the background
      ::dup2(tty, STDOUT_FILENO);
      ::dup2(said[1], STDERR_FILENO);
      std::fputs("written before the end", stdout);  // kept in the stream's buffer
      plat::ctl::EndProgram(plat::ctl::DisplayLostMessage);
    }
    ::setpgid(program, program);
    if (::write(told[1], &program, sizeof program) != sizeof program) ::_exit(92);
    int status = 0;
    ::waitpid(program, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
  }
  ::close(said[1]);
  ::close(told[1]);
  pid_t program = 0;
  ASSERT_EQ(::read(told[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  std::string message, shown;
  int status = 0;
  const bool ended = AwaitEnd(session, status, {{said[0], &message}, {terminal, &shown}}, program);
  ::close(said[0]);
  ::close(told[0]);
  ::close(terminal);
  ASSERT_TRUE(ended) << "the program still ran " << Patience << " s after its message: \"" << message << "\"";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_NE(message.find("The connection to the display was lost: the program ends."), std::string::npos) << message;
  EXPECT_NE(shown.find("written before the end"), std::string::npos) << "the terminal showed \"" << shown << "\"";
}

// A program whose standard error is a pipe that another process made non-blocking (it shares
// the pipe), full at the moment the display goes: the message waits for the room its reader
// makes and comes whole, after all written before it, and the status is 1; so too when a
// signal that the program handles comes while it waits.
TEST(DesktopEnding, SaysItOnAStreamThatIsFullForAMoment) {
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "a signal meets the wait" : "no signal");
    int said[2], full[2];  // the program's standard error; its word that the pipe is full
    ASSERT_EQ(::pipe(said), 0);
    ASSERT_EQ(::pipe(full), 0);
    const pid_t child = ForkFlushed();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(said[0]);
      ::close(full[0]);
      ::dup2(said[1], STDERR_FILENO);
      ::fcntl(STDERR_FILENO, F_SETFL, ::fcntl(STDERR_FILENO, F_GETFL) | O_NONBLOCK);
      // Filled to the last byte: a large write refused, then single bytes.
      const std::string filler(4096, 'x');
      while (::write(STDERR_FILENO, filler.data(), filler.size()) > 0) {
      }
      while (::write(STDERR_FILENO, "x", 1) == 1) {
      }
      if (signalled) {
        // A handled signal 100 ms on, while the message waits for room.
        struct sigaction noted {};
        noted.sa_handler = [](int) {};
        ::sigaction(SIGUSR1, &noted, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGUSR1;
        timer_t timer;
        itimerspec due{};
        due.it_value.tv_nsec = 100'000'000;
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || ::timer_settime(timer, 0, &due, nullptr) != 0)
          ::_exit(91);
      }
      if (::write(full[1], "f", 1) != 1) ::_exit(90);
      plat::ctl::EndProgram(plat::ctl::DisplayLostMessage);
    }
    ::close(said[1]);
    ::close(full[1]);
    char word = 0;
    const bool filled = ::read(full[0], &word, 1) == 1;
    ::close(full[0]);
    // The reader makes room once the program has met the full pipe: it has ended, or it sleeps
    // (it waits for the room).
    WaitUntil([&] {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
        return true;
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      const std::string fields(std::istreambuf_iterator<char>(stat), {});
      const size_t name = fields.rfind(')');
      return name != std::string::npos && fields.compare(name + 1, 3, " S ") == 0;
    });
    // And, with the signal, once the signal has come.
    if (signalled) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::string message;
    int status = 0;
    const bool ended = AwaitEnd(child, status, {{said[0], &message}});
    ::close(said[0]);
    ASSERT_TRUE(filled) << "the program did not fill its stream";
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::string line = std::string(plat::ctl::DisplayLostMessage) + "\n";
    EXPECT_EQ(message.find_first_not_of('x'), message.size() - line.size())
        << message.size() << " bytes, ending \""
        << message.substr(message.size() - std::min<size_t>(message.size(), 80)) << "\"";
    EXPECT_TRUE(message.ends_with(line));
  }
}

// Several threads of the host meet the broken connection at once (the event loop, the
// clipboard's thread, a flush of a key's repeat): one of them ends the process, with its
// message alone and whole, and the status is 1, in every round.
TEST(DesktopEnding, ThreadsThatEndAtOnceSayItOnce) {
  constexpr int Threads = 8;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ForkFlushed();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(said[1], STDERR_FILENO);
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&ready, t] {
          char message[] = "0 lost";
          message[0] = static_cast<char>('0' + t);
          ++ready;
          while (ready < Threads) std::this_thread::yield();
          plat::ctl::EndProgram(message);
        });
      for (std::thread& t : threads) t.join();
      ::_exit(90);
    }
    ::close(said[1]);
    std::string message;
    int status = 0;
    const bool ended = AwaitEnd(child, status, {{said[0], &message}});
    ::close(said[0]);
    ASSERT_TRUE(ended) << "the program did not end: \"" << message << "\"";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(message.size(), 7u) << "\"" << message << "\"";
    EXPECT_EQ(message.substr(1), " lost\n") << "\"" << message << "\"";
  }
}

}  // namespace
