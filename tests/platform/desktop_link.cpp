// The desktop host refuses a platform of another build: the link the platform hands it begins
// with its version, and a host of another version says both and goes no further. The host is
// opened as the platform opens it, beside libqelplatform, and its entry is called with a link
// of another version; it refuses before it reads more of the link or looks for a display.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
