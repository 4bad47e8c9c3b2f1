// Records read per second from a large SD file, side by side with RDKit's and Open
// Babel's SD readers on the same file. The file is made here: 20,000 records of chains
// with side groups and ring closures, 6 to 40 heavy atoms each. Before timing, every
// reader's atom and bond totals are checked against the file's own counts lines; a
// reader that disagrees is reported as an error instead of a time. Each run writes a file of
// its own (a fresh name in the temporary folder), removed at the end of the run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/plat_files.h"
#include "qelmolecules/Qel_cstruct.h"

#ifdef QEL_HAVE_RDKIT
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/ROMol.h>
#endif
#ifdef QEL_HAVE_OPENBABEL
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#endif

namespace {

constexpr int kRecords = 20000;

struct Totals {
  long records = 0, atoms = 0, bonds = 0;
  bool operator==(const Totals&) const = default;
};

struct SDFile {
  std::string path;
  Totals totals;

  SDFile() {
    path = (std::filesystem::temp_directory_path() / "qel_bench_chemistry_XXXXXX.sdf").string();
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0) {
      std::perror("cannot create the SD file");
      std::exit(1);
    }
    close(fd);
    std::mt19937 gen(7);
    std::ofstream out(path, std::ios::binary);
    const char* symbols[] = {"C", "C", "C", "N", "O"};
    char line[128];
    for (int r = 0; r < kRecords; ++r) {
      const int n = std::uniform_int_distribution<int>(6, 40)(gen);
      std::vector<std::pair<int, int>> bonds;
      for (int i = 2; i <= n; ++i)
        bonds.push_back({std::uniform_int_distribution<int>(std::max(1, i - 3), i - 1)(gen), i});
      if (n >= 6) bonds.push_back({1, 6});  // one ring closure
      out << "mol" << r << "\n  bench\n\n";
      std::snprintf(line, sizeof line, "%3d%3zu  0  0  0  0  0  0  0  0999 V2000\n", n, bonds.size());
      out << line;
      std::uniform_real_distribution<double> u(-10, 10);
      for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", u(gen), u(gen),
                      0.0, symbols[std::uniform_int_distribution<int>(0, 4)(gen)]);
        out << line;
      }
      for (auto [a, b] : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d  1  0  0  0  0\n", a, b);
        out << line;
      }
      out << "M  END\n> <MELTP>\n" << r % 300 << ".5\n\n$$$$\n";
      totals.records += 1;
      totals.atoms += n;
      totals.bonds += static_cast<long>(bonds.size());
    }
  }
  ~SDFile() { std::filesystem::remove(path); }
};

const SDFile& File() {
  static SDFile file;
  return file;
}

Totals ReadQel(const std::string& path) {
  Totals t;
  plat::TextFile f;
  plat::AssignFile(f, path);
  plat::Reset(f);
  Qel_cstruct::TCTab table;
  Qel_cstruct::TProps props;
  while (!plat::Eof(f)) {
    if (!table.ReadFromMDLSDFile(f, props)) continue;
    t.records += 1;
    t.atoms += table.NAtoms();
    for (int i = 1; i <= table.NAtoms(); ++i) t.bonds += table.NBonds(i);
  }
  t.bonds /= 2;  // every bond is stored at both atoms
  plat::CloseFile(f);
  return t;
}

#ifdef QEL_HAVE_RDKIT
Totals ReadRDKit(const std::string& path) {
  Totals t;
  RDKit::SDMolSupplier supplier(path, /*sanitize=*/false, /*removeHs=*/false);
  while (!supplier.atEnd()) {
    std::unique_ptr<RDKit::ROMol> mol(supplier.next());
    if (!mol) continue;
    t.records += 1;
    t.atoms += mol->getNumAtoms();
    t.bonds += mol->getNumBonds();
  }
  return t;
}
#endif

#ifdef QEL_HAVE_OPENBABEL
Totals ReadOpenBabel(const std::string& path) {
  Totals t;
  OpenBabel::OBConversion conv;
  conv.SetInFormat("sdf");
  OpenBabel::OBMol mol;
  for (bool more = conv.ReadFile(&mol, path); more; more = conv.Read(&mol)) {
    t.records += 1;
    t.atoms += mol.NumAtoms();
    t.bonds += mol.NumBonds();
    mol.Clear();
  }
  return t;
}
#endif

template <Totals (*Reader)(const std::string&)>
void BM_Read(benchmark::State& state) {
  const SDFile& file = File();
  const Totals first = Reader(file.path);
  if (!(first == file.totals)) {
    state.SkipWithError("the totals read differ from the file's counts lines");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Reader(file.path));
  state.SetItemsProcessed(state.iterations() * file.totals.records);
}

}  // namespace

BENCHMARK(BM_Read<ReadQel>)->Name("SDRead/Qel")->Unit(benchmark::kMillisecond);
#ifdef QEL_HAVE_RDKIT
BENCHMARK(BM_Read<ReadRDKit>)->Name("SDRead/RDKit")->Unit(benchmark::kMillisecond);
#endif
#ifdef QEL_HAVE_OPENBABEL
BENCHMARK(BM_Read<ReadOpenBabel>)->Name("SDRead/OpenBabel")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
