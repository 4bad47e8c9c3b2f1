// The number scanners, Tokenize and URLDecode on arbitrary text: positions stay inside
// the text (or one past it), parts join back into the text.
#include <cmath>
#include <limits>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_htmlsupport.h"
#include "qelcore/Qel_stringl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text = qelfuzz::Text(Data, Size);
  const auto end = static_cast<int32_t>(text.size()) + 1;
  try {
    for (int32_t start : {1, 2, end}) {
      int32_t p = start;
      Qel_stringl::ScanDecimal(text, p);
      qelfuzz::Require(p >= 1 && p <= std::max(end, start), "ScanDecimal position");
      p = start;
      Qel_stringl::ScanHex(text, p);
      qelfuzz::Require(p >= 1 && p <= std::max(end, start), "ScanHex position");
      for (int32_t sep : {1, 2, 3}) {
        p = start;
        const double v = Qel_stringl::ScanFPNum(text, true, sep, p);
        qelfuzz::Require(p >= 1 && p <= std::max(end, start), "ScanFPNum position");
        qelfuzz::Require(!(std::fabs(v) > std::numeric_limits<double>::max()), "ScanFPNum clamped");
      }
    }
    // Split at the first byte, without an escape: the parts joined by it are the text.
    if (!text.empty()) {
      const std::string delimiter(1, text[0]);
      Qel_stringl::TOpenStringArray parts;
      const int32_t n = Qel_stringl::Tokenize(text, delimiter, parts);
      qelfuzz::Require(n >= 1 && static_cast<size_t>(n) <= parts.size(), "part count");
      std::string joined;
      for (int32_t i = 0; i < n; ++i) joined += (i ? delimiter : "") + parts[static_cast<size_t>(i)];
      qelfuzz::Require(joined == text, "parts join back into the text");
      Qel_stringl::Tokenize(text, delimiter, '\\', parts);
    }
    const plat::String decoded = Qel_htmlsupport::URLDecode(text);
    qelfuzz::Require(decoded.size() <= text.size(), "URLDecode never grows the text");
  } catch (const plat::Exception&) {
  }
  return 0;
}
