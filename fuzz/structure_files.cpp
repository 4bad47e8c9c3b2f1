// The structure-file readers on arbitrary bytes: whatever they read leaves a consistent
// table (at most 63 atoms; every bond leads to an atom of the table and back).
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/plat_files.h"
#include "qelmolecules/Qel_cstruct.h"

namespace {

// Checks a table a reader reported as read: 0 to 63 atoms, 0 to 10 bonds each, every bond to
// another atom in 1 to n and listed again from that atom back.
void RequireConsistent(const Qel_cstruct::TCTab& t) {
  const int32_t n = t.NAtoms();
  qelfuzz::Require(n >= 0 && n <= 63, "atom count");
  for (int32_t a = 1; a <= n; ++a) {
    const int32_t bonds = t.NBonds(a);
    qelfuzz::Require(bonds >= 0 && bonds <= 10, "bond count");
    for (int32_t k = 1; k <= bonds; ++k) {
      const int32_t to = t.AtConnTo(a, k);
      qelfuzz::Require(to >= 1 && to <= n && to != a, "bond to an atom of the table");
      bool back = false;
      // The way back is sought among all of the partner's bonds, so the order of either bond list
      // does not matter.
      for (int32_t j = 1; j <= t.NBonds(to); ++j) back = back || t.AtConnTo(to, j) == a;
      qelfuzz::Require(back, "bond both ways");
    }
  }
}

// Runs one reader of text files over the scratch file.
template <typename TRead>
void ReadFile(const std::string& Name, TRead&& Read) {
  // Each reader gets a new table and opens the file afresh, so it reads from the first line; an
  // exception skips both the check and the close.
  Qel_cstruct::TCTab t;
  plat::TextFile f;
  try {
    plat::AssignFile(f, Name);
    plat::Reset(f);
    if (Read(t, f)) RequireConsistent(t);
    plat::CloseFile(f);
  } catch (const plat::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // False reads the bytes as a connection table, true as a mol file, each from a fresh stream at
  // position 0 into a new table.
  for (bool mol : {false, true}) {
    std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
    Qel_cstruct::TCTab t;
    try {
      if (mol ? t.ReadFromMDLMolStream(s.get()) : t.ReadFromMDLCTabStream(s.get())) RequireConsistent(t);
    } catch (const plat::Exception&) {
    }
  }
  qelfuzz::TScratchFile file("structure_files", Data, Size);
  ReadFile(file.Name(), [](Qel_cstruct::TCTab& t, plat::TextFile& f) {
    Qel_cstruct::TProps props{};
    bool any = false;
    // Up to eight records are read into the same table while the file has more; the table is
    // checked if any read succeeded, as the last read left it.
    for (int i = 0; i < 8 && !plat::Eof(f); ++i) any = t.ReadFromMDLSDFile(f, props) || any;
    return any;
  });
  ReadFile(file.Name(), [](Qel_cstruct::TCTab& t, plat::TextFile& f) { return t.ReadFromClearTextFile(f); });
  ReadFile(file.Name(), [](Qel_cstruct::TCTab& t, plat::TextFile& f) { return t.ReadFromClearTextFileCTABG(f); });
  return 0;
}
