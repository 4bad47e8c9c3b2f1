#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_dstruct/TBitFld.h"

namespace Qel_dstruct {

using namespace plat;

TBitFld::TBitFld(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FBitArray.assign(ByteCount(FSize), 0);
  } catch (const std::bad_alloc&) {
    throw EQELDStructError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
}

void TBitFld::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TBitFld*>(Source)) {
    Clone(src);
    return;
  }
  TComponent::Assign(Source);
}

void TBitFld::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TBitFld*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

void TBitFld::ClearTail() {
  const size_t last = static_cast<size_t>(FSize) / 8;
  const unsigned used = static_cast<unsigned>(FSize % 8) + 1;  // flags held by the last byte in use
  FBitArray[last] &= static_cast<uint8_t>((1u << used) - 1u);
  std::fill(FBitArray.begin() + static_cast<ptrdiff_t>(last + 1), FBitArray.end(), 0);
}

void TBitFld::SetSize(int32_t Size) {
  // The number of flags, Size + 1, must be an Integer as every count of the field is.
  if (Size <= 0 || Size == FSize || Size == std::numeric_limits<int32_t>::max()) return;
  FBitArray.resize(ByteCount(Size), 0);
  FSize = Size;
  ClearTail();
}

bool TBitFld::GetBit(int32_t ix) const {
  if (ix < 0 || ix > FSize) return false;
  return (FBitArray[static_cast<size_t>(ix) / 8] >> (ix % 8)) & 1u;
}

void TBitFld::SetBit(int32_t ix, bool value) {
  if (ix < 0 || ix > FSize) return;
  uint8_t& b = FBitArray[static_cast<size_t>(ix) / 8];
  const auto mask = static_cast<uint8_t>(1u << (ix % 8));
  b = value ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

void TBitFld::ToggleBit(int32_t ix) {
  if (ix < 0 || ix > FSize) return;
  FBitArray[static_cast<size_t>(ix) / 8] ^= static_cast<uint8_t>(1u << (ix % 8));
}

void TBitFld::Clear() { std::fill(FBitArray.begin(), FBitArray.end(), 0); }

namespace {
// Eight storage bytes at i as one word (bytes beyond the end read as 0).
uint64_t WordAt(const std::vector<uint8_t>& Bytes, size_t i) {
  uint64_t w = 0;
  std::memcpy(&w, Bytes.data() + i, std::min<size_t>(8, Bytes.size() - i));
  return w;
}
}  // namespace

int32_t TBitFld::CountTrueBits() const {
  // Bits above Size are clear, so the whole storage counts; Size + 1 fits an Integer.
  int64_t n = 0;
  for (size_t i = 0; i < FBitArray.size(); i += 8) n += std::popcount(WordAt(FBitArray, i));
  return static_cast<int32_t>(n);
}

int32_t TBitFld::FirstTrueBit() const {
  for (size_t i = 0; i < FBitArray.size(); i += 8)
    if (const uint64_t w = WordAt(FBitArray, i); w != 0) return static_cast<int32_t>(i * 8) + std::countr_zero(w);
  return -1;
}

void TBitFld::MakeListOfBits(Qel_qelbase::TIntArray& BitList, bool State) const {
  BitList.clear();
  const int64_t set = CountTrueBits();
  BitList.reserve(static_cast<size_t>(State ? set : int64_t{FSize} + 1 - set));
  // A word at a time: a sparse field is listed at the speed of a scan of its storage.
  for (size_t i = 0; i < FBitArray.size(); i += 8) {
    uint64_t bits = WordAt(FBitArray, i);
    if (!State) bits = ~bits;
    for (; bits != 0; bits &= bits - 1) {
      const int64_t ix = static_cast<int64_t>(i) * 8 + std::countr_zero(bits);
      if (ix > FSize) return;
      BitList.push_back(static_cast<int32_t>(ix));
    }
  }
}

void TBitFld::Clone(const TBitFld* Source) {
  if (Source == nullptr || Source == this) return;
  std::vector<uint8_t> bytes = Source->FBitArray;
  FBitArray.swap(bytes);
  FSize = Source->FSize;
}

void TBitFld::Invert() {
  for (uint8_t& b : FBitArray) b = static_cast<uint8_t>(~b);
  ClearTail();
}

void TBitFld::CombineWith(const TBitFld* SecondBArray, TLogicOp Operation) {
  if (SecondBArray == nullptr || SecondBArray->FSize != FSize) return;
  const size_t n = static_cast<size_t>(FSize) / 8 + 1;
  for (size_t i = 0; i < n; ++i) FBitArray[i] = LogicOpResult(FBitArray[i], SecondBArray->FBitArray[i], Operation);
  ClearTail();
}

void TBitFld::RandomFill(double Percent) {
  if (std::isnan(Percent)) Percent = 0;
  Percent = std::clamp(Percent, 0.0, 100.0);
  // Per cent of all Size + 1 flags, so that 100 means every flag.
  SetRandBitsIntern(static_cast<int32_t>(Round(Percent * 0.01 * (static_cast<double>(FSize) + 1.0))));
}

void TBitFld::RandomFill(int32_t NBits) { SetRandBitsIntern(std::clamp<int32_t>(NBits, 0, FSize + 1)); }

void TBitFld::SetRandBitsIntern(int32_t n) {
  const int32_t flags = FSize + 1;  // Size stays below the largest Integer
  n = std::clamp(n, 0, flags);
  // Fewer draws: set all and clear the rest when more than half are wanted.
  const bool fromFull = n > FSize / 2;
  std::fill(FBitArray.begin(), FBitArray.end(), fromFull ? 0xFF : 0x00);
  if (fromFull) ClearTail();
  int32_t toChange = fromFull ? flags - n : n;
  while (toChange > 0) {
    const auto ix = static_cast<int32_t>(Round(Random() * FSize));
    if (GetBit(ix) == fromFull) {
      SetBit(ix, !fromFull);
      --toChange;
    }
  }
}

}  // namespace Qel_dstruct
