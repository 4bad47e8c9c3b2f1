// TCTab: readers of the clear-text connection tables CONTAB and CTABG.
//
// Numbers are read free-format. A value that breaks a limit of the table (an atom count
// above 63, more than ten bonds, a bond to an atom that does not exist, an element,
// mass, attribute or charge that does not fit its field) and a file that ends inside the
// body make the result false; the reader then stops and the table keeps its invariants.
// A bond listed by one of its atoms only is completed on the other.
// A number that cannot be read at all raises the platform's input/output error, as the
// platform's own free-format reading does.
#include "platform/plat_files.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

namespace {

// Searches for "/" followed by a text that holds Keyword within its first eight
// characters, ended by a blank; line ends count as characters. False at the end of the file.
bool FindKeyword(plat::TextFile& F, const std::string& Keyword) {
  while (!plat::Eof(F)) {
    char c = 0;
    plat::Read(F, c);
    if (c != '/') continue;
    std::string collected;
    while (!plat::Eof(F)) {
      plat::Read(F, c);
      if (collected.size() < 8) collected += c;
      if (c == ' ') break;
    }
    if (collected.find(Keyword) != std::string::npos) return true;
  }
  return false;
}

// One free-format number; false when the file has ended. Raises EInOutError (106) for a
// text that is no number.
template <typename T>
bool ReadNumber(plat::TextFile& F, T& Value) {
  try {
    plat::Read(F, Value);
    return true;
  } catch (const plat::EInOutError& e) {
    if (e.ErrorCode == 100) return false;
    throw;
  }
}

bool ReadInRange(plat::TextFile& F, int32_t Lo, int32_t Hi, int32_t& Value) {
  return ReadNumber(F, Value) && Value >= Lo && Value <= Hi;
}

}  // namespace

bool TCTab::ReadClearTextBody(plat::TextFile& F, bool CTabG) {
  bool result = false;
  int32_t lines = 0;
  int32_t nAtoms = 0;
  if (!plat::Eof(F) && ReadNumber(F, lines) && ReadNumber(F, nAtoms)) {
    if (!plat::Eof(F)) plat::ReadLn(F);
  } else {
    lines = 0;
  }
  const int64_t nameLines = int64_t{lines} - (CTabG ? 1 : 2) * int64_t{nAtoms};
  if (lines > 0 && nAtoms >= 0 && nAtoms <= MaxAtoms && nameLines >= 0) {
    result = true;
    Clear();
    try {
      std::string line;
      for (int64_t k = 0; k < nameLines && result; ++k) {
        result = !plat::Eof(F);
        if (!result) break;
        plat::ReadLn(F, line);
        // The first character of a name line is not part of the name.
        if (line.size() > 1) FStrucName += line.substr(1);
      }
      const int32_t slots = CTabG ? 8 : MaxConn;
      for (int32_t a = 1; a <= nAtoms && result; ++a) {
        CTElem atom;
        int32_t atNum = 0, mass = 0, attrib = 0, charge = 0, bonds = slots, ignored = 0;
        double xyz[3] = {0, 0, 0};
        result = (CTabG || ReadNumber(F, ignored)) && ReadInRange(F, 0, Qel_cdata::MaxAtomicNumber, atNum) &&
                 ReadInRange(F, 0, UINT16_MAX, mass) && ReadInRange(F, 0, UINT8_MAX, attrib) &&
                 ReadInRange(F, INT8_MIN, INT8_MAX, charge) && ReadNumber(F, xyz[0]) && ReadNumber(F, xyz[1]) &&
                 (CTabG || ReadNumber(F, xyz[2])) && (CTabG || ReadInRange(F, 0, MaxConn, bonds));
        int32_t neighbour[MaxConn] = {};
        int32_t order[MaxConn] = {};
        // In CTABG an empty slot is 0; in CONTAB every listed bond needs its atom. A bond
        // of an atom to itself breaks the table's limits as in the MDL readers.
        for (int32_t k = 0; k < bonds && result; ++k)
          result = ReadInRange(F, CTabG ? 0 : 1, nAtoms, neighbour[k]) && neighbour[k] != a;
        for (int32_t k = 0; k < bonds && result; ++k) result = ReadInRange(F, 0, UINT8_MAX, order[k]);
        if (!result) break;
        atom.AtNum = static_cast<uint8_t>(atNum);
        atom.AtWeight = static_cast<uint16_t>(mass);
        atom.Attrib = static_cast<uint8_t>(attrib);
        atom.Charge = static_cast<int8_t>(charge);
        for (int d = 0; d < 3; ++d) atom.Coords[d] = static_cast<float>(xyz[d]);
        for (int32_t k = 0; k < bonds; ++k) {
          atom.ConnTo[k] = static_cast<uint8_t>(neighbour[k]);
          atom.TypConn[k] = neighbour[k] != 0 ? static_cast<uint8_t>(order[k]) : 0;
        }
        result = AddAtom(atom);
      }
    } catch (...) {
      Repair();
      Changed();
      throw;
    }
    // Each atom lists its own bonds, so a file can name a bond on one side only: the
    // table then takes it on both sides.
    Repair();
  }
  Changed();
  return result;
}

bool TCTab::ReadConnTabBody(plat::TextFile& F) { return ReadClearTextBody(F, false); }

bool TCTab::ReadFromClearTextFile(plat::TextFile& F) {
  if (!FindKeyword(F, "CONTAB")) return false;
  const bool result = ReadConnTabBody(F);
  Changed();
  return result;
}

bool TCTab::ReadFromClearTextFileCTABG(plat::TextFile& F) {
  if (!FindKeyword(F, "CTABG")) return false;
  return ReadClearTextBody(F, true);
}

}  // namespace Qel_cstruct
