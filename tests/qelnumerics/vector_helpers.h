// Helpers shared by the vector component tests: filling a vector from a list, reading its
// elements back, and counting its OnChange calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/plat_classes.h"

namespace vector_test {

// Resizes v to the values and writes them from element 1 on.
template <typename V, typename T>
void Load(V& v, const std::vector<T>& values) {
  v.Resize(static_cast<int32_t>(values.size()));
  v.CopyFromArray(std::span<const T>(values), 1);
}

// Elements 1..NrOfElem of v.
template <typename V>
auto Elems(const V& v) {
  std::vector<typename V::TElem> out;
  for (int32_t i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.GetVal(i));
  return out;
}

// Counts the OnChange calls of one vector.
struct ChangeCounter {
  int count = 0;
  template <typename V>
  explicit ChangeCounter(V& v) {
    v.OnChange = [this](plat::TObject*) { ++count; };
  }
  ChangeCounter(const ChangeCounter&) = delete;
};

}  // namespace vector_test
