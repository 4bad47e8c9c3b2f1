// The option --isa=sse2|avx2|avx512 that holds our kernels to one instruction set (and the
// core's limits to its vector width), and the heading line that names the set they run.
#pragma once

#include <string>

#include "limits.h"
#include "summary.h"
#include "qelnumerics/internal/tiles.h"

namespace qel_bench {

namespace isa_detail {

namespace tiles = qelnumerics_internal::tiles;

inline const char* const Names[] = {"sse2", "avx2", "avx512"};

inline bool Hold(const char* Name) {
  for (int i = 0; i < 3; ++i)
    if (std::string(Name) == Names[i]) {
      if (!tiles::ForceIsa(static_cast<tiles::TIsa>(i))) return false;
      LimitLanes(tiles::Shapes[i].Width);
      return true;
    }
  return false;
}

inline std::string Line() {
  return std::string("Our kernels: ") + Names[tiles::ActiveIsa()] +
         (tiles::ActiveIsa() == tiles::BestIsa() ? " (the processor's best)" : " (held by --isa)");
}

}  // namespace isa_detail

// Registers the option and the heading, at static initialisation as Compare:
// `const bool isaOption = qel_bench::IsaOption();`.
inline bool IsaOption() { return Option({"isa", "sse2|avx2|avx512", isa_detail::Hold}) && Heading(isa_detail::Line); }

}  // namespace qel_bench
