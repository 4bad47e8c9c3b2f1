// TColorArray: storage, transforms, interpolation and the palette text file.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string_view>

#include "platform/plat_files.h"
#include "platform/plat_math.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelcore/internal/textlines.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_qelcolors {

using namespace plat;

// The constructor passes through Size 1000, interpolated from ColorArray_Rainbow, and copies that
// into the backup, so a Restore before any Backup brings back the rainbow.
TColorArray::TColorArray(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // Both arrays are allocated before FNColors is set. If either allocation throws, the size
    // stays 0 and the allocation error is raised again as EQELColArrayError.
    FColArray.assign(1000, 0);
    FColArrayBak.assign(1000, 0);
  } catch (const std::bad_alloc&) {
    throw EQELColArrayError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  // This must come before FillByInterpolation, which leaves a palette of size 0 untouched.
  FNColors = 1000;
  FillByInterpolation(0, ColorArray_Rainbow);
  Backup();
}

void TColorArray::Assign(TPersistent* Source) {
  // Copying the vectors directly skips OnChange. The handler of the source is not taken over.
  // Assigning a palette to itself does nothing.
  if (auto* src = dynamic_cast<TColorArray*>(Source)) {
    if (src == this) return;
    FColArray = src->FColArray;
    FColArrayBak = src->FColArrayBak;
    FNColors = src->FNColors;
    return;
  }
  TComponent::Assign(Source);
}

void TColorArray::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TColorArray*>(Dest)) {
    // Both copy directions use Assign, so there is only one copy path to keep up to date.
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

bool TColorArray::IsEqual(const TColorArray* OtherColorArray) const {
  if (OtherColorArray == nullptr) return false;
  // Comparing the vectors compares every element. The backups do not count.
  return FNColors == OtherColorArray->FNColors && FColArray == OtherColorArray->FColArray;
}

void TColorArray::SetSize(int32_t Value) {
  // Values below 1 are ignored without any notice, because Resize would refuse them anyway.
  if (Value > 0 && Value != FNColors) Resize(Value);
}

TColor TColorArray::GetColorElem(int32_t ix) const {
  if (FNColors < 1) return 0;
  // Clamping turns ix 0 into element 1 and ix Size + 5 into the last element.
  ix = std::clamp(ix, 1, FNColors);
  return FColArray[static_cast<size_t>(ix - 1)];
}

void TColorArray::SetColorElem(int32_t ix, TColor Value) {
  // A write outside 1..Size changes nothing and does not fire OnChange.
  if (ix < 1 || ix > FNColors) return;
  FColArray[static_cast<size_t>(ix - 1)] = Value;
  Changed();
}

void TColorArray::Changed() {
  if (OnChange) OnChange(this);
}

bool TColorArray::Resize(int32_t n) {
  // Asking for the current size succeeds without firing OnChange.
  if (n == FNColors) return true;
  if (n < 1) return false;
  try {
    // Both arrays grow before either is committed, so a failure leaves the palette whole.
    std::vector<TColor> colors(FColArray);
    std::vector<TColor> backup(FColArrayBak);
    colors.resize(static_cast<size_t>(n), 0);
    backup.resize(static_cast<size_t>(n), 0);
    FColArray.swap(colors);
    FColArrayBak.swap(backup);
  } catch (const std::bad_alloc&) {
    throw EQELColArrayError(Qel_qelbase::ComponentMessage(this, "not enough memory"));
  } catch (const std::length_error&) {
    throw EQELColArrayError(Qel_qelbase::ComponentMessage(this, "not enough memory"));
  }
  // The size changes only after both swaps have succeeded.
  FNColors = n;
  Changed();
  return true;
}

// ---- transforms -------------------------------------------------------------------------

void TColorArray::MirrorColors() {
  // Like InvertColors, ReverseRGB, Restore and Fill, this returns without OnChange on an empty
  // palette. Otherwise it fires OnChange once, after the whole array has changed.
  if (FNColors < 1) return;
  std::reverse(FColArray.begin(), FColArray.end());
  Changed();
}

void TColorArray::InvertColors() {
  if (FNColors < 1) return;
  for (TColor& c : FColArray) c = InvertColor(c);
  Changed();
}

void TColorArray::ReverseRGB() {
  if (FNColors < 1) return;
  for (TColor& c : FColArray) c = ReverseRGBColor(c);
  Changed();
}

// Backup copies without firing OnChange.
void TColorArray::Backup() { FColArrayBak = FColArray; }

void TColorArray::Restore() {
  if (FNColors < 1) return;
  FColArray = FColArrayBak;
  Changed();
}

void TColorArray::Fill(TColor Color) {
  if (FNColors < 1) return;
  std::fill(FColArray.begin(), FColArray.end(), Color);
  Changed();
}

void TColorArray::FillByInterpolation(int32_t DiscreteLevels, std::span<const TColor> Colors) {
  if (FNColors < 1 || Colors.empty()) return;
  // h is the number of gaps between anchors. Element i sits at position h*i/N along the anchors.
  // With N = 1000 and 11 anchors, i = 1 gives anchor 0 with fraction 0.01, i = 100 gives fraction
  // 1 of anchor 0 toward anchor 1, and i = 1000 gives idx 9 with fraction 1, which is exactly the
  // last anchor.
  const int64_t h = static_cast<int64_t>(Colors.size()) - 1;
  const int64_t N = FNColors;
  for (int64_t i = 1; i <= N; ++i) {
    int64_t k = i;
    if (DiscreteLevels > 0) {
      // Each i is snapped to the nearest of DiscreteLevels + 1 levels, and k becomes that level's
      // position. With N = 1000 and 4 levels, k can only be 0, 250, 500, 750 or 1000. For example,
      // i = 300 gives level 1 and k 250, which is halfway between anchors 2 and 3 when there are
      // 11 anchors.
      const double level = static_cast<double>(Round(static_cast<double>(i) / N * DiscreteLevels));
      k = Round(level * (static_cast<double>(N) / DiscreteLevels));
    }
    // With a single anchor idx stays 0 and both ends of the interpolation are that anchor.
    const int64_t idx = std::clamp<int64_t>(Trunc(static_cast<double>(h * (k - 1)) / N), 0, h);
    const int64_t next = std::min(idx + 1, h);
    // When there are more gaps than elements, the fraction can exceed 1. InterpolateColor clamps
    // it.
    const double fraction = static_cast<double>(h * k) / N - idx;
    FColArray[static_cast<size_t>(i - 1)] =
        InterpolateColor(Colors[static_cast<size_t>(idx)], Colors[static_cast<size_t>(next)], fraction);
  }
  Changed();
}

void TColorArray::LogTransform(double Gamma) {
  if (FNColors < 1) return;
  // Gamma 0 keeps every element in place but still fires OnChange. A palette of one element is
  // also left as it is, with OnChange fired.
  Gamma = std::isnan(Gamma) ? 0 : std::clamp(Gamma, 0.0, 1.0);
  const int32_t N = FNColors;
  if (N > 1) {
    const double lnN = std::log(static_cast<double>(N));
    for (int32_t i = 1; i <= N; ++i) {
      // Element i takes element j = round(x) + 1. With N = 1000 and Gamma 1, i = 10 gives x =
      // 1000*ln 10/ln 1000 = 333.3, so j = 334. Because ln is concave, x is never below i - 1, so
      // j is never below i. Reading upward in place therefore never takes an element that has
      // already been replaced.
      const double x = std::log(static_cast<double>(i)) * Gamma * N / lnN + (1 - Gamma) * (i - 1);
      const int32_t j = static_cast<int32_t>(std::min<int64_t>(Round(x) + 1, N));
      FColArray[static_cast<size_t>(i - 1)] = FColArray[static_cast<size_t>(j - 1)];
    }
  }
  Changed();
}

int32_t TColorArray::ColorToIndex(TColor cl, double& distance) const {
  distance = 1;
  int32_t result = 1;
  for (int32_t i = 1; i <= FNColors; ++i) {
    const double d = RGBColorDistance(cl, FColArray[static_cast<size_t>(i - 1)]);
    // The strict comparison keeps the first of equally near elements. An empty palette returns 1
    // with distance 1.
    if (d < distance) {
      distance = d;
      result = i;
    }
  }
  return result;
}

void TColorArray::CopyFrom(const TColorArray* ColArraySource, int32_t SourceElemLo, int32_t SourceElemHi,
                           int32_t DestElem) {
  if (ColArraySource == nullptr) return;
  // Using at least 1 keeps the clamp bounds ordered even for an empty source. GetColorElem then
  // yields 0.
  const int32_t srcSize = std::max(ColArraySource->FNColors, 1);
  int32_t lo = std::clamp(SourceElemLo, 1, srcSize);
  int32_t hi = std::clamp(SourceElemHi, 1, srcSize);
  if (hi < lo) std::swap(lo, hi);
  // Taken first, so that copying within one palette reads no element already overwritten.
  std::vector<TColor> source;
  source.reserve(static_cast<size_t>(hi - lo + 1));
  for (int32_t ix = lo; ix <= hi; ++ix) source.push_back(ColArraySource->GetColorElem(ix));
  for (int32_t ix = lo; ix <= hi; ++ix) {
    // 64-bit arithmetic keeps DestElem plus the offset from overflowing. With lo 3, hi 5 and
    // DestElem 0, element 3 is skipped and elements 4 and 5 land on 1 and 2. OnChange fires even
    // when nothing lands.
    const int64_t dest = static_cast<int64_t>(DestElem) + (ix - lo);
    if (dest >= 1 && dest <= FNColors) FColArray[static_cast<size_t>(dest - 1)] = source[static_cast<size_t>(ix - lo)];
  }
  Changed();
}

// ---- the palette text file --------------------------------------------------------------

namespace {

// The first two whitespace-separated words of the header line as 32-bit integers.
bool ParseHeader(const std::string& line, int32_t& first, int32_t& last) {
  int32_t values[2];
  size_t pos = 0;
  for (int32_t& value : values) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return false;
    // Taking the smaller value turns npos into the end of the line. Words after the second one are
    // ignored.
    const size_t end = std::min(line.find_first_of(" \t", pos), line.size());
    const std::string word = line.substr(pos, end - pos);
    if (!Qel_stringl::IsValidDecInt(word)) return false;
    // A number beyond 32 bits is a reading error, not a wrapped index.
    errno = 0;
    const long long wide = std::strtoll(word.c_str(), nullptr, 10);
    if (errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX) return false;
    value = static_cast<int32_t>(wide);
    pos = end;
  }
  first = values[0];
  last = values[1];
  return true;
}

// A colour line: blanks or a "$" in the first column, then hexadecimal digits that fit
// 32 bits, then blanks at most.
bool ParseColorLine(const std::string& line, TColor& color) {
  int32_t position = 1;
  // position comes back one past the last character ScanHex consumed, so taken is the consumed
  // prefix, including any leading blanks or "$".
  color = Qel_stringl::ScanHex(line, position);
  const std::string_view taken = std::string_view(line).substr(0, static_cast<size_t>(position - 1));
  const size_t digits = taken.find_first_not_of(" $");
  if (digits == std::string_view::npos) return false;
  const size_t significant = taken.find_first_not_of('0', digits);
  // Leading zeros do not count toward the limit, so "0000FF00FF" is accepted with 6 significant
  // digits.
  if (significant != std::string_view::npos && taken.size() - significant > 8) return false;
  return line.find_first_not_of(' ', taken.size()) == std::string::npos;
}

}  // namespace

bool TColorArray::ReadFromOpenTextFile(TextFile& f, bool AdjustSize) {
  try {
    std::string line;
    ReadLn(f, line);
    int32_t first, last;
    if (!ParseHeader(line, first, last)) return false;
    // Without AdjustSize, the palette must already reach the last element number of the header.
    if (!AdjustSize && FNColors < last) return false;
    // The colours are read before the palette changes, so that a file that ends early
    // is a failure and leaves the palette as it was.
    std::vector<TColor> colors;
    // A 64-bit counter lets last be INT32_MAX without overflow. A header with first above last
    // reads no colour lines.
    for (int64_t ix = first; ix <= last; ++ix) {
      // The last colour line may end the file without a line end; an empty one there is a
      // missing colour.
      if (!qelcore_internal::ReadEndedLine(f, line) && line.empty()) return false;
      TColor color = 0;
      if (!ParseColorLine(line, color)) return false;
      colors.push_back(color);
    }
    // Resize refuses a last below 1 and raises on lack of memory, which the catch below turns into
    // false.
    if (AdjustSize) Resize(last);
    if (FNColors < last) return false;
    for (int64_t ix = first; ix <= last; ++ix) {
      // Colours numbered below 1 are read and checked but dropped.
      if (ix >= 1) FColArray[static_cast<size_t>(ix - 1)] = colors[static_cast<size_t>(ix - first)];
    }
    Changed();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TColorArray::LoadFromFile(const std::string& FileName, bool AdjustSize) {
  TextFile f;
  try {
    AssignFile(f, FileName);
    Reset(f);
  } catch (const std::exception&) {
    return false;
  }
  // A file that cannot be opened gives false before anything is read. A failed close turns a
  // successful read into false.
  const bool ok = ReadFromOpenTextFile(f, AdjustSize);
  try {
    CloseFile(f);
  } catch (const std::exception&) {
    return false;
  }
  return ok;
}

bool TColorArray::WriteToOpenTextFile(TextFile& f, int32_t FirstElem, int32_t LastElem) const {
  // The elements are exchanged first and then limited. With Size 3, (5, 2) writes elements 2 to 3.
  // When no element is left, only a header with first above last is written, for example "1 0" for
  // an empty palette.
  if (LastElem < FirstElem) std::swap(FirstElem, LastElem);
  FirstElem = std::max(FirstElem, 1);
  LastElem = std::min(LastElem, FNColors);
  try {
    WriteLn(f, std::to_string(FirstElem) + " " + std::to_string(LastElem));
    for (int32_t ix = FirstElem; ix <= LastElem; ++ix) WriteLn(f, ColorToHexStr(GetColorElem(ix)));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TColorArray::StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const {
  TextFile f;
  try {
    AssignFile(f, FileName);
    Rewrite(f);
  } catch (const std::exception&) {
    return false;
  }
  // A failed close marks the store as failed even when writing succeeded.
  bool ok = WriteToOpenTextFile(f, FirstElem, LastElem);
  try {
    CloseFile(f);
  } catch (const std::exception&) {
    ok = false;
  }
  return ok;
}

}  // namespace Qel_qelcolors
