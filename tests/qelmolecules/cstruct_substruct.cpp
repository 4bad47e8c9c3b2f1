#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/qelmolecules/cstruct_helpers.h"
#include "platform/plat_streams.h"

using namespace Qel_cstruct;
using namespace cstruct_helpers;

namespace {

int Marked(const AtFlagType& m) {
  int n = 0;
  for (uint8_t f : m) n += f;
  return n;
}

std::vector<std::string> Lines(plat::TMemoryStream& s) {
  std::string text(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(text.substr(from, nl - from));
  return lines;
}

}  // namespace

TEST(SubStruc, AcyclicTableInItselfAndSingleCarbon) {
  TCTab mol, pat;
  Build(mol, {"C", "C", "N", "C", "O", "C"}, {{1, 2}, {2, 3}, {3, 4}, {4, 5, 2}, {3, 6}});
  pat.CopyFrom(&mol);
  AtFlagType m{};
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, true));
  EXPECT_EQ(Marked(m), 6);
  Build(pat, {"C"}, {});
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, true));
  EXPECT_EQ(Marked(m), 1);
  EXPECT_EQ(m[0], 1);
}

TEST(SubStruc, NoSearchWhenElementsOrRingsExcludeIt) {
  TCTab mol, pat;
  Build(mol, {"C", "C", "N"}, {{1, 2}, {2, 3}});
  Build(pat, {"C", "O"}, {{1, 2}});
  AtFlagType m;
  m.fill(7);
  plat::TMemoryStream trace;
  mol.SetSearchTraceStream(&trace);
  EXPECT_FALSE(mol.SumForContained(&pat));
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(trace.Size(), 0);
  Ring(pat, 3);  // three carbons in a ring, the molecule has two in a chain
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  Build(pat, {"C", "C"}, {});  // more atoms of one element than the molecule
  Build(mol, {"C", "N"}, {{1, 2}});
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(m[0], 7);
  TCTab empty;
  EXPECT_FALSE(mol.SearchSubStruc(&empty, m, false));
  EXPECT_FALSE(mol.SearchSubStruc(nullptr, m, false));
}

TEST(SubStruc, TraceGoesOnlyWhereTheCallerSays) {
  TCTab mol, pat;
  Build(mol, {"C", "C", "O"}, {{1, 2}, {2, 3}});
  pat.CopyFrom(&mol);
  AtFlagType m{};
  const auto cwdFile = std::filesystem::current_path() / SubStrucTraceName;
  std::filesystem::remove(cwdFile);
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_FALSE(std::filesystem::exists(cwdFile));

  plat::TMemoryStream trace;
  mol.SetSearchTraceStream(&trace);
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  const auto lines = Lines(trace);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "level=0  0 0 3 3");  // starts at the oxygen
  EXPECT_EQ(lines[1], "T F");
  EXPECT_EQ(lines[2], "level=1  3 3 2 2");
  EXPECT_EQ(lines[lines.size() - 2], "final: T");
  EXPECT_EQ(lines.back(), "--------------");

  // A file trace appends; a trace that cannot be written changes nothing.
  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/cstruct_trace.txt";
  std::filesystem::remove(path);
  mol.SetSearchTraceStream(nullptr);
  mol.SetSearchTraceFile(path);
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "level=0  0 0 3 3");
  mol.SetSearchTraceFile(std::string(QEL_TEST_OUT_DIR) + "/no such folder/trace.txt");
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(Marked(m), 3);
  Build(pat, {"C", "N"}, {{1, 2}});
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
}

TEST(SubStruc, BondOrders) {
  TCTab mol, pat;
  Build(mol, {"C", "C", "O"}, {{1, 2}, {2, 3}});
  Build(pat, {"C", "O"}, {{1, 2, 2}});
  AtFlagType m{};
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, true));
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  // Ring-closing bonds are compared too: Kekule benzene is no cyclohexane.
  Ring(mol, 6);
  Ring(pat, 6);
  for (int i = 1; i <= 5; i += 2) pat.MakeConnection(i, i + 1, 2);
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, true));
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  mol.CopyFrom(&pat);
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, true));
}

TEST(SubStruc, EveryBranchAndEveryAtomOnItsOwn) {
  TCTab mol, pat;
  AtFlagType m;
  // O-C(-C)-N is not in O-C(-C)-C-N.
  Build(pat, {"O", "C", "C", "N"}, {{1, 2}, {2, 3}, {2, 4}});
  Build(mol, {"O", "C", "C", "C", "N"}, {{1, 2}, {2, 3}, {2, 4}, {4, 5}});
  m.fill(5);
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(Marked(m), 0);
  // Two arms of two carbons from O-C cannot both end on the one far atom of a ring of four.
  Build(pat, {"O", "C", "C", "C", "C", "C"}, {{1, 2}, {2, 3}, {2, 4}, {3, 5}, {4, 6}});
  Build(mol, {"C", "O", "C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 6}, {5, 6}});
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(Marked(m), 0);
  // With a fifth ring atom both arms fit.
  Build(mol, {"C", "O", "C", "C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 7}});
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(Marked(m), 6);
  EXPECT_EQ(m[0], 0);  // the methyl carbon is not part of the match
  // A match that needs a later candidate deep down: the first arm tried must be given up.
  Build(pat, {"N", "C", "C", "O"}, {{1, 2}, {2, 3}, {3, 4}});
  Build(mol, {"N", "C", "C", "C", "O"}, {{1, 2}, {2, 3}, {2, 4}, {4, 5}});
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(m, (AtFlagType{1, 1, 0, 1, 1}));
  // A pattern in two parts needs both.
  Build(pat, {"O", "N"}, {});
  Build(mol, {"O", "C", "N"}, {{1, 2}});
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  EXPECT_EQ(m, (AtFlagType{1, 0, 1}));
}

TEST(SubStruc, AttributesRestrictTheMatch) {
  TCTab mol, pat;
  AtFlagType m{};
  Build(pat, {"C", "C", "C"}, {{1, 2}, {2, 3}});
  pat.CalcAttributes();  // a chain: $41, $01, $41
  // Butane has no middle chain atom between two terminal ones; isobutane has ($11 holds $01).
  Build(mol, {"C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 4}});
  mol.CalcAttributes();
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  Build(mol, {"C", "C", "C", "C"}, {{1, 2}, {1, 3}, {1, 4}});
  mol.CalcAttributes();
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
  Ring(mol, 6);
  mol.CalcAttributes();
  EXPECT_FALSE(mol.SearchSubStruc(&pat, m, false));
  pat.ClearAttributes();
  EXPECT_TRUE(mol.SearchSubStruc(&pat, m, false));
}

// Hits of every pattern in every molecule of the reference file agree with an independent
// toolkit, with bond orders compared and without.
TEST(SubStruc, AgreesWithReferenceToolkit) {
  const TRecords mols = ReadSD("cstruct_molecules.sdf");
  const TRecords pats = ReadSD("cstruct_patterns.sdf");
  const auto reference = ReadReference();
  ASSERT_EQ(mols.Names.size(), reference.size());
  int hits = 0;
  for (const TReference& ref : reference) {
    ASSERT_EQ(ref.Exact.size(), pats.Names.size());
    TCTab mol;
    mol.CopyFrom(&mols[ref.Name]);
    for (size_t p = 0; p < pats.Names.size(); ++p) {
      const TCTab& pat = pats[pats.Names[p]];
      for (bool orders : {true, false}) {
        AtFlagType m{};
        const bool found = mol.SearchSubStruc(&pat, m, orders);
        EXPECT_EQ(found, (orders ? ref.Exact : ref.AnyOrder)[p] == '1')
            << ref.Name << " / " << pats.Names[p] << (orders ? " (orders)" : "");
        if (found) {
          ++hits;
          EXPECT_EQ(Marked(m), pat.NAtoms()) << ref.Name << " / " << pats.Names[p];
        }
      }
    }
  }
  EXPECT_GT(hits, 100);
}
