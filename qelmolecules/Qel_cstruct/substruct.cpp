// TCTab: the substructure search, a backtracking match of a pattern table on this one.
//
// The pattern atoms are taken in depth-first order from a start atom (the first that is
// no carbon, else the last, as few molecule atoms share a hetero element); each is tried
// on the unused molecule neighbours of the atom its parent took (any unused atom for the
// first atom of each connected part of the pattern). A pairing holds when the elements
// agree, the molecule atom has every attribute bit of the pattern atom and at least as
// many bonds, and every bond of the pattern atom to an atom already placed has its
// counterpart in the molecule (of the same order with CompareBonds). A failure undoes the
// latest pairing and tries the next candidate, so the match found is a whole one.
//
// The trace, when asked for, has four lines per pairing tried: "level=" with the number
// of atoms placed, two blanks, the previous molecule and pattern atoms (0 0 for a start)
// and the pair tried; "T"/"F" for the pairing and whether it closes a ring; "final: " with
// "T"/"F" for the pairing and all that was placed after it; and a line of 14 dashes.
#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "platform/plat_streams.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_stringl.h"
#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

void TCTab::TraceLine(const std::string& Line) const {
  // A trace that cannot be written is given up line by line; the search goes on.
  if (!FTraceFile.empty()) {
    try {
      Qel_filesys::AppendToTextFile(FTraceFile, Line);
    } catch (const std::exception&) {
    }
  }
  if (FTraceStream != nullptr) {
    try {
      const std::string text = Line + "\n";
      FTraceStream->WriteBuffer(text.data(), static_cast<plat::Int64>(text.size()));
    } catch (const std::exception&) {
    }
  }
}

bool TCTab::SumForContained(const TCTab* CTabSmall) const {
  if (CTabSmall == nullptr) return true;
  if (CTabSmall->NAtoms() > FNumValidAtoms) return false;
  constexpr size_t MaxEntries = 30;
  std::vector<std::pair<uint8_t, int32_t>> counts;
  auto add = [&counts](uint8_t z, int32_t delta) {
    auto it = std::find_if(counts.begin(), counts.end(), [z](const auto& e) { return e.first == z; });
    if (it != counts.end()) {
      it->second += delta;
    } else if (counts.size() < MaxEntries) {
      counts.push_back({z, delta});
    }
  };
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) add(GetAtNum(i), 1);
  for (int32_t i = 1; i <= CTabSmall->NAtoms(); ++i) add(CTabSmall->GetAtNum(i), -1);
  return std::none_of(counts.begin(), counts.end(), [](const auto& e) { return e.second < 0; });
}

namespace {

// Bonds of each order 0..255, each bond counted at both of its atoms.
std::array<int32_t, 256> BondOrderCounts(const TCTab& t) {
  std::array<int32_t, 256> counts{};
  for (int32_t i = 1; i <= t.NAtoms(); ++i)
    for (int32_t k = 1; k <= t.GetNBonds(i); ++k) ++counts[t.GetTypConn(i, k)];
  return counts;
}

// A pattern with more bonds of some order than the molecule cannot match when orders are
// compared; testing it first spares a search through every arrangement.
bool BondOrdersContained(const TCTab& Mol, const TCTab& Pat) {
  const auto mol = BondOrderCounts(Mol), pat = BondOrderCounts(Pat);
  for (size_t order = 0; order < mol.size(); ++order)
    if (pat[order] > mol[order]) return false;
  return true;
}

}  // namespace

class TCTab::TSubStrucSearch {
 public:
  TSubStrucSearch(const TCTab& Mol, const TCTab& Pat, bool CompareBonds)
      : FMol(Mol),
        FPat(Pat),
        FCompareBonds(CompareBonds),
        FTracing(!Mol.FTraceFile.empty() || Mol.FTraceStream != nullptr) {}

  // Orders the pattern atoms depth-first from Start, then the other connected parts.
  void PlanFrom(int32_t Start) {
    std::array<bool, MaxAtoms + 1> seen{};
    auto walk = [&](auto&& self, int32_t a, int32_t parent) -> void {
      seen[a] = true;
      FOrder.push_back(a);
      FParent[a] = parent;
      for (int32_t k = 1; k <= FPat.GetNBonds(a); ++k) {
        const int32_t b = FPat.GetConnTo(a, k);
        if (b >= 1 && b <= FPat.NAtoms() && !seen[b]) self(self, b, a);
      }
    };
    walk(walk, Start, 0);
    for (int32_t a = 1; a <= FPat.NAtoms(); ++a)
      if (!seen[a]) walk(walk, a, 0);
  }

  bool Run() { return Place(0); }

  // The molecule atom each pattern atom took (valid after Run gave true).
  int32_t MolAtomOf(int32_t PatAtom) const { return FMap[PatAtom]; }

 private:
  bool Place(size_t Step) {
    if (Step == FOrder.size()) return true;
    const int32_t pat = FOrder[Step];
    const int32_t parent = FParent[pat];
    const int32_t prevMol = parent == 0 ? 0 : FMap[parent];
    const uint8_t element = FPat.GetAtNum(pat);
    if (parent == 0) {
      for (int32_t mol = 1; mol <= FMol.NAtoms(); ++mol) {
        if (!FUsed[mol] && FMol.GetAtNum(mol) == element && TryPair(Step, prevMol, parent, mol, pat)) return true;
      }
      return false;
    }
    for (int32_t k = 1; k <= FMol.GetNBonds(prevMol); ++k) {
      const int32_t mol = FMol.GetConnTo(prevMol, k);
      if (mol >= 1 && mol <= FMol.NAtoms() && !FUsed[mol] && TryPair(Step, prevMol, parent, mol, pat)) return true;
    }
    return false;
  }

  bool TryPair(size_t Step, int32_t prevMol, int32_t prevPat, int32_t mol, int32_t pat) {
    if (FTracing) {
      FMol.TraceLine("level=" + std::to_string(Step) + "  " + std::to_string(prevMol) + " " + std::to_string(prevPat) +
                     " " + std::to_string(mol) + " " + std::to_string(pat));
    }
    bool closes = false;
    bool ok = CheckPair(prevPat, mol, pat, closes);
    if (FTracing) FMol.TraceLine(Qel_stringl::BoolToStr(ok, 1) + " " + Qel_stringl::BoolToStr(closes, 1));
    if (ok) {
      FMap[pat] = mol;
      FUsed[mol] = true;
      ok = Place(Step + 1);
      if (!ok) {
        FMap[pat] = 0;
        FUsed[mol] = false;
      }
    }
    if (FTracing) {
      FMol.TraceLine("final: " + Qel_stringl::BoolToStr(ok, 1));
      FMol.TraceLine("--------------");
    }
    return ok;
  }

  bool CheckPair(int32_t prevPat, int32_t mol, int32_t pat, bool& closes) const {
    closes = false;
    if (FMol.GetAtNum(mol) != FPat.GetAtNum(pat)) return false;
    const uint8_t wanted = FPat.GetAttrib(pat);
    if ((FMol.GetAttrib(mol) & wanted) != wanted) return false;
    if (FMol.GetNBonds(mol) < FPat.GetNBonds(pat)) return false;
    for (int32_t k = 1; k <= FPat.GetNBonds(pat); ++k) {
      const int32_t other = FPat.GetConnTo(pat, k);
      if (other < 1 || other > FPat.NAtoms() || FMap[other] == 0) continue;
      if (other != prevPat) closes = true;
      const uint8_t order = FMol.CheckConnect(mol, FMap[other]);
      if (order == 0) return false;
      if (FCompareBonds && order != FPat.GetTypConn(pat, k)) return false;
    }
    return true;
  }

  const TCTab& FMol;
  const TCTab& FPat;
  bool FCompareBonds;
  bool FTracing;
  std::vector<int32_t> FOrder;
  std::array<int32_t, MaxAtoms + 1> FParent{};
  std::array<int32_t, MaxAtoms + 1> FMap{};
  std::array<bool, MaxAtoms + 1> FUsed{};
};

bool TCTab::SearchSubStruc(const TCTab* CTabSmall, AtFlagType& MatchedAtoms, bool CompareBonds) const {
  if (CTabSmall == nullptr || CTabSmall->NAtoms() < 1) return false;
  if (!SumForContained(CTabSmall) || RingsInMolecule() < CTabSmall->RingsInMolecule()) return false;
  if (CompareBonds && !BondOrdersContained(*this, *CTabSmall)) return false;
  const int32_t n = CTabSmall->NAtoms();
  int32_t start = n;
  for (int32_t a = 1; a < n; ++a) {
    if (CTabSmall->GetAtNum(a) != 6) {
      start = a;
      break;
    }
  }
  // An all-carbon pattern starts at its first atom.
  if (CTabSmall->GetAtNum(start) == 6) start = 1;
  TSubStrucSearch search(*this, *CTabSmall, CompareBonds);
  search.PlanFrom(start);
  MatchedAtoms.fill(0);
  if (!search.Run()) return false;
  for (int32_t a = 1; a <= n; ++a) MatchedAtoms[static_cast<size_t>(search.MolAtomOf(a) - 1)] = 1;
  return true;
}

}  // namespace Qel_cstruct
