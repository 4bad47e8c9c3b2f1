// The floors of qelnumerics' modules, read from the tree and from the build: every module
// includes and calls only modules below it, the shared private code includes and calls none,
// and the table of docs/architecture.md puts each module on the floor its includes give it.
#include "tests/shared/floors_helpers.h"

namespace {

const std::string Library = "qelnumerics";

}  // namespace

TEST(Floors, ModulesUseOnlyModulesBelowThem) {
  const auto uses = floors::IncludeUses(Library);
  ASSERT_GE(uses.size(), 13u);
  const auto floors = floors::Floors(uses);
  ASSERT_FALSE(floors.empty()) << "two modules of qelnumerics include each other, directly or round a cycle";
  EXPECT_EQ(uses.at("Qel_kohonen"), (std::set<std::string>{"Qel_matrix", "Qel_vector"}));
  for (const char* alone : {"Qel_math1", "Qel_complex", "Qel_fourier", "Qel_wavelet", "Qel_sline"})
    EXPECT_TRUE(uses.at(alone).empty()) << alone;
}

TEST(Floors, SharedPrivateCodeIncludesNoModule) { floors::ExpectInternalIncludesNoModule(Library); }

TEST(Floors, ModulesCallOnlyModulesBelowThem) { floors::ExpectCallsRunDown(Library); }

TEST(Floors, ThePageDrawsTheTree) { floors::ExpectPageDrawsTheTree(Library, "In `qelnumerics`, as the includes"); }
