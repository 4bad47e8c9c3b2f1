// The floors of the platform's modules, read from the tree and from the build: every module
// includes and calls only modules below it, and the table of docs/architecture.md puts each
// module on the floor its includes give it.
#include "tests/shared/floors_helpers.h"

namespace {

const floors::TLibrary Platform{"qelplatform", "platform", "plat_"};

}  // namespace

TEST(Floors, ModulesUseOnlyModulesBelowThem) {
  const auto uses = floors::IncludeUses(Platform);
  ASSERT_GE(uses.size(), 19u);
  ASSERT_FALSE(floors::Floors(uses).empty())
      << "two modules of the platform include each other, directly or round a cycle";
  EXPECT_TRUE(uses.at("plat_export").empty());
  // The dialogs' declarations stand below the control layer, which shows them as forms.
  EXPECT_FALSE(uses.at("plat_dialogs").contains("plat_controls"));
  EXPECT_TRUE(uses.at("plat_controls").contains("plat_dialogs"));
}

TEST(Floors, ModulesCallOnlyModulesBelowThem) { floors::ExpectCallsRunDown(Platform); }

TEST(Floors, ThePageDrawsTheTree) { floors::ExpectPageDrawsTheTree(Platform, "In `platform`, as the includes"); }
