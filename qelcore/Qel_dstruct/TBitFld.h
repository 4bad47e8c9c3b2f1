// TBitFld: a field of Boolean flags numbered 0 to Size, packed eight to a byte.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// Flag ix is bit ix mod 8 of byte ix div 8 of Size div 8 + 2 bytes. Bits of the storage
// above Size are always kept clear, so a flag that comes into use when the field grows
// starts clear. Flag numbers outside 0..Size are ignored by writers and read as False.
// No change event.
class TBitFld : public plat::TComponent {
 public:
  // Size 1000, every flag clear. Raises EQELDStructError with the component message
  // "not enough memory on heap" when the storage cannot be had.
  explicit TBitFld(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TBitFld"; }

  // From another TBitFld: its Size and flags. Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  // The highest flag number, at least 1.
  int32_t Size() const { return FSize; }
  // Ignored unless Size > 0 and different, and for 2147483647 (the count of flags, Size + 1,
  // is an Integer); flags that remain keep their values, new flags are clear.
  void SetSize(int32_t Size);

  bool Bit(int32_t ix) const { return GetBit(ix); }
  bool GetBit(int32_t ix) const;
  void SetBit(int32_t ix, bool value);
  void ToggleBit(int32_t ix);

  // Every flag clear.
  void Clear();
  // Number of set flags.
  int32_t CountTrueBits() const;
  // The lowest set flag; -1 when none is set.
  int32_t FirstTrueBit() const;
  // BitList becomes the numbers of all flags equal to State, ascending.
  void MakeListOfBits(Qel_qelbase::TIntArray& BitList, bool State) const;
  // Size and flags of Source; nothing for a null Source.
  void Clone(const TBitFld* Source);
  // Complements every flag.
  void Invert();
  // Every flag becomes the TLogicOp result of itself and the same flag of SecondBArray;
  // nothing unless both fields have the same Size.
  void CombineWith(const TBitFld* SecondBArray, TLogicOp Operation);

  // Sets exactly Round(Percent / 100 x (Size + 1)) randomly chosen flags and clears the
  // others; Percent is clamped into 0..100, so 100 sets every flag.
  void RandomFill(double Percent);
  // Sets exactly NBits (clamped into 0..Size + 1) randomly chosen flags, clears the others.
  void RandomFill(int32_t NBits);
  // The random fill of exactly n flags (n already within 0..Size + 1), drawn from the
  // platform's generator without reseeding it.
  void SetRandBitsIntern(int32_t n);

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  static size_t ByteCount(int32_t size) { return static_cast<size_t>(size) / 8 + 2; }
  // Clears the storage bits above FSize.
  QEL_HIDDEN void ClearTail();

  int32_t FSize = 1000;
  std::vector<uint8_t> FBitArray;
};

}  // namespace Qel_dstruct

QEL_API_END
