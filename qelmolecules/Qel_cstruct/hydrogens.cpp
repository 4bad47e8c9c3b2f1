// TCTab: hydrogen counts, the molecular formula and the molecular weight.
#include <algorithm>
#include <array>
#include <vector>

#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"
#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

namespace {

constexpr uint8_t Hydrogen = 1, Carbon = 6, Nitrogen = 7, Phosphorus = 15;

int32_t Valence(uint8_t AtNum) {
  switch (AtNum) {
    case 1:
    case 9:
    case 17:
    case 35:
    case 53:
      return 1;  // H F Cl Br I
    case 8:
    case 16:
      return 2;  // O S
    case 5:
    case 7:
    case 15:
      return 3;  // B N P
    case 6:
    case 14:
    case 32:
      return 4;  // C Si Ge
    default:
      return 0;
  }
}

// Elements in the order a formula lists them first.
constexpr std::array<uint8_t, 10> FormulaOrder = {6, 1, 7, 8, 16, 15, 9, 17, 35, 53};

struct TFormPart {
  uint8_t AtNum;
  uint16_t AtWgt;
  int32_t Count;
};

// A hydrogen atom of another mass number than 1 (deuterium, tritium): a part of its own in a
// formula. A mass number of 0 was never given and counts as ordinary hydrogen.
bool HeavyHydrogen(const CTElem& Atom) { return Atom.AtNum == Hydrogen && Atom.AtWeight > 1; }

}  // namespace

int32_t TCTab::NrHAtoms(int32_t AtIx) const {
  if (!ValidAtom(AtIx)) return 0;
  const CTElem& atom = FAtomEntries[AtIx - 1];
  if (atom.AtNum == Hydrogen) return 0;
  const int32_t n = GetNBonds(AtIx);
  int32_t explicitH = 0, sum = 0, arom = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (GetAtNum(atom.ConnTo[k]) == Hydrogen) ++explicitH;
    if (atom.TypConn[k] == 4) {
      sum += 1;
      arom = 1;
    } else {
      sum += atom.TypConn[k];
    }
  }
  const int32_t v = Valence(atom.AtNum);
  if (sum + arom < v) return v + explicitH + atom.Charge - sum - arom;
  if (atom.AtNum == Nitrogen && n >= 2) {
    // An isocyanide R-N#C: its terminal carbon was given a hydrogen it does not carry.
    // A nitrogen without a second neighbour (hydrogen cyanide) is a nitrile.
    for (int32_t k = 0; k < n; ++k) {
      if (atom.TypConn[k] == 3 && GetAtNum(atom.ConnTo[k]) == Carbon && GetNBonds(atom.ConnTo[k]) == 1) return -1;
    }
  }
  if (atom.AtNum == Phosphorus) return sum == 4 ? explicitH + 1 : explicitH;
  return explicitH;
}

int32_t TCTab::CalcMissingH() const {
  int32_t total = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) total += NrHAtoms(i);
  return total;
}

bool TCTab::CalcMolecularFormula(Qel_cform::TFormulaRec& BForm) const {
  std::vector<TFormPart> parts;
  // NrHAtoms counts a hydrogen atom at each of its heavy neighbours whatever its mass; a
  // heavy one is a part of its own below and leaves the count of ordinary hydrogen.
  int32_t ordinaryH = CalcMissingH();
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& atom = FAtomEntries[i - 1];
    if (atom.AtNum == Hydrogen) continue;
    for (int32_t k = 0; k < GetNBonds(i); ++k) {
      if (ValidAtom(atom.ConnTo[k]) && HeavyHydrogen(FAtomEntries[atom.ConnTo[k] - 1])) --ordinaryH;
    }
  }
  if (ordinaryH > 0) parts.push_back({Hydrogen, 1, ordinaryH});
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& atom = FAtomEntries[i - 1];
    if (atom.AtNum == Hydrogen && !HeavyHydrogen(atom)) continue;
    auto same = std::find_if(parts.begin(), parts.end(),
                             [&](const TFormPart& p) { return p.AtNum == atom.AtNum && p.AtWgt == atom.AtWeight; });
    if (same != parts.end()) {
      ++same->Count;
      continue;
    }
    if (static_cast<int32_t>(parts.size()) == Qel_cform::MaxFormParts) return false;
    parts.push_back({atom.AtNum, atom.AtWeight, 1});
  }
  Qel_cform::TFormulaRec form;
  auto append = [&form](const TFormPart& p) {
    form.AtNum[form.FLeng] = p.AtNum;
    form.AtWgt[form.FLeng] = p.AtWgt;
    form.AtCnt[form.FLeng] = p.Count;
    ++form.FLeng;
  };
  for (uint8_t z : FormulaOrder) {
    for (const TFormPart& p : parts) {
      if (p.AtNum == z) append(p);
    }
  }
  for (const TFormPart& p : parts) {
    if (std::find(FormulaOrder.begin(), FormulaOrder.end(), p.AtNum) == FormulaOrder.end()) append(p);
  }
  BForm = form;
  return true;
}

double TCTab::CalcChemMolWeight() const {
  double weight = CalcMissingH() * Qel_cdata::ChemAtWeight(Hydrogen);
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const uint8_t z = FAtomEntries[i - 1].AtNum;
    if (z != Hydrogen) weight += Qel_cdata::ChemAtWeight(z);
  }
  return weight;
}

}  // namespace Qel_cstruct
