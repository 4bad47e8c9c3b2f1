// The keyboard library's function that this library replaces for the desktop host on Wayland
// (qelhost/keymap_override.cpp): the process finds the replacement,
// which answers the two calls SDL makes that the system's function cannot take; and, for
// each of those calls, the system's own function, asked in a child process, still gets it
// wrong. When a test of the system fails, the system's keyboard library answers that call
// itself, and the replacement's handling of it can be removed (all of the replacement, and
// those tests, once both fail).
#include <gtest/gtest.h>

#include "platform/plat_controls.h"

#include "tests/shared/wayland_helpers.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

struct xkb_context;
struct xkb_keymap;

using namespace wayland_helpers;

namespace {

constexpr char SymsByLevelName[] = "xkb_keymap_key_get_syms_by_level";
using TSymsByLevel = int (*)(xkb_keymap*, uint32_t, uint32_t, uint32_t, const uint32_t**);

// The layout "none" (XKB_LAYOUT_INVALID) that SDL asks with before the compositor names one.
constexpr uint32_t LayoutNone = 0xFFFFFFFFu;
// The keys of the keymap below, by the keyboard library's codes (Linux code + 8), and the
// keysyms on them.
constexpr uint32_t KeyH = 9, KeyI = 10;
constexpr uint32_t SymH = 'h', SymI = 'i';

// The system's keyboard library, opened on its own so that its functions are its own and
// not the ones the process finds first, with the keymap of a keyboard whose layout has no
// name and whose keys have one layout each (what a tool that types text sends).
class TSystemXkb {
 public:
  TSystemXkb() : FLibrary(dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL)) {
    if (FLibrary == nullptr) return;
    const auto newContext = reinterpret_cast<xkb_context* (*)(int)>(dlsym(FLibrary, "xkb_context_new"));
    const auto newKeymap = reinterpret_cast<xkb_keymap* (*)(xkb_context*, const char*, int, int)>(
        dlsym(FLibrary, "xkb_keymap_new_from_string"));
    SymsByLevel = reinterpret_cast<TSymsByLevel>(dlsym(FLibrary, SymsByLevelName));
    if (newContext == nullptr || newKeymap == nullptr || SymsByLevel == nullptr) return;
    FContext = newContext(0);
    if (FContext != nullptr) Keymap = newKeymap(FContext, SmallKeymap({"h", "i"}).c_str(), 1, 0);
  }
  ~TSystemXkb() {
    if (Keymap != nullptr) reinterpret_cast<void (*)(xkb_keymap*)>(dlsym(FLibrary, "xkb_keymap_unref"))(Keymap);
    if (FContext != nullptr) reinterpret_cast<void (*)(xkb_context*)>(dlsym(FLibrary, "xkb_context_unref"))(FContext);
    if (FLibrary != nullptr) dlclose(FLibrary);
  }
  TSystemXkb(const TSystemXkb&) = delete;
  TSystemXkb& operator=(const TSystemXkb&) = delete;

  // Where the library was found, for the messages.
  std::string Path() const {
    Dl_info info{};
    return SymsByLevel != nullptr && dladdr(reinterpret_cast<void*>(SymsByLevel), &info) != 0 ? info.dli_fname
                                                                                              : "libxkbcommon.so.0";
  }

  TSymsByLevel SymsByLevel = nullptr;  // the library's own function
  xkb_keymap* Keymap = nullptr;

 private:
  void* FLibrary;
  xkb_context* FContext = nullptr;
};

// What a call of Function gave: the number of keysyms and the first one; Crashed when the
// process died in the call.
struct TAnswer {
  bool Crashed = false;
  int Count = 0;
  uint32_t First = 0;
};

// Calls Function in a child process, since the system's function may read outside the
// keymap. The child dies of the signal as it comes, without the sanitizer's handler, which
// would report a fault of the library the test asks about.
TAnswer AskInChild(TSymsByLevel Function, xkb_keymap* Keymap, uint32_t Key, uint32_t Layout) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "no pipe to a child process";
    return {true};
  }
  const pid_t child = fork();
  if (child < 0) ADD_FAILURE() << "no child process";
  if (child == 0) {
    close(pipeEnds[0]);
    // The kernel's own sigaction, past the sanitizer's, which keeps its handlers.
    struct {
      void (*Handler)(int);
      unsigned long Flags;
      void (*Restorer)();
      uint64_t Mask;
    } byDefault{SIG_DFL, 0, nullptr, 0};
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
      syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, sizeof byDefault.Mask);
    const uint32_t* syms = nullptr;
    TAnswer answer;
    answer.Count = Function(Keymap, Key, Layout, 0, &syms);
    answer.First = answer.Count > 0 && syms != nullptr ? syms[0] : 0;
    const bool said = write(pipeEnds[1], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
    _exit(said ? 0 : 1);
  }
  close(pipeEnds[1]);
  TAnswer answer;
  const bool said = child > 0 && read(pipeEnds[0], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
  close(pipeEnds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!said || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {true};
  return answer;
}

// The function SDL finds in place of the keyboard library's is the desktop host's, and it
// answers both calls: the layout "none" as the first layout, no keymap with no keysyms. The
// platform opens the host beside itself, on its own: SDL, which the host links, finds the
// host's definitions before those of the libraries it links, the keyboard library among them.
TEST(DesktopKeymap, TheHostReplacesTheKeyboardLibrarysFunction) {
  Dl_info platform{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&plat::Application), &platform), 0);
  std::string hostPath = platform.dli_fname;
  hostPath = hostPath.substr(0, hostPath.rfind('/') + 1) + "libqelhost.so.1";
  void* host = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(host, nullptr) << dlerror();
  EXPECT_EQ(dlsym(RTLD_DEFAULT, SymsByLevelName), nullptr) << "a library the program links defines " << SymsByLevelName;
  const auto found = reinterpret_cast<TSymsByLevel>(dlsym(host, SymsByLevelName));
  ASSERT_NE(found, nullptr) << "no " << SymsByLevelName << " for the host";
  Dl_info theirs{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(found), &theirs), 0);
  EXPECT_EQ(std::string(theirs.dli_fname), hostPath)
      << "the host finds the keyboard library's own function: the host no longer exports its replacement";

  TSystemXkb xkb;
  ASSERT_NE(xkb.Keymap, nullptr) << "the keymap did not compile with " << xkb.Path();
  for (const auto& [key, sym] : {std::pair{KeyH, SymH}, std::pair{KeyI, SymI}}) {
    for (uint32_t layout : {0u, LayoutNone}) {
      const TAnswer a = AskInChild(found, xkb.Keymap, key, layout);
      EXPECT_FALSE(a.Crashed) << "key " << key << ", layout " << layout;
      EXPECT_EQ(a.Count, 1) << "key " << key << ", layout " << layout;
      EXPECT_EQ(a.First, sym) << "key " << key << ", layout " << layout;
    }
  }
  const uint32_t* syms = &SymH;
  EXPECT_EQ(found(nullptr, KeyH, 0, 0, &syms), 0);
  EXPECT_EQ(syms, nullptr);
}

// The calls SDL 2.26 makes that libxkbcommon 1.5 gets wrong. Right would be no keysyms or,
// for the layout "none", the keysyms of the first layout, for every key of the keymap; no
// answer at all (the process died) or any other one is wrong.
struct TCall {
  const char* Name;
  bool NoKeymap;
};

class DesktopKeymapSystem : public ::testing::TestWithParam<TCall> {};

TEST_P(DesktopKeymapSystem, SystemStillGetsTheCallWrong) {
  const TCall& call = GetParam();
  TSystemXkb xkb;
  ASSERT_NE(xkb.SymsByLevel, nullptr) << "no " << SymsByLevelName << " in libxkbcommon.so.0";
  ASSERT_NE(xkb.Keymap, nullptr) << "the keymap did not compile with " << xkb.Path();
  bool right = true;
  std::string answers;
  for (const auto& [key, sym] : {std::pair{KeyH, SymH}, std::pair{KeyI, SymI}}) {
    const TAnswer a = call.NoKeymap ? AskInChild(xkb.SymsByLevel, nullptr, key, 0)
                                    : AskInChild(xkb.SymsByLevel, xkb.Keymap, key, LayoutNone);
    right = right && !a.Crashed && (a.Count == 0 || (!call.NoKeymap && a.Count == 1 && a.First == sym));
    answers += " " + (a.Crashed ? std::string("died") : std::to_string(a.Count) + " keysyms");
  }
  EXPECT_FALSE(right) << xkb.Path() << " now answers " << call.Name << " itself (key by key:" << answers
                      << "): qelhost/keymap_override.cpp need not handle this call any "
                         "longer. Remove its handling there and this case here; once no case is left, remove the "
                         "file and this test program.";
}

INSTANTIATE_TEST_SUITE_P(, DesktopKeymapSystem,
                         ::testing::Values(TCall{"the layout \"none\" for keys of one layout", false},
                                           TCall{"a call without a keymap", true}),
                         [](const ::testing::TestParamInfo<TCall>& I) {
                           return std::string(I.param.NoKeymap ? "NoKeymap" : "LayoutNone");
                         });

}  // namespace
