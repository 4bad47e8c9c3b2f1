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

TEST(Floors, SharedPrivateCodeIncludesNoModule) { floors::ExpectInternalIncludesNoModule(Library); }

TEST(Floors, ModulesCallOnlyModulesBelowThem) { floors::ExpectCallsRunDown(Library); }

TEST(Floors, ThePageDrawsTheTree) { floors::ExpectPageDrawsTheTree(Library, "In `qelcore`, as the includes"); }
