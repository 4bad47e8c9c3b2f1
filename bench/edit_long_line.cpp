// Keys in an edit and a memo that hold one long line: Home and End, and a typed letter taken
// back with Backspace, each with the repaint it causes, through the headless host, for lines
// of 1 kB, 100 kB and 1 MB side by side; and closing and freeing a form that shows such a
// line. A key measures and paints what is in view, so the three lengths should cost about
// the same.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/plat_controls.h"

namespace {

using namespace plat;

// A line of words, Bytes long, with no line end.
String LongLine(int64_t Bytes) {
  static const char* const words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon "};
  String s;
  s.reserve(static_cast<size_t>(Bytes));
  for (size_t i = 0; static_cast<int64_t>(s.size()) < Bytes; ++i) s += words[i % 5];
  s.resize(static_cast<size_t>(Bytes));
  return s;
}

// A form with an edit or a memo that holds the line, focused, the caret at its end, shown.
struct TLongLineForm {
  TForm form;
  TCustomEdit* edit;
  std::unique_ptr<THostDriver> host;
  TLongLineForm(bool Memo, int64_t Bytes) {
    form.SetBounds(0, 0, 400, 200);
    edit = Memo ? static_cast<TCustomEdit*>(new TMemo(&form)) : new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 380, Memo ? 180 : 21);
    edit->SetText(LongLine(Bytes));
    host = std::make_unique<THostDriver>(&form);
    edit->SetFocus();
    edit->SetSelStart(static_cast<Integer>(Bytes));
    host->Paint();
  }
};

// Arguments: memo (0: edit, 1: memo), the line's length in bytes.
void Lengths(benchmark::internal::Benchmark* B) {
  for (int memo : {0, 1})
    for (int64_t bytes : {1'000, 100'000, 1'000'000}) B->Args({memo, bytes});
  B->ArgNames({"memo", "bytes"})->Unit(benchmark::kMicrosecond);
}

// Home, then End: the caret goes to either end of the line and the view with it.
void BM_HomeAndEnd(benchmark::State& State) {
  TLongLineForm f(State.range(0) != 0, State.range(1));
  for (auto _ : State) {
    f.host->Press(VK_HOME);
    f.host->Paint();
    f.host->Press(VK_END);
    f.host->Paint();
  }
}
BENCHMARK(BM_HomeAndEnd)->Apply(Lengths);

// A letter typed at the end of the line, then taken back with Backspace, so that the line
// keeps its length.
void BM_LetterAndBackspace(benchmark::State& State) {
  TLongLineForm f(State.range(0) != 0, State.range(1));
  for (auto _ : State) {
    f.host->Press('X', 'x');
    f.host->Paint();
    f.host->Press(VK_BACK, 8);
    f.host->Paint();
  }
}
BENCHMARK(BM_LetterAndBackspace)->Apply(Lengths);

// The form shows the line, then is closed and freed.
void BM_CloseAndFree(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto f = std::make_unique<TLongLineForm>(State.range(0) != 0, State.range(1));
    State.ResumeTiming();
    f->form.Close();
    f->host->Paint();
    f.reset();
  }
}
BENCHMARK(BM_CloseAndFree)->Apply(Lengths);

}  // namespace

BENCHMARK_MAIN();
