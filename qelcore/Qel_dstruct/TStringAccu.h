// TStringAccu: a list of distinct strings with an occurrence count for each.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// Strings are numbered 1..Size in the order of their first occurrence and compared
// case-sensitively as whole strings.
class TStringAccu : public plat::TComponent {
 public:
  explicit TStringAccu(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TStringAccu"; }

  // Number of distinct strings.
  int32_t Size() const { return FSize; }
  // The ix-th distinct string (1..Size); empty outside.
  std::string Elem(int32_t ix) const { return GetString(ix); }
  std::string GetString(int32_t ix) const;
  // Its count (1..Size); 0 outside.
  int32_t Count(int32_t ix) const { return GetCount(ix); }
  int32_t GetCount(int32_t ix) const;

  // Counts AString once more, appending it with count 1 when it is new.
  void Add(const std::string& AString);
  // Empties the list.
  void Clear();

 private:
  int32_t FSize = 0;
  std::vector<std::string> FStrArray;
  std::vector<int32_t> FCntArray;
  std::unordered_map<std::string, size_t> FIndex;  // string -> position in FStrArray
};

}  // namespace Qel_dstruct

QEL_API_END
