// Element lookups, electron configurations, periodic-table places and X-ray lines.
#include <string_view>

#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cdata/internal/tables.h"
#include "qelnumerics/Qel_openarrays.h"

namespace Qel_cdata {

using namespace internal;

namespace {

// This is the range of ElemTable, which is indexed Z - 1.
bool InTable(int32_t Z) { return Z >= 1 && Z <= MaxAtomicNumber; }

}  // namespace

std::string CElemSymb(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].Symbol : ""; }

std::string CElemName(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].Name : ""; }

// The search is linear with an exact, case-sensitive comparison, unlike the case-blind symbol
// lookup of the formula reader.
int32_t AtomicNumber(const std::string& Symbol) {
  for (int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    if (Symbol == ElemTable[z - 1].Symbol) return z;
  }
  return 0;
}

int32_t IntAtWeight(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].MassNumber : 0; }

double ExactAtWeight(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].ExactMass : 0.0; }

double ChemAtWeight(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].ChemWeight : 0.0; }

// The table holds hundredths of an angstrom, so a stored 170 yields 1.70; only Z 1..53 have
// entries.
double VDWRadius(int32_t Z) { return (Z >= 1 && Z <= 53) ? VDWRadii[Z - 1] * 0.01 : 0.0; }

int32_t NumOuterElectrons(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].OuterElectrons : 0; }

std::string ShortElectronConfig(int32_t Z) { return InTable(Z) ? ElemTable[Z - 1].ShortConfig : ""; }

std::string FullElectronConfig(int32_t Z) {
  static constexpr std::string_view Cores[6][2] = {
      {"[He]", "1s2"},
      {"[Ne]", "1s2 2s2 2p6"},
      {"[Ar]", "1s2 2s2 2p6 3s2 3p6"},
      {"[Kr]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6"},
      {"[Xe]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6"},
      {"[Rn]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6"},
  };
  std::string config = ShortElectronConfig(Z);
  // The empty result for Z outside the table matches no core, and a configuration without a
  // bracketed core comes back unchanged. For example "[Ne] 3s1" turns into "1s2 2s2 2p6 3s1".
  for (const auto& core : Cores) {
    if (config.starts_with(core[0])) {
      // The rest keeps its leading blank.
      return std::string(core[1]) + config.substr(core[0].size());
    }
  }
  return config;
}

void PerSysCoord(int32_t Z, int32_t& X, int32_t& Y) {
  X = 0;
  Y = 0;
  if (!InTable(Z)) return;
  // The grid is scanned row by row, and the first cell equal to Z gives the place.
  for (int32_t i = 0; i < 9 * 18; ++i) {
    if (PerSysGrid[i / 18][i % 18] == Z) {
      X = i % 18;
      Y = i / 18;
      return;
    }
  }
}

int32_t GetEDXLines(int32_t Z, double& KAlpha, double& LAlpha, double& MAlpha) {
  KAlpha = 0;
  LAlpha = 0;
  MAlpha = 0;
  if (Z < 4 || Z > 92) return -1;
  // XRayLines starts at Z = 4, hence Z - 4, and its three columns are the K, L and M alpha lines.
  const double* lines = XRayLines[Z - 4];
  KAlpha = lines[0];
  LAlpha = lines[1];
  MAlpha = lines[2];
  // Each comparison adds 0 or 1, so lines (a, b, 0) with a, b > 0 return 2.
  return (KAlpha > 0) + (LAlpha > 0) + (MAlpha > 0);
}

int32_t GetEDXLines(double LowE, double HighE, Qel_qelbase::TDoubleArray& Energies, Qel_qelbase::TIntArray& AtNums) {
  // The arrays grow with the matches, so a window that also takes the empty cells (all
  // 267 of them at most) never writes past its storage.
  Energies.clear();
  AtNums.clear();
  // All 89 x 3 cells are tested, zero ones included, so a window with LowE <= 0 also collects the
  // elements' missing lines.
  for (int32_t z = 4; z <= 92; ++z) {
    for (double e : XRayLines[z - 4]) {
      if (LowE <= e && e <= HighE) {
        Energies.push_back(e);
        AtNums.push_back(z);
      }
    }
  }
  Qel_qelbase::TIntArray position;
  // position holds the 1-based former index of each sorted energy, hence the - 1. AtNums is
  // rebuilt only when the sort returns 0; otherwise it stays in scan order.
  if (Qel_openarrays::SortArray(true, Energies, position) == 0) {
    Qel_qelbase::TIntArray byEnergy(AtNums.size());
    for (size_t k = 0; k < position.size(); ++k) byEnergy[k] = AtNums[position[k] - 1];
    AtNums.swap(byEnergy);
  }
  return static_cast<int32_t>(Energies.size());
}

}  // namespace Qel_cdata
