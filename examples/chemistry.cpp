// Chemistry: element data, CAS numbers, name compression, and a molecule read from a
// molfile and from an SD record into a connection table.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plat_files.h"
#include "qelmolecules/qelmolecules.h"

namespace {

// A hand-written molfile of ethanol (heavy atoms only) followed by its data items: one
// SD record.
const char* const EthanolRecord =
    "ethanol\n"
    "  example\n"
    "\n"
    "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0\n"
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0\n"
    "    2.5981    0.0000    0.0000 O   0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "M  END\n"
    "> <MELTP>\n"
    "-114.1\n"
    "\n"
    "> <BOILP>\n"
    "78.37\n"
    "\n"
    "> <CAS_RN>\n"
    "64-17-5\n"
    "\n"
    "$$$$\n";

// Atoms are numbered from 1 and each atom's neighbours from 1 to NBonds(i), printed as
// neighbour(type); coordinates use %5.0f, so atom 2 at (1.2990, 0.7500) shows as (1, 1).
void Show(const Qel_cstruct::TCTab& t) {
  std::printf("  %s: %d atoms, CAS %s\n", t.StrucName().c_str(), t.NAtoms(), t.CASNr().c_str());
  for (int i = 1; i <= t.NAtoms(); ++i) {
    std::printf("    %2d %-2s mass %3d  at (%5.0f, %5.0f)  bonds to", i, Qel_cdata::CElemSymb(t.GetAtNum(i)).c_str(),
                t.GetAtWeight(i), t.GetCoords(i, 1), t.GetCoords(i, 2));
    for (int k = 1; k <= t.NBonds(i); ++k) std::printf(" %d(%d)", t.GetConnTo(i, k), t.GetTypConn(i, k));
    std::printf("\n");
  }
}

}  // namespace

int main() {
  using namespace Qel_cdata;
  for (int z : {1, 6, 26, 79, 103}) {
    int x = 0, y = 0;
    // The code adds 1 to both grid values before printing them.
    PerSysCoord(z, x, y);
    std::printf("%-3s %-10s Z=%3d  mass number %3d  weight %9.4f  grid column %2d row %d  %s\n", CElemSymb(z).c_str(),
                CElemName(z).c_str(), z, IntAtWeight(z), ChemAtWeight(z), x + 1, y + 1, FullElectronConfig(z).c_str());
  }

  Qel_qelbase::TDoubleArray energies;
  Qel_qelbase::TIntArray atoms;
  // The loop relies on energies and atoms holding matching entries for the first n lines.
  const int n = GetEDXLines(6.0, 7.0, energies, atoms);
  std::printf("X-ray lines between 6 and 7 keV:");
  for (int i = 0; i < n; ++i) std::printf(" %s %.3f", CElemSymb(atoms[i]).c_str(), energies[i]);
  std::printf("\n");

  int32_t cas = 0;
  // By the CAS check-digit rule, 8·1+1·2+2·3+3·4+7·5+7·6 = 105 ends in 5, so the first text is
  // consistent, the second differs only in that digit, and the third lacks its last hyphen.
  for (const char* text : {"7732-18-5", "7732-18-4", "7732-185"}) {
    const bool ok = ConvertStrToCASNr(text, cas);
    std::printf("CAS %-10s %s\n", text, ok ? "valid" : "rejected");
  }

  const std::string name = "4-Hydroxybenzoic acid methyl ester";
  const std::string packed = CompressChemName(name);
  std::printf("'%s': %zu bytes packed into %zu, expands to '%s'\n", name.c_str(), name.size(), packed.size(),
              DeCompressChemName(packed).c_str());
  // Bytes of 128 and above are the codes themselves: a name holding one cannot be packed.
  try {
    CompressChemName("\xC3\x84thylalkohol");
  } catch (const Qel_qelbase::EQELError& e) {
    std::printf("'\xC3\x84thylalkohol' refused: %s\n", e.what());
  }

  const std::string path = (std::filesystem::temp_directory_path() / "qel_chemistry_example.sdf").string();
  // The stream is a temporary, so it is closed, and its data written, at the end of this
  // statement, before the file is opened again below.
  std::ofstream(path, std::ios::binary) << EthanolRecord;
  plat::TextFile f;
  plat::AssignFile(f, path);
  plat::Reset(f);
  Qel_cstruct::TCTab table;
  Qel_cstruct::TProps props;
  const bool ok = table.ReadFromMDLSDFile(f, props);
  // The file is closed before it is removed and is deleted whether or not the read succeeded.
  plat::CloseFile(f);
  std::filesystem::remove(path);
  std::printf("SD record read %s:\n", ok ? "completely" : "with errors");
  Show(table);
  // Entries with an empty ID are skipped; only the numeric Par of each is printed.
  for (const auto& p : props) {
    if (!p.ID.empty()) std::printf("    %s = %g\n", p.ID.c_str(), p.Par);
  }
  std::printf("  ring atoms left after stripping chains: %d\n", table.StripfromChains());
}
