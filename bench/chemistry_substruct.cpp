// Substructure searches per second: every pattern of the test patterns file searched in
// every molecule of the test molecules file (drug-like and textbook molecules in Kekule
// form), by TCTab::SearchSubStruc with bond orders compared, side by side with RDKit's
// substructure match on the same molecules and patterns read from the same files. Before
// timing, the hits of both are compared; when they differ, the run reports an error
// instead of a time.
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

namespace {

std::string DataPath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "../tests/qelmolecules/data/" + name;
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

long SearchQel(const std::vector<std::unique_ptr<Qel_cstruct::TCTab>>& mols,
               const std::vector<std::unique_ptr<Qel_cstruct::TCTab>>& pats) {
  long hits = 0;
  Qel_cstruct::AtFlagType matched;
  for (int copy = 0; copy < kCopies; ++copy)
    for (const auto& mol : mols)
      for (const auto& pat : pats) hits += mol->SearchSubStruc(pat.get(), matched, true);
  return hits;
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

long SearchRDKit(const std::vector<std::unique_ptr<RDKit::ROMol>>& mols,
                 const std::vector<std::unique_ptr<RDKit::ROMol>>& pats) {
  long hits = 0;
  RDKit::MatchVectType match;
  for (int copy = 0; copy < kCopies; ++copy)
    for (const auto& mol : mols)
      for (const auto& pat : pats) hits += RDKit::SubstructMatch(*mol, *pat, match);
  return hits;
}
#endif

struct Data {
  std::vector<std::unique_ptr<Qel_cstruct::TCTab>> QelMols = ReadQel("cstruct_molecules.sdf");
  std::vector<std::unique_ptr<Qel_cstruct::TCTab>> QelPats = ReadQel("cstruct_patterns.sdf");
  long QelHits = SearchQel(QelMols, QelPats);
#ifdef QEL_BENCH_RDKIT
  std::vector<std::unique_ptr<RDKit::ROMol>> RDKitMols = ReadRDKit("cstruct_molecules.sdf");
  std::vector<std::unique_ptr<RDKit::ROMol>> RDKitPats = ReadRDKit("cstruct_patterns.sdf");
  long RDKitHits = SearchRDKit(RDKitMols, RDKitPats);
#endif
  bool Agree() const {
#ifdef QEL_BENCH_RDKIT
    return QelHits == RDKitHits && QelMols.size() == RDKitMols.size();
#else
    return true;
#endif
  }
  long Searches() const { return kCopies * static_cast<long>(QelMols.size() * QelPats.size()); }
};

const Data& TheData() {
  static Data data;
  return data;
}

void BM_Qel(benchmark::State& state) {
  const Data& d = TheData();
  if (d.QelMols.empty() || !d.Agree()) {
    state.SkipWithError("no molecules, or the hits differ from RDKit's");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SearchQel(d.QelMols, d.QelPats));
  state.SetItemsProcessed(state.iterations() * d.Searches());
}

#ifdef QEL_BENCH_RDKIT
void BM_RDKit(benchmark::State& state) {
  const Data& d = TheData();
  if (d.RDKitMols.empty() || !d.Agree()) {
    state.SkipWithError("no molecules, or the hits differ from ours");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SearchRDKit(d.RDKitMols, d.RDKitPats));
  state.SetItemsProcessed(state.iterations() * d.Searches());
}
#endif

}  // namespace

BENCHMARK(BM_Qel)->Name("SubStruc/Qel")->Unit(benchmark::kMillisecond);
#ifdef QEL_BENCH_RDKIT
BENCHMARK(BM_RDKit)->Name("SubStruc/RDKit")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
