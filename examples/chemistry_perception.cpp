// Chemistry perception on caffeine: implicit hydrogens, the molecular formula and weight,
// rings (count, shortest rings through an atom, the ring set), atom attributes,
// functional-group counts, and substructure searches for an amide and a five-membered
// ring pattern. Then charges read from a molfile's property lines, and the ring set of a
// cage whose atoms' shortest rings do not span its rings.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/plat_streams.h"
#include "qelmolecules/qelmolecules.h"

namespace {

const char* const Caffeine =
    "caffeine\n"
    "       example\n"
    "\n"
    " 14 15  0  0  0  0  0  0  0  0999 V2000\n"
    "    2.7760    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2760    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.3943    1.2135    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.0323    0.7500    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.0323   -0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.3943   -1.2135    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.7062   -2.6807    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.1328   -3.1443    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.4086   -3.6844    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.0967   -5.1517    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.8351   -3.2209    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -2.9499   -4.2246    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -2.1470   -1.7537    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -3.5736   -1.2902    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "  3  4  2  0\n"
    "  4  5  1  0\n"
    "  5  6  2  0\n"
    "  6  7  1  0\n"
    "  7  8  2  0\n"
    "  7  9  1  0\n"
    "  9 10  1  0\n"
    "  9 11  1  0\n"
    " 11 12  2  0\n"
    " 11 13  1  0\n"
    " 13 14  1  0\n"
    "  6  2  1  0\n"
    " 13  5  1  0\n"
    "M  END\n";

// Glycine as a zwitterion, +H3N-CH2-COO-: as current molfile writers put it, the atom
// block says 0 and the "M  CHG" line gives the charges.
const char* const Glycine =
    "glycine zwitterion\n"
    "       example\n"
    "\n"
    "  5  4  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    3.8971    0.7500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981   -1.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "  3  4  1  0\n"
    "  3  5  2  0\n"
    "M  CHG  2   1   1   4  -1\n"
    "M  END\n";

// A connection table read from the text of a molfile.
bool ReadMolfile(Qel_cstruct::TCTab& t, const std::string& text) {
  plat::TMemoryStream s;
  s.WriteBuffer(text.data(), static_cast<plat::Int64>(text.size()));
  s.SetPosition(0);
  return t.ReadFromMDLMolStream(&s);
}

// A pattern built atom by atom: Symbols[i] is atom i + 1; Bonds are (from, to, order).
void BuildPattern(Qel_cstruct::TCTab& t, std::initializer_list<const char*> Symbols,
                  std::initializer_list<std::array<int, 3>> Bonds) {
  t.Clear();
  for (const char* symbol : Symbols) {
    Qel_cstruct::CTElem atom{};
    atom.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(symbol));
    atom.AtWeight = static_cast<uint16_t>(Qel_cdata::IntAtWeight(atom.AtNum));
    t.AddAtom(atom);
  }
  for (const auto& b : Bonds) t.MakeConnection(b[0], b[1], b[2]);
}

}  // namespace

int main() {
  using namespace Qel_cstruct;
  TCTab mol;
  if (!ReadMolfile(mol, Caffeine)) {
    std::printf("the molfile could not be read\n");
    return 1;
  }
  Qel_cform::TFormulaRec formula{};
  mol.CalcMolecularFormula(formula);
  std::string text;
  for (int32_t k = 0; k < formula.FLeng; ++k) {
    text += Qel_cdata::CElemSymb(formula.AtNum[static_cast<size_t>(k)]);
    if (formula.AtCnt[static_cast<size_t>(k)] != 1) text += std::to_string(formula.AtCnt[static_cast<size_t>(k)]);
  }
  std::printf("%s: %d heavy atoms, %d implicit hydrogens, formula %s, weight %.3f\n", mol.StrucName().c_str(),
              mol.NAtoms(), mol.CalcMissingH(), text.c_str(), mol.CalcChemMolWeight());

  RingListType rings{};
  std::printf("Independent rings: %d; ring set: %d\n", mol.RingsInMolecule(), mol.FindSSSR(rings));
  for (int32_t r = 0; r < rings.NrOfRings; ++r) {
    std::printf("  ring %d:", r + 1);
    for (int32_t k = 0; k < rings.RList[static_cast<size_t>(r)].RingSize; ++k)
      std::printf(" %s%d",
                  Qel_cdata::CElemSymb(mol.GetAtNum(rings.RList[static_cast<size_t>(r)].AtList[static_cast<size_t>(k)]))
                      .c_str(),
                  rings.RList[static_cast<size_t>(r)].AtList[static_cast<size_t>(k)]);
    std::printf("\n");
  }
  RingListType through{};
  std::printf("Shortest rings through the bridging carbon 5: %d\n", mol.FindShortestRings(5, through));

  mol.CalcAttributes();
  std::printf("Atom attributes (hex):");
  for (int32_t i = 1; i <= mol.NAtoms(); ++i) std::printf(" %02X", mol.GetAttrib(i));
  std::printf("\n");

  // An amide N-C(=O) and a five-membered ring C-N-C-N-C.
  TCTab amide, fiveRing;
  BuildPattern(amide, {"N", "C", "O"}, {{1, 2, 1}, {2, 3, 2}});
  BuildPattern(fiveRing, {"C", "N", "C", "N", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 1, 2}});
  for (const auto& [name, pattern] :
       {std::pair<const char*, TCTab*>{"amide N-C=O", &amide}, {"imidazole ring", &fiveRing}}) {
    AtFlagType matched{};
    const bool found = mol.SearchSubStruc(pattern, matched, true);
    std::printf("Substructure %s: %s", name, found ? "found at atoms" : "not found");
    for (int32_t i = 0; i < mol.NAtoms(); ++i)
      if (matched[static_cast<size_t>(i)]) std::printf(" %d", i + 1);
    std::printf("\n");
  }

  TCTab zwitterion;
  if (ReadMolfile(zwitterion, Glycine)) {
    std::printf("%s:", zwitterion.StrucName().c_str());
    for (int32_t i = 1; i <= zwitterion.NAtoms(); ++i) {
      std::printf(" %s%+d(%dH)", Qel_cdata::CElemSymb(zwitterion.GetAtNum(i)).c_str(), zwitterion.GetCharge(i),
                  zwitterion.NrHAtoms(i));
    }
    std::printf("\n");
  }

  // Hexaprismane, two six-membered rings 1-6 and 7-12 joined atom by atom: every atom's
  // shortest rings are the six four-membered sides, which leave one of the seven
  // independent rings to a six-membered one.
  TCTab prism;
  BuildPattern(prism, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}, {});
  for (int32_t i = 1; i <= 6; ++i) {
    prism.MakeConnection(i, i % 6 + 1, 1);
    prism.MakeConnection(i + 6, i % 6 + 7, 1);
    prism.MakeConnection(i, i + 6, 1);
  }
  RingListType prismRings{};
  const int32_t listed = prism.FindSSSR(prismRings);
  std::printf("Hexaprismane: %d independent rings, ring set of %d, sizes", prism.RingsInMolecule(), listed);
  for (int32_t r = 0; r < listed; ++r) std::printf(" %d", prismRings.RList[static_cast<size_t>(r)].RingSize);
  std::printf("\n");
  return 0;
}
