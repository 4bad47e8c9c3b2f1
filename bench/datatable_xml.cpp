// Reading a data table's XML (rows x 20 columns, as the writer writes it, with its header)
// from the file, side by side with a plain parse of the same file that finds each cell
// and converts its number into a std::vector. Both read the file into one string first.
// Counters: the file's size, and the peak of the heap beside the text and the table built
// (or the plain parse's vector), per byte of the file; the reader should stay within about
// half the file's size, and its time should grow in proportion to the file.
#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "qelnumerics/Qel_membl.h"

namespace {

// The heap in use and its peak, counted by the replaced operator new below.
std::atomic<int64_t> Live{0}, Peak{0};

void Count(int64_t Bytes) {
  const int64_t now = Live.fetch_add(Bytes, std::memory_order_relaxed) + Bytes;
  int64_t peak = Peak.load(std::memory_order_relaxed);
  while (now > peak && !Peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

constexpr size_t kHeader = 16;  // keeps the block aligned as malloc's own

void* Allocate(size_t Bytes) {
  void* block = std::malloc(Bytes + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(block) = Bytes;
  Count(static_cast<int64_t>(Bytes));
  return static_cast<char*>(block) + kHeader;
}

void Release(void* P) {
  if (P == nullptr) return;
  char* block = static_cast<char*>(P) - kHeader;
  Count(-static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
  std::free(block);
}

constexpr int32_t kCols = 20;

std::string FileFor(int32_t Rows) {
  const std::string name = "/tmp/qel_bench_datatable_" + std::to_string(Rows) + ".xml";
  if (std::ifstream(name).good()) return name;
  Qel_datatable::TDataTable t;
  t.Resize(kCols, Rows);
  for (int32_t c = 1; c <= kCols; ++c)
    for (int32_t r = 1; r <= Rows; ++r) t.SetElem(c, r, (c * 7919 + r * 104729 % 1000) * 0.001234);
  plat::TextFile f;
  plat::AssignFile(f, name);
  plat::Rewrite(f);
  Qel_membl::DataTableXML::WriteDataTableXML(&t, f, true, "T", 10);
  plat::CloseFile(f);
  return name;
}

std::string Slurp(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  in.seekg(0, std::ios::end);
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

std::string_view AttrText(std::string_view Tag, std::string_view Name) {
  const size_t at = Tag.find(Name);
  if (at == std::string_view::npos) return {};
  const size_t start = at + Name.size();
  return Tag.substr(start, Tag.find('"', start) - start);
}

int32_t AttrInt(std::string_view Tag, std::string_view Name) {
  const std::string_view t = AttrText(Tag, Name);
  int32_t v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// The plain parse: every "<cell" tag's col and row attributes and its number.
std::vector<double> PlainParse(std::string_view Text, int32_t Rows) {
  std::vector<double> cells(static_cast<size_t>(kCols) * static_cast<size_t>(Rows));
  for (size_t at = Text.find("<cell "); at != std::string_view::npos; at = Text.find("<cell ", at + 1)) {
    const size_t close = Text.find('>', at);
    const std::string_view tag = Text.substr(at, close - at);
    const int32_t col = AttrInt(tag, "col=\""), row = AttrInt(tag, "row=\"");
    const size_t end = Text.find('<', close);
    double v = 0;
    std::from_chars(Text.data() + close + 1, Text.data() + end, v);
    if (col >= 1 && col <= kCols && row >= 1 && row <= Rows)
      cells[static_cast<size_t>(col - 1) * static_cast<size_t>(Rows) + static_cast<size_t>(row - 1)] = v;
  }
  return cells;
}

// Runs Read (file name -> what it built) and sets the counters.
template <typename FRead>
void Measure(benchmark::State& state, FRead&& Read) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  const std::string name = FileFor(rows);
  int64_t fileBytes = 0, beside = 0;
  for (auto _ : state) {
    const int64_t before = Live.load();
    Peak = before;
    auto built = Read(name, rows, fileBytes);
    // When the read ends the text is gone and what was built stays.
    beside = std::max(beside, Peak.load() - Live.load() - fileBytes);
    benchmark::DoNotOptimize(built);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes);
  state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
  state.counters["peak_beside_per_file_byte"] = static_cast<double>(beside) / static_cast<double>(fileBytes);
}

void BM_ReadDataTableXML(benchmark::State& state) {
  Measure(state, [&state](const std::string& Name, int32_t Rows, int64_t& FileBytes) {
    const std::string text = Slurp(Name);
    FileBytes = static_cast<int64_t>(text.size());
    auto table = std::make_unique<Qel_datatable::TDataTable>();
    int32_t pos = 1;
    if (!Qel_membl::DataTableXML::ReadDataTableXML(table.get(), text, "T", pos) || table->NrOfRows() != Rows)
      state.SkipWithError("the table did not read back");
    return table;
  });
}

void BM_PlainParse(benchmark::State& state) {
  Measure(state, [](const std::string& Name, int32_t Rows, int64_t& FileBytes) {
    const std::string text = Slurp(Name);
    FileBytes = static_cast<int64_t>(text.size());
    return PlainParse(text, Rows);
  });
}

}  // namespace

void* operator new(size_t Bytes) { return Allocate(Bytes); }
void* operator new[](size_t Bytes) { return Allocate(Bytes); }
void operator delete(void* P) noexcept { Release(P); }
void operator delete[](void* P) noexcept { Release(P); }
void operator delete(void* P, size_t) noexcept { Release(P); }
void operator delete[](void* P, size_t) noexcept { Release(P); }

BENCHMARK(BM_ReadDataTableXML)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
