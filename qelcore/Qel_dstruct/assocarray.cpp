/*
 * Maps string keys to Variant values in two parallel vectors, FKeyArray and FDataArray, of which
 * only the first FNEntries slots are in use. Capacity grows by FGranularity slots at a time. Every
 * lookup goes through Find, a linear scan that honours FIgnoreCase, so Add overwrites an existing
 * key instead of adding a duplicate. Remove fills the hole with the last entry, which reorders
 * indices. The Resolve family converts a found value to a string, double or integer, and gives an
 * empty or zero result for a missing key.
 */
#include <algorithm>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_dstruct/TAssocArray.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_dstruct {

using plat::String;
using plat::Variant;

// Clear runs here so both arrays start with FGranularity empty slots and no entries.
TAssocArray::TAssocArray(plat::TComponent* AOwner) : TComponent(AOwner) { Clear(); }

void TAssocArray::SetGranularity(int32_t value) {
  // Zero or negative values are ignored; the new granularity takes effect at the next growth in
  // Add or the next Clear.
  if (value > 0) FGranularity = value;
}

void TAssocArray::Clear() {
  FNEntries = 0;
  // Capacity shrinks back to one granularity's worth of slots, discarding every stored key and
  // value.
  FDataArray.assign(static_cast<size_t>(FGranularity), Variant());
  FKeyArray.assign(static_cast<size_t>(FGranularity), String());
}

int32_t TAssocArray::Find(const String& Key) const {
  for (int32_t i = 0; i < FNEntries; ++i) {
    const String& stored = FKeyArray[static_cast<size_t>(i)];
    // The first match wins, so the result is -1 when no key matches or when there are no entries.
    if (FIgnoreCase ? plat::SameText(stored, Key) : stored == Key) return i;
  }
  return -1;
}

void TAssocArray::Add(const String& Key, const Variant& Value) {
  const int32_t found = Find(Key);
  // An existing key keeps its position and its stored spelling; only its value is replaced.
  if (found >= 0) {
    FDataArray[static_cast<size_t>(found)] = Value;
    return;
  }
  // The arrays grow only when every slot is used. For example, granularity 10 with 10 entries
  // grows both arrays to 20 slots.
  if (static_cast<size_t>(FNEntries) >= FKeyArray.size()) {
    const size_t places = static_cast<size_t>(FNEntries) + static_cast<size_t>(FGranularity);
    FDataArray.resize(places);
    FKeyArray.resize(places);
  }
  // Under FIgnoreCase the stored key is lowercased, so GetKeys later returns the lowercase form.
  FKeyArray[static_cast<size_t>(FNEntries)] = FIgnoreCase ? plat::LowerCase(Key) : Key;
  FDataArray[static_cast<size_t>(FNEntries)] = Value;
  ++FNEntries;
}

bool TAssocArray::Remove(const String& Key) {
  const int32_t found = Find(Key);
  if (found < 0) return false;
  const auto last = static_cast<size_t>(FNEntries - 1);
  const auto place = static_cast<size_t>(found);
  // Swap-remove: removing entry 2 of 5 moves entry 5 into slot 2, so indices used with GetKeys or
  // GetValues are not stable across Remove.
  if (place != last) {
    FKeyArray[place] = std::move(FKeyArray[last]);
    FDataArray[place] = std::move(FDataArray[last]);
  }
  // The freed last slot is reset so it holds no leftover key or value; capacity is not reduced.
  FKeyArray[last] = String();
  FDataArray[last] = Variant();
  --FNEntries;
  return true;
}

Variant TAssocArray::Resolve(const String& Key) const {
  const int32_t found = Find(Key);
  // A missing key gives Null, which ResolveAsString turns into an empty string.
  return found < 0 ? plat::Null() : FDataArray[static_cast<size_t>(found)];
}

String TAssocArray::ResolveAsString(const String& Key) const {
  const Variant v = Resolve(Key);
  return plat::VarIsNull(v) ? String() : plat::VarToStr(v);
}

double TAssocArray::ResolveAsNumber(const String& Key) const {
  const Variant v = Resolve(Key);
  // Numeric variant types convert directly and strings are parsed by ScanFPNum. Null and every
  // other type give 0.
  switch (plat::VarType(v)) {
    case plat::varSmallint:
    case plat::varInteger:
    case plat::varSingle:
    case plat::varDouble:
    case plat::varCurrency:
    case plat::varShortInt:
    case plat::varByte:
    case plat::varWord:
    case plat::varLongWord:
    case plat::varInt64:
      return v.AsDouble();
    case plat::varString:
    case plat::varUString: {
      int32_t position = 1;
      return Qel_stringl::ScanFPNum(v.AsString(), true, 3, position);
    }
    default:
      return 0;
  }
}

int32_t TAssocArray::ResolveAsInt(const String& Key) const {
  const Variant v = Resolve(Key);
  // varCurrency is not among these cases, so a currency value falls through to 0.
  switch (plat::VarType(v)) {
    case plat::varSmallint:
    case plat::varInteger:
    case plat::varShortInt:
    case plat::varByte:
    case plat::varWord:
    case plat::varLongWord:
    case plat::varInt64:
    case plat::varSingle:  // reals round half to even
    case plat::varDouble:
      return v.AsInteger();
    case plat::varString:
    case plat::varUString: {
      // ScanDecimal finds where the number ends but wraps it around at 32 bits: its
      // digits go through the platform's conversion, which refuses a number beyond the
      // Integer range as it does a real one.
      const String text = v.AsString();
      int32_t position = 1;
      Qel_stringl::ScanDecimal(text, position);
      // taken is the first position - 1 characters, the part ScanDecimal stepped over; a position
      // of 1 or less gives an empty string.
      const String taken = text.substr(0, static_cast<size_t>(std::max(position - 1, 0)));
      // Everything before the first digit is dropped except a minus sign directly in front of it.
      // For example, " -42" becomes "-42", and text with no digit gives 0.
      size_t digits = taken.find_first_of("0123456789");
      if (digits == String::npos) return 0;
      if (digits > 0 && taken[digits - 1] == '-') --digits;
      return Variant(taken.substr(digits)).AsInteger();
    }
    default:
      return 0;
  }
}

String TAssocArray::GetKeys(int32_t ix) const {
  // ix is 1-based: GetKeys(1) reads slot 0. An index that fails ValidIndex gives an empty string.
  return ValidIndex(ix) ? FKeyArray[static_cast<size_t>(ix - 1)] : String();
}

void TAssocArray::SetKeys(int32_t ix, const String& value) {
  // The key is written as given, with no lowercasing and no check for a duplicate.
  if (ValidIndex(ix)) FKeyArray[static_cast<size_t>(ix - 1)] = value;
}

Variant TAssocArray::GetValues(int32_t ix) const {
  // An invalid index gives a Variant holding an empty string, not the Null that Resolve returns.
  return ValidIndex(ix) ? FDataArray[static_cast<size_t>(ix - 1)] : Variant(String());
}

void TAssocArray::SetValues(int32_t ix, const Variant& value) {
  if (ValidIndex(ix)) FDataArray[static_cast<size_t>(ix - 1)] = value;
}

void TAssocArray::Assign(plat::TPersistent* Source) {
  auto* src = dynamic_cast<TAssocArray*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  // Assigning an array to itself is a no-op.
  if (src == this) return;
  // Only the used entries are copied, so afterwards capacity equals the entry count and the next
  // new key makes Add grow the arrays.
  const auto n = static_cast<std::ptrdiff_t>(src->FNEntries);
  std::vector<String> keys(src->FKeyArray.begin(), src->FKeyArray.begin() + n);
  std::vector<Variant> values(src->FDataArray.begin(), src->FDataArray.begin() + n);
  FKeyArray = std::move(keys);
  FDataArray = std::move(values);
  FNEntries = src->FNEntries;
  FGranularity = src->FGranularity;
  FIgnoreCase = src->FIgnoreCase;
  // Settings and FDataID are copied along with the entries, so later lookups match case the same
  // way as in the source.
  FDataID = src->FDataID;
}

void TAssocArray::AssignTo(plat::TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TAssocArray*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

}  // namespace Qel_dstruct
