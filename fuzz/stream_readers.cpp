// The stream readers on arbitrary bytes: lines in every end-of-line mode, numbers in text
// and binary form, searching, and the mixed text and binary file stream.
// Checks: every reader moves on and stops at the end of the stream, never beyond it; the
// lines of a stream hold no more than its bytes; the line count is the number of LFs.
#include <algorithm>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_streams.h"

namespace {

// The position must never pass the stream's size; What names the reader in the failure message.
void Inside(plat::TStream* s, const char* What) { qelfuzz::Require(s->Position() <= s->Size(), What); }

void Lines(const uint8_t* Data, size_t Size) {
  // Each of the end-of-line modes 0 to 5 gets a fresh stream from the start, so one mode's
  // position never carries into the next.
  for (plat::Integer mode = 0; mode <= 5; ++mode) {
    std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
    bool end = false;
    size_t taken = 0;
    // The guard allows Size + 1 calls; a reader that moves on by at least a byte each call reaches
    // the end within them, and one that stalls fails the check below.
    for (size_t guard = 0; !end && guard <= Size + 1; ++guard) {
      const plat::Int64 before = s->Position();
      taken += Qel_streams::ReadLnStream(s.get(), end, mode).size();
      Inside(s.get(), "ReadLnStream inside the stream");
      qelfuzz::Require(end || s->Position() > before, "ReadLnStream moves on");
    }
    // Line ends are not returned, so all lines together hold at most the stream's bytes; running
    // out of the guard without reaching the end fails here.
    qelfuzz::Require(end && taken <= Size, "lines end with the stream");
  }
}

void Numbers(const uint8_t* Data, size_t Size) {
  std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
  // Decimal scanning repeats from wherever the last scan stopped until the stream is used up, each
  // call required to move on.
  while (s->Position() < s->Size()) {
    const plat::Int64 before = s->Position();
    Qel_streams::ScanStreamDecimal(s.get());
    qelfuzz::Require(s->Position() > before, "ScanStreamDecimal moves on");
    Inside(s.get(), "ScanStreamDecimal inside the stream");
  }
  // Separator 0 passes the flag false; 1 to 3 pass it true with that separator, each pass from
  // position 0.
  for (plat::Integer sep = 0; sep <= 3; ++sep) {
    s->SetPosition(0);
    while (s->Position() < s->Size()) {
      const plat::Int64 before = s->Position();
      const double v = Qel_streams::ScanStreamFPNum(s.get(), sep != 0, sep);
      // An infinite result fails this check, and so does NaN, since every comparison with it is
      // false.
      qelfuzz::Require(v >= -1.7e308 && v <= 1.7e308, "ScanStreamFPNum clamped");
      qelfuzz::Require(s->Position() > before, "ScanStreamFPNum moves on");
      Inside(s.get(), "ScanStreamFPNum inside the stream");
    }
  }
  s->SetPosition(0);
  bool error = false;
  // The four binary readers take turns on one stream, 0 to 3 and round again; the shared error
  // flag is not looked at, only the position.
  for (int kind = 0; s->Position() < s->Size(); kind = (kind + 1) % 4) {
    switch (kind) {
      case 0:
        Qel_streams::ReadLongintFromStream(s.get(), error);
        break;
      case 1:
        Qel_streams::ReadSingleFromStream(s.get(), error);
        break;
      case 2:
        Qel_streams::ReadDoubleFromStream(s.get(), error);
        break;
      default:
        Qel_streams::ReadExtendedFromStream(s.get(), error);
        break;
    }
    Inside(s.get(), "binary readers inside the stream");
  }
}

void Searches(const uint8_t* Data, size_t Size) {
  std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
  // The count must equal the LF bytes in the data, so a final line without an LF adds nothing.
  qelfuzz::Require(
      Qel_streams::CountLinesInStream(s.get()) == static_cast<plat::Integer>(std::count(Data, Data + Size, '\n')),
      "line count");
  s->SetPosition(0);
  // Read from position 0, the byte string must give the data back byte for byte.
  qelfuzz::Require(Qel_streams::StreamAsByteString(s.get()) == qelfuzz::Text(Data, Size), "bytes as text");
  s->SetPosition(0);
  Qel_streams::StreamAsString(s.get());
  Inside(s.get(), "StreamAsString");
  // The stream's first few bytes, searched for in the rest.
  const std::string find = qelfuzz::Text(Data, std::min<size_t>(Size, 3));
  // With one or more bytes the search starts at position 1, just past the first byte of the
  // pattern; with none it starts at 0 with an empty pattern.
  s->SetPosition(std::min<plat::Int64>(1, static_cast<plat::Int64>(Size)));
  // The status starts at 1, outside the allowed answers, so the call must set it to 0 or -1.
  plat::Integer status = 1;
  const plat::String read = Qel_streams::ReadStreamUntil(s.get(), find, status);
  qelfuzz::Require(status == 0 || status == -1, "ReadStreamUntil status");
  qelfuzz::Require(static_cast<plat::Int64>(read.size()) <= s->Position(), "ReadStreamUntil text");
  Inside(s.get(), "ReadStreamUntil inside the stream");
  // From the start, the first byte is searched for again and again while it is found, with the
  // position checked after each find.
  s->SetPosition(0);
  while (Size > 0 && Qel_streams::FindInStream(s.get(), Data[0])) Inside(s.get(), "FindInStream");
}

void MixedFile(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("stream_readers", Data, Size);
  Qel_streams::TMixedFStream f(file.Name(), plat::fmOpenRead);
  // Each mode rewinds to 0; ReadLn must move on and stay inside the file each call, and the Eos
  // check after the guard catches a reader that stops short.
  for (plat::Integer mode : {0, 2, 4}) {
    f.SetPosition(0);
    for (size_t guard = 0; !f.Eos() && guard <= Size; ++guard) {
      const plat::Int64 before = f.Position();
      f.ReadLn(mode);
      qelfuzz::Require(f.Position() > before && f.Position() <= f.Size(), "ReadLn moves on inside the file");
    }
    qelfuzz::Require(f.Eos(), "lines end with the file");
  }
  f.SetPosition(0);
  bool error = false;
  // This loop has no guard: it ends only when the six readers, run in this order each round, bring
  // the stream to its end.
  while (!f.Eos()) {
    f.ReadDecimal();
    f.ReadFPNum(true, 3);
    f.ReadByte(error);
    f.ReadInteger(error);
    f.ReadDouble(error);
    f.ReadExtended(error);
  }
  qelfuzz::Require(f.Position() <= f.Size(), "number readers inside the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A platform exception in any stage skips the stages after it for this input.
  try {
    Lines(Data, Size);
    Numbers(Data, Size);
    Searches(Data, Size);
    MixedFile(Data, Size);
  } catch (const plat::Exception&) {
  }
  return 0;
}
