// TCTab: readers of MDL connection tables, molfiles and SD records.
//
// Every number taken from a file is checked before it is used: a value that breaks a
// limit of the table (an atom count outside 1..63, a bond to an atom that does not exist,
// an eleventh bond at one atom, a charge or mass number that does not fit) or a malformed
// property line makes the result false and is left out, and a source that ends inside a
// record is a failure too. The table keeps its invariants in every case.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cstruct.h"
#include "qelmolecules/Qel_cstruct/internal/textfields.h"

namespace Qel_cstruct {

using namespace internal;

// Lines of a text file or of a stream.
class TCTab::TLineSource {
 public:
  explicit TLineSource(plat::TextFile* F) : FFile(F) {}
  explicit TLineSource(plat::TStream* S) : FStream(S) {}

  // The next line; false when the source has ended.
  bool ReadLine(std::string& Line) {
    if (!Next(Line)) return false;
    FLast = Line;
    return true;
  }
  // The line read last ("" before the first).
  const std::string& Last() const { return FLast; }

 private:
  bool Next(std::string& Line) {
    if (FFile != nullptr) {
      if (plat::Eof(*FFile)) return false;
      plat::ReadLn(*FFile, Line);
      return true;
    }
    if (FStream == nullptr || FEnded) return false;
    Line = Qel_streams::ReadLnStream(FStream, FEnded, 0);
    // A last line without its line end still counts.
    return !(FEnded && Line.empty());
  }

  plat::TextFile* FFile = nullptr;
  plat::TStream* FStream = nullptr;
  bool FEnded = false;
  std::string FLast;
};

namespace {

// Undirected neighbour sets of the atoms read so far, one bit per atom: the bond limit is
// checked before a bond is entered, so that completing the other direction never finds a
// full list.
class TBondCheck {
 public:
  // False for a bond to a missing atom, to the atom itself, or one more than ten.
  bool Accept(int32_t A1, int32_t A2, int32_t NAtoms) {
    if (A1 < 1 || A2 < 1 || A1 > NAtoms || A2 > NAtoms || A1 == A2) return false;
    if ((FAdj[A1] >> A2) & 1) return true;
    if (std::popcount(FAdj[A1]) >= MaxConn || std::popcount(FAdj[A2]) >= MaxConn) return false;
    FAdj[A1] |= uint64_t{1} << A2;
    FAdj[A2] |= uint64_t{1} << A1;
    return true;
  }

 private:
  std::array<uint64_t, MaxAtoms + 1> FAdj{};
};

// Charge codes 1..7 stand for +3..-3; other codes are the charge itself.
bool ChargeFromCode(int32_t Code, int8_t& Charge) {
  const int32_t charge = (Code >= 1 && Code <= 7) ? 4 - Code : Code;
  if (charge < INT8_MIN || charge > INT8_MAX) return false;
  Charge = static_cast<int8_t>(charge);
  return true;
}

// Mass number of the element shifted by the file's difference.
bool MassFromDiff(int32_t AtNum, int32_t Diff, uint16_t& Mass) {
  const int64_t mass = int64_t{Qel_cdata::IntAtWeight(AtNum)} + Diff;
  Mass = static_cast<uint16_t>(Qel_cdata::IntAtWeight(AtNum));
  if (mass < 0 || mass > UINT16_MAX) return false;
  Mass = static_cast<uint16_t>(mass);
  return true;
}

// Orders 0..4 as read; above 4 a single bond and a failure; below 0 nothing.
bool BondOrder(int32_t Order, uint8_t& Stored) {
  if (Order < 0) return false;
  Stored = static_cast<uint8_t>(Order > 4 ? 1 : Order);
  return Order <= 4;
}

// A blank field counts as 0.
bool OptionalInt(std::string_view Field, int32_t& Value) {
  Value = 0;
  return Field.empty() || ParseInt(Field, Value);
}

// The entries of a property line "M  XXXnn8 aaa vvv ...": a count of at least 1, then
// that many pairs of an atom number (1..NAtoms) and a value (Low..High); nothing may
// follow. False for anything else.
bool PropertyPairs(const std::string& Line, int32_t NAtoms, int32_t Low, int32_t High,
                   std::vector<std::pair<int32_t, int32_t>>& Pairs) {
  Pairs.clear();
  const std::string rest = Line.substr(std::min<size_t>(Line.size(), 6));
  TTokens tokens(rest);
  int32_t count = 0;
  if (!tokens.NextInt(count) || count < 1) return false;
  for (int32_t k = 0; k < count; ++k) {
    int32_t atom = 0;
    int32_t value = 0;
    if (!tokens.NextInt(atom) || !tokens.NextInt(value) || atom < 1 || atom > NAtoms || value < Low || value > High) {
      return false;
    }
    Pairs.emplace_back(atom, value);
  }
  std::string_view extra;
  return !tokens.Next(extra);
}

// The atom and bond counts of a counts line (columns 1-3 and 4-6).
bool ReadCounts(const std::string& Line, int32_t& NAtoms, int32_t& NBonds) {
  return ParseInt(Field(Line, 1, 3), NAtoms) && NAtoms >= 1 && NAtoms <= MaxAtoms &&
         OptionalInt(Field(Line, 4, 3), NBonds) && NBonds >= 0;
}

}  // namespace

void TCTab::RescaleCoords(const double (*Raw)[3]) {
  double lo[3] = {1e10, 1e10, 1e10};
  double hi[3] = {-1e10, -1e10, -1e10};
  for (int32_t i = 0; i < FNumValidAtoms; ++i) {
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], Raw[i][d]);
      hi[d] = std::max(hi[d], Raw[i][d]);
    }
  }
  double s = 0;
  if (hi[0] - lo[0] > 1e-6) s = 800 / (hi[0] - lo[0]);
  double t = 0;
  if (hi[1] - lo[1] > 1e-6) t = 600 / (hi[1] - lo[1]);
  if (t > s) s = t;
  // No coordinate may exceed 32767.
  for (int32_t i = 0; i < FNumValidAtoms; ++i) {
    for (int d = 0; d < 3; ++d) {
      if ((Raw[i][d] - lo[d]) * s > 32767) s = 32767 / (Raw[i][d] - lo[d]);
    }
  }
  for (int32_t i = 0; i < FNumValidAtoms; ++i) {
    for (int d = 0; d < 3; ++d) {
      FAtomEntries[i].Coords[d] = static_cast<float>(std::nearbyint((Raw[i][d] - lo[d]) * s));
    }
  }
}

bool TCTab::ReadMDLProperties(TLineSource& Source) {
  bool result = true;
  bool charges = false;
  bool masses = false;
  std::string line;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  while (Source.ReadLine(line)) {
    if (line.starts_with("M  END")) break;
    // Not a property block: an SD record's data items or its end follow.
    if (line == "$$$$" || TrimBlanks(line).starts_with(">")) break;
    if (line.starts_with("M  CHG")) {
      // Charges as far as the format allows them.
      if (!PropertyPairs(line, FNumValidAtoms, -15, 15, pairs)) {
        result = false;
        continue;
      }
      // The first line of a kind replaces the atom block's values of every atom.
      if (!std::exchange(charges, true)) {
        for (int32_t i = 0; i < FNumValidAtoms; ++i) FAtomEntries[i].Charge = 0;
      }
      for (const auto& [atom, value] : pairs) FAtomEntries[atom - 1].Charge = static_cast<int8_t>(value);
    } else if (line.starts_with("M  ISO")) {
      // Absolute mass numbers, as far as the table holds them.
      if (!PropertyPairs(line, FNumValidAtoms, 1, UINT16_MAX, pairs)) {
        result = false;
        continue;
      }
      if (!std::exchange(masses, true)) {
        for (int32_t i = 0; i < FNumValidAtoms; ++i) {
          FAtomEntries[i].AtWeight = static_cast<uint16_t>(Qel_cdata::IntAtWeight(FAtomEntries[i].AtNum));
        }
      }
      for (const auto& [atom, value] : pairs) FAtomEntries[atom - 1].AtWeight = static_cast<uint16_t>(value);
    }
  }
  return result;
}

bool TCTab::ReadMDLCTab(TLineSource& Source, bool WithProperties) {
  std::string line;
  int32_t nAtoms = 0;
  int32_t nBonds = 0;
  if (!Source.ReadLine(line) || !ReadCounts(line, nAtoms, nBonds)) return false;
  bool result = true;
  Clear();
  FNumValidAtoms = nAtoms;
  double raw[MaxAtoms][3] = {};
  for (int32_t i = 1; i <= nAtoms; ++i) {
    if (!Source.ReadLine(line)) {
      FNumValidAtoms = i - 1;  // only what was read is the molecule
      return false;
    }
    CTElem& atom = FAtomEntries[i - 1];
    for (int d = 0; d < 3; ++d) {
      if (!ParseReal(Field(line, 1 + 10 * d, 10), raw[i - 1][d])) {
        raw[i - 1][d] = 0;
        result = false;
      }
    }
    atom.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(std::string(Field(line, 32, 3))));
    int32_t diff = 0;
    int32_t code = 0;
    if (!OptionalInt(Field(line, 35, 2), diff)) result = false;
    if (!MassFromDiff(atom.AtNum, diff, atom.AtWeight)) result = false;
    if (!OptionalInt(Field(line, 37, 3), code) || !ChargeFromCode(code, atom.Charge)) result = false;
  }
  TBondCheck check;
  for (int32_t b = 1; b <= nBonds; ++b) {
    if (!Source.ReadLine(line)) {
      // Ended inside the bond block: keep the bonds read, both ways; no coordinates.
      MakeSymmetricConnections();
      return false;
    }
    int32_t a1 = 0;
    int32_t a2 = 0;
    int32_t order = 0;
    uint8_t stored = 0;
    if (!ParseInt(Field(line, 1, 3), a1) || !ParseInt(Field(line, 4, 3), a2) || !ParseInt(Field(line, 7, 3), order) ||
        order < 0 || !check.Accept(a1, a2, nAtoms)) {
      result = false;
      continue;
    }
    if (!BondOrder(order, stored)) result = false;
    EnterConn(a1, a2, stored);
  }
  MakeSymmetricConnections();
  RescaleCoords(raw);
  if (WithProperties && !ReadMDLProperties(Source)) result = false;
  return result;
}

bool TCTab::ReadFromMDLCTabFile(plat::TextFile& F) {
  TLineSource source(&F);
  return ReadMDLCTab(source, false);
}

bool TCTab::ReadFromMDLCTabStream(plat::TStream* InStream) {
  TLineSource source(InStream);
  return ReadMDLCTab(source, false);
}

namespace {

bool ReadHeader(auto& Source, std::string& Name) {
  std::string line;
  for (int k = 0; k < 3; ++k) {
    if (!Source.ReadLine(line)) return false;
    if (k == 0) Name = line;
  }
  return true;
}

}  // namespace

bool TCTab::ReadFromMDLMolFile(plat::TextFile& F) {
  TLineSource source(&F);
  std::string name;
  if (!ReadHeader(source, name)) return false;
  const bool result = ReadMDLCTab(source, true);
  FStrucName = name;
  return result;
}

bool TCTab::ReadFromMDLMolStream(plat::TStream* InStream) {
  TLineSource source(InStream);
  std::string name;
  if (!ReadHeader(source, name)) return false;
  const bool result = ReadMDLCTab(source, true);
  FStrucName = name;
  return result;
}

bool TCTab::ReadFromMDLSDFile(plat::TextFile& F, TProps& Props) {
  static const std::string EndOfRecord = "$$$$";
  TLineSource source(&F);
  auto readLine = [&](std::string& Line) { return source.ReadLine(Line); };
  bool result = false;
  std::string name;
  std::string line;
  int32_t nAtoms = 0;
  int32_t nBonds = 0;
  bool pending = false;
  // 1., 2. Header, counts and the connection table. The atom and bond lines are read line
  // by line, so that a broken line never carries the reader into the next record.
  // A "$$$$" anywhere ends the record, also inside its header.
  const bool header = readLine(name) && name != EndOfRecord && readLine(line) && line != EndOfRecord &&
                      readLine(line) && line != EndOfRecord && readLine(line) && line != EndOfRecord;
  if (header && ReadCounts(line, nAtoms, nBonds)) {
    result = true;
    Clear();
    FStrucName = name;
    FNumValidAtoms = nAtoms;
    double raw[MaxAtoms][3] = {};
    bool complete = true;
    for (int32_t i = 1; i <= nAtoms; ++i) {
      if (!readLine(line) || line == EndOfRecord) {
        FNumValidAtoms = i - 1;
        complete = false;
        break;
      }
      TTokens tokens(line);
      CTElem& atom = FAtomEntries[i - 1];
      int32_t diff = 0;
      int32_t code = 0;
      bool ok = tokens.NextReal(raw[i - 1][0]) && tokens.NextReal(raw[i - 1][1]) && tokens.NextReal(raw[i - 1][2]);
      if (ok) atom.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(std::string(TrimBlanks(tokens.Take(3)))));
      ok = ok && tokens.NextInt(diff) && tokens.NextInt(code);
      if (!ok || !MassFromDiff(atom.AtNum, diff, atom.AtWeight) || !ChargeFromCode(code, atom.Charge)) {
        result = false;
      }
    }
    TBondCheck check;
    for (int32_t b = 1; complete && b <= nBonds; ++b) {
      if (!readLine(line) || line == EndOfRecord) {
        complete = false;
        break;
      }
      TTokens tokens(line);
      int32_t a1 = 0;
      int32_t a2 = 0;
      int32_t order = 0;
      uint8_t stored = 0;
      if (!tokens.NextInt(a1) || !tokens.NextInt(a2) || !tokens.NextInt(order) || order < 0 ||
          !check.Accept(a1, a2, FNumValidAtoms)) {
        result = false;
        continue;
      }
      if (!BondOrder(order, stored)) result = false;
      EnterConn(a1, a2, stored);
    }
    MakeSymmetricConnections();
    if (complete) {
      RescaleCoords(raw);
      if (!ReadMDLProperties(source)) result = false;
      pending = TrimBlanks(source.Last()).starts_with(">");
    } else {
      result = false;
    }
  }
  // 3. The data items of this record.
  for (TPropRec& prop : Props) prop.ID.clear();
  // 4. A data item's header may have ended the property block already (pending).
  while (source.Last() != EndOfRecord && (pending || readLine(line))) {
    if (pending) line = source.Last();
    pending = false;
    const std::string key = Qel_stringl::StripLTBlanks(plat::UpperCase(line));
    if (key == "> <CAS_RN>" || key == "> <CASREGNR>") {
      if (readLine(line)) SetCASNr(line);
      continue;
    }
    for (const char* tag : SDPropTags) {
      if (key != std::string("> <") + tag + ">") continue;
      // The value stands on the next line; one that is no number drops the item.
      double value = 0;
      if (readLine(line) && TTokens(line).NextReal(value)) {
        auto free = std::find_if(Props.begin(), Props.end(), [](const TPropRec& p) { return p.ID.empty(); });
        if (free != Props.end()) {
          free->ID = tag;
          free->Par = value;
        }
      }
      break;
    }
  }
  // 5. The whole record is read: the structure reports its change once.
  Changed();
  return result;
}

}  // namespace Qel_cstruct
