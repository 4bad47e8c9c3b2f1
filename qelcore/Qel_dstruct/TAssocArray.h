// TAssocArray: a small associative array of string keys and Variant values, searched
// linearly in the order the entries were added.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_variant.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// Entries live at places 1..NumEntries of two parallel arrays that grow by Granularity
// places when full. With IgnoreCase set, keys compare without the case of A-Z and a-z,
// and keys added meanwhile are stored lowered.
class TAssocArray : public plat::TComponent {
 public:
  // No entries, Granularity 1024, IgnoreCase set, DataID empty.
  explicit TAssocArray(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TAssocArray"; }

  // From another TAssocArray: entries, Granularity, IgnoreCase and DataID (the arrays
  // sized to the entry count). Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  int32_t NumEntries() const { return FNEntries; }

  const plat::String& DataID() const { return FDataID; }
  void SetDataID(const plat::String& value) { FDataID = value; }
  bool IgnoreCase() const { return FIgnoreCase; }
  // Changes only how later keys are compared and stored; stored keys stay as they are.
  void SetIgnoreCase(bool value) { FIgnoreCase = value; }
  int32_t Granularity() const { return FGranularity; }
  // The growth step; a step of 0 or less is ignored.
  void SetGranularity(int32_t value);

  // The ix-th key (1-based); empty outside 1..NumEntries.
  plat::String GetKeys(int32_t ix) const;
  // Replaces the ix-th key by value as given (not lowered); ignored outside.
  void SetKeys(int32_t ix, const plat::String& value);
  // A copy of the ix-th value; outside 1..NumEntries a Variant holding the empty string.
  plat::Variant GetValues(int32_t ix) const;
  // Replaces the ix-th value; ignored outside.
  void SetValues(int32_t ix, const plat::Variant& value);
  plat::String Keys(int32_t ix) const { return GetKeys(ix); }
  plat::Variant Values(int32_t ix) const { return GetValues(ix); }

  // Replaces the value of Key when present; otherwise appends the entry.
  void Add(const plat::String& Key, const plat::Variant& Value);
  // Moves the last entry into Key's place (the order changes); False when Key is absent.
  bool Remove(const plat::String& Key);
  // A copy of Key's value; Null when absent.
  plat::Variant Resolve(const plat::String& Key) const;
  // The value as the platform's Variant text; empty when Key is absent or its value Null.
  plat::String ResolveAsString(const plat::String& Key) const;
  // Numbers (currency included) as Double; strings read as a floating-point number with
  // an exponent and "." or "," as decimal separator; anything else, and absent keys, 0.
  double ResolveAsNumber(const plat::String& Key) const;
  // Whole numbers by the platform's conversion, reals rounded half to even, strings read
  // as a decimal integer; anything else (currency included), and absent keys, 0. A
  // number beyond the Integer range, read from a text or not, raises the platform's
  // EVariantError.
  int32_t ResolveAsInt(const plat::String& Key) const;
  // No entries; both arrays set to Granularity places.
  void Clear();

 protected:
  // Dest.Assign(this) when Dest is a TAssocArray; otherwise the platform's AssignTo.
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  // 0-based place of Key among the entries; -1 when absent.
  QEL_HIDDEN int32_t Find(const plat::String& Key) const;
  bool ValidIndex(int32_t ix) const { return ix >= 1 && ix <= FNEntries; }

  int32_t FNEntries = 0;
  std::vector<plat::Variant> FDataArray;
  std::vector<plat::String> FKeyArray;
  int32_t FGranularity = 1024;
  bool FIgnoreCase = true;
  plat::String FDataID;
};

}  // namespace Qel_dstruct

QEL_API_END
