// Substructure searches per second: every pattern of the test patterns file searched in
// every molecule of the test molecules file (drug-like and textbook molecules in Kekule
// form), by TCTab::SearchSubStruc with bond orders compared, side by side with RDKit's
// substructure match and Open Babel's isomorphism mapper (first mapping of a query compiled
// from the pattern molecule) on the same molecules and patterns read from the same files,
// all three comparing the Kekule bond orders as read.
// Every side reads and prepares its molecules and patterns before timing; a search is one
// yes/no answer per pair. Before timing, the answers are compared pair by pair (molecule,
// pattern); when any pair differs, the run reports an error instead of a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/plat_files.h"
#include "qelmolecules/Qel_cstruct.h"

#if defined(QEL_HAVE_RDKIT) && defined(QEL_HAVE_RDKIT_SUBSTRUCT)
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#define QEL_BENCH_RDKIT 1
#endif
#ifdef QEL_HAVE_OPENBABEL
#include <openbabel/isomorphism.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/obiter.h>
#include <openbabel/query.h>
#endif

namespace {

std::string DataPath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "../tests/data/qelmolecules/" + name;
}

// The molecules are searched this many times over per round, so that a round holds a few
// hundred molecules.
constexpr int kCopies = 5;

std::vector<std::unique_ptr<Qel_cstruct::TCTab>> ReadQel(const std::string& name) {
  std::vector<std::unique_ptr<Qel_cstruct::TCTab>> tables;
  plat::TextFile f;
  plat::AssignFile(f, DataPath(name));
  plat::Reset(f);
  Qel_cstruct::TProps props;
  while (!plat::Eof(f)) {
    auto t = std::make_unique<Qel_cstruct::TCTab>();
    if (t->ReadFromMDLSDFile(f, props)) tables.push_back(std::move(t));
  }
  plat::CloseFile(f);
  return tables;
}

// The answer for every pair, molecule by molecule (pattern index fastest), over copies
// rounds of the molecules; Answers keeps the answers of the last round.
template <class Mols, class Pats, class Match>
long Search(const Mols& mols, const Pats& pats, int copies, Match match, std::vector<char>* Answers = nullptr) {
  long hits = 0;
  if (Answers) Answers->clear();
  for (int copy = 0; copy < copies; ++copy)
    for (const auto& mol : mols)
      for (const auto& pat : pats) {
        const bool hit = match(*mol, *pat);
        hits += hit;
        if (Answers && copy == copies - 1) Answers->push_back(hit);
      }
  return hits;
}

bool MatchQel(Qel_cstruct::TCTab& mol, const Qel_cstruct::TCTab& pat) {
  Qel_cstruct::AtFlagType matched;
  return mol.SearchSubStruc(&pat, matched, true);
}

#ifdef QEL_BENCH_RDKIT
std::vector<std::unique_ptr<RDKit::ROMol>> ReadRDKit(const std::string& name) {
  std::vector<std::unique_ptr<RDKit::ROMol>> mols;
  RDKit::SDMolSupplier supplier(DataPath(name), /*sanitize=*/false, /*removeHs=*/false);
  while (!supplier.atEnd()) {
    std::unique_ptr<RDKit::ROMol> mol(supplier.next());
    if (!mol) continue;
    mol->updatePropertyCache(false);
    mols.push_back(std::move(mol));
  }
  return mols;
}

bool MatchRDKit(const RDKit::ROMol& mol, const RDKit::ROMol& pat) {
  RDKit::MatchVectType match;
  return RDKit::SubstructMatch(mol, pat, match);
}
#endif

#ifdef QEL_HAVE_OPENBABEL
std::vector<std::unique_ptr<OpenBabel::OBMol>> ReadOpenBabel(const std::string& name) {
  std::vector<std::unique_ptr<OpenBabel::OBMol>> mols;
  OpenBabel::OBConversion conv;
  conv.SetInFormat("sdf");
  auto mol = std::make_unique<OpenBabel::OBMol>();
  for (bool more = conv.ReadFile(mol.get(), DataPath(name)); more; more = conv.Read(mol.get())) {
    // Kekule bond orders as read, as on the other sides: aromaticity counts as perceived
    // with no aromatic atom or bond (else a chain pattern would not match ring atoms).
    FOR_ATOMS_OF_MOL(a, *mol) a->SetAromatic(false);
    FOR_BONDS_OF_MOL(b, *mol) b->SetAromatic(false);
    mol->SetAromaticPerceived();
    mols.push_back(std::move(mol));
    mol = std::make_unique<OpenBabel::OBMol>();
  }
  return mols;
}

// A pattern compiled once into a query and its mapper.
struct TOBPattern {
  std::unique_ptr<OpenBabel::OBQuery> query;
  std::unique_ptr<OpenBabel::OBIsomorphismMapper> mapper;
  explicit TOBPattern(OpenBabel::OBMol& pat)
      : query(OpenBabel::CompileMoleculeQuery(&pat)),
        mapper(OpenBabel::OBIsomorphismMapper::GetInstance(query.get())) {}
};

std::vector<std::unique_ptr<TOBPattern>> CompileOpenBabel(const std::vector<std::unique_ptr<OpenBabel::OBMol>>& pats) {
  std::vector<std::unique_ptr<TOBPattern>> out;
  for (const auto& p : pats) out.push_back(std::make_unique<TOBPattern>(*p));
  return out;
}

bool MatchOpenBabel(const OpenBabel::OBMol& mol, const TOBPattern& pat) {
  OpenBabel::OBIsomorphismMapper::Mapping map;
  pat.mapper->MapFirst(&mol, map);
  return !map.empty();
}
#endif

struct Data {
  std::vector<std::unique_ptr<Qel_cstruct::TCTab>> QelMols = ReadQel("cstruct_molecules.sdf");
  std::vector<std::unique_ptr<Qel_cstruct::TCTab>> QelPats = ReadQel("cstruct_patterns.sdf");
#ifdef QEL_BENCH_RDKIT
  std::vector<std::unique_ptr<RDKit::ROMol>> RDKitMols = ReadRDKit("cstruct_molecules.sdf");
  std::vector<std::unique_ptr<RDKit::ROMol>> RDKitPats = ReadRDKit("cstruct_patterns.sdf");
#endif
#ifdef QEL_HAVE_OPENBABEL
  std::vector<std::unique_ptr<OpenBabel::OBMol>> OBMols = ReadOpenBabel("cstruct_molecules.sdf");
  std::vector<std::unique_ptr<OpenBabel::OBMol>> OBPatMols = ReadOpenBabel("cstruct_patterns.sdf");
  std::vector<std::unique_ptr<TOBPattern>> OBPats = CompileOpenBabel(OBPatMols);
#endif
  std::string Disagreement = Compare();

  long Searches() const { return kCopies * static_cast<long>(QelMols.size() * QelPats.size()); }

  // Empty when every toolkit gives the same answer for every pair.
  std::string Compare() const {
    if (QelMols.empty() || QelPats.empty()) return "no molecules or no patterns";
    std::vector<char> ours, theirs;
    Search(QelMols, QelPats, 1, MatchQel, &ours);
    [[maybe_unused]] auto check = [&](const char* who, size_t mols, size_t pats, auto allowed) -> std::string {
      if (mols != QelMols.size() || pats != QelPats.size()) return std::string(who) + " read other counts";
      size_t differ = 0;
      for (size_t i = 0; i < ours.size(); ++i)
        differ += ours[i] != theirs[i] && !allowed(i / QelPats.size(), i % QelPats.size());
      return differ ? std::to_string(differ) + " (molecule, pattern) pairs differ from " + who : "";
    };
    std::string why;
#ifdef QEL_BENCH_RDKIT
    Search(RDKitMols, RDKitPats, 1, MatchRDKit, &theirs);
    why += check("RDKit", RDKitMols.size(), RDKitPats.size(), [](size_t, size_t) { return false; });
#endif
#ifdef QEL_HAVE_OPENBABEL
    Search(OBMols, OBPats, 1, MatchOpenBabel, &theirs);
    // The one known difference: Open Babel's mapper does not find the chain C-C-C in
    // cyclopropane, where the chain's two ends are bonded to each other.
    auto obAllowed = [this](size_t m, size_t p) {
      return OBMols[m]->GetTitle() == std::string("cyclopropane") && OBPatMols[p]->GetTitle() == std::string("C-C-C");
    };
    const std::string ob = check("Open Babel", OBMols.size(), OBPats.size(), obAllowed);
    why += why.empty() || ob.empty() ? ob : "; " + ob;
#endif
    return why;
  }
};

const Data& TheData() {
  static Data data;
  return data;
}

bool Ready(benchmark::State& state, const Data& d) {
  if (d.Disagreement.empty()) return true;
  state.SkipWithError(d.Disagreement.c_str());
  return false;
}

void BM_Qel(benchmark::State& state) {
  const Data& d = TheData();
  if (!Ready(state, d)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Search(d.QelMols, d.QelPats, kCopies, MatchQel));
  state.SetItemsProcessed(state.iterations() * d.Searches());
}

#ifdef QEL_BENCH_RDKIT
void BM_RDKit(benchmark::State& state) {
  const Data& d = TheData();
  if (!Ready(state, d)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Search(d.RDKitMols, d.RDKitPats, kCopies, MatchRDKit));
  state.SetItemsProcessed(state.iterations() * d.Searches());
}
#endif

#ifdef QEL_HAVE_OPENBABEL
void BM_OpenBabel(benchmark::State& state) {
  const Data& d = TheData();
  if (!Ready(state, d)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Search(d.OBMols, d.OBPats, kCopies, MatchOpenBabel));
  state.SetItemsProcessed(state.iterations() * d.Searches());
}
#endif

}  // namespace

BENCHMARK(BM_Qel)->Name("SubStruc/Qel")->Unit(benchmark::kMillisecond);
#ifdef QEL_BENCH_RDKIT
BENCHMARK(BM_RDKit)->Name("SubStruc/RDKit")->Unit(benchmark::kMillisecond);
#endif
#ifdef QEL_HAVE_OPENBABEL
BENCHMARK(BM_OpenBabel)->Name("SubStruc/OpenBabel")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
