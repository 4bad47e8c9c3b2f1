// The floors of qelcore's modules, read from the tree and from the build: every module
// includes and calls only modules below it, the shared private code includes and calls none,
// and the table of docs/architecture.md puts each module on the floor its includes give it.
#include "tests/shared/floors_helpers.h"

namespace {

const std::string Library = "qelcore";

}  // namespace

TEST(Floors, ModulesUseOnlyModulesBelowThem) {
  const auto uses = floors::IncludeUses(Library);
  ASSERT_GE(uses.size(), 9u);
  ASSERT_FALSE(floors::Floors(uses).empty()) << "two modules of qelcore include each other, directly or round a cycle";
  // The base module's chart labels read and write their XML with the shared private code,
  // not with the string and stream modules that build on the base.
  EXPECT_TRUE(uses.at("Qel_qelbase").empty());
  EXPECT_TRUE(uses.at("Qel_univconst").empty());
}

TEST(Floors, SharedPrivateCodeIncludesNoModule) {
  EXPECT_TRUE(floors::IncludedByFolder(Library, floors::Root / Library / "internal").empty());
}

TEST(Floors, ModulesCallOnlyModulesBelowThem) {
  const auto floors = floors::Floors(floors::IncludeUses(Library));
  ASSERT_FALSE(floors.empty());
  floors::ExpectCallsRunDown(Library, floors);
}

TEST(Floors, ThePageDrawsTheTree) {
  const auto floors = floors::Floors(floors::IncludeUses(Library));
  ASSERT_FALSE(floors.empty());
  EXPECT_EQ(floors::PageFloors("In `qelcore`, as the includes"), floors);
}
