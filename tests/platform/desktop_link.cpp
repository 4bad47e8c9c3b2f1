// The desktop host refuses a platform of another build: the link the platform hands it begins
// with its version, and a host of another version says both and goes no further. The host is
// opened as the platform opens it, beside libqelplatform, and its entry is called with a link
// of another version; it refuses before it reads more of the link or looks for a display.
// Beside it, the fingerprint of the link's members that keeps the version honest (surface.h).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"

namespace {

using namespace plat;
using namespace plat::ctl;

using TOpenHost = TWindowHost* (*)(const THostLink* Link);

TOpenHost HostEntry() {
  Dl_info platform{};
  if (dladdr(reinterpret_cast<void*>(&plat::Application), &platform) == 0) return nullptr;
  std::string path = platform.dli_fname;
  path = path.substr(0, path.rfind('/') + 1) + HostLibrary;
  void* host = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (host == nullptr) return nullptr;
  return reinterpret_cast<TOpenHost>(dlsym(host, "QelOpenDesktopHost"));
}

TEST(DesktopLink, HostRefusesALinkOfAnotherVersion) {
  const TOpenHost open = HostEntry();
  ASSERT_NE(open, nullptr) << dlerror();
  const std::string hostVersion = std::to_string(HostLinkVersion);
  // Every other field is null: a host that read past the version would crash.
  for (const uint32_t other : {HostLinkVersion + 1, HostLinkVersion - 1, 0u}) {
    SCOPED_TRACE(other);
    THostLink link{};
    link.Version = other;
    try {
      open(&link);
      ADD_FAILURE() << "the host took a link of version " << other;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot load the desktop host libqelhost.so.1: it was built for version " +
                                           hostVersion + " of the platform's link, and the platform's is version " +
                                           std::to_string(other));
    }
  }
  EXPECT_EQ(Host().Windows, nullptr);
}

// The fingerprint that ties the link's version to its members tells apart every change a link
// may see: a member more, members in another order, another return or parameter type, a
// pointer to another class, a reference for a pointer, const added, a template's argument.
namespace shapes {
using THook = std::function<void(TCustomForm*, const std::vector<TRect>&)>;
// The base shape, and those that change the type of a member.
template <class ExistsType = bool(const TCustomForm*), class HookType = THook>
struct TShape {
  uint32_t Version;
  ExistsType* Exists;
  Int64 (*Due)();
  HookType& (*Hook)();
};
using TBase = TShape<>;
using TReturn = TShape<int32_t(const TCustomForm*)>;
using TClass = TShape<bool(const TControl*)>;
using TConst = TShape<bool(TCustomForm*)>;
using TReference = TShape<bool(const TCustomForm&)>;
using TArgument = TShape<bool(const TCustomForm*), std::function<void(TCustomForm*, const std::vector<TPoint>&)>>;
struct TMore {
  uint32_t Version;
  bool (*Exists)(const TCustomForm*);
  Int64 (*Due)();
  THook& (*Hook)();
  void (*Paint)();
};
struct TOrder {
  uint32_t Version;
  Int64 (*Due)();
  bool (*Exists)(const TCustomForm*);
  THook& (*Hook)();
};
}  // namespace shapes

TEST(DesktopLink, FingerprintTellsEveryChangeOfTheMembers) {
  using namespace fingerprint;
  const std::vector<std::pair<const char*, uint64_t>> shapes = {
      {"base", Of<shapes::TBase>()},
      {"a member more", Of<shapes::TMore>()},
      {"another order", Of<shapes::TOrder>()},
      {"another return type", Of<shapes::TReturn>()},
      {"another class", Of<shapes::TClass>()},
      {"const left out", Of<shapes::TConst>()},
      {"a reference", Of<shapes::TReference>()},
      {"a template's argument", Of<shapes::TArgument>()},
  };
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j)
      EXPECT_NE(shapes[i].second, shapes[j].second) << shapes[i].first << " and " << shapes[j].first;
}

}  // namespace
