// ScanDateTime: a date and time read from text under a picture format.
#include <algorithm>
#include <string_view>

#include "platform/plat_exceptions.h"
#include "platform/plat_sysutils.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_math1 {

namespace {

constexpr std::string_view CodeLetters = "HMdhmsty";

bool IsCodeLetter(char c) { return CodeLetters.find(c) != std::string_view::npos; }

std::string Lower(std::string_view s) { return plat::LowerCase(std::string(s)); }

// The value of the number ScanDecimal took from the front of a text (blanks, a sign,
// digits). ScanDecimal wraps around at 32 bits; here a number too large for an Integer
// keeps its sign and stays beyond every date and time part, so that it is refused as
// any other value out of range.
int64_t TakenNumber(std::string_view taken) {
  constexpr int64_t beyond = int64_t{1} << 40;
  const size_t first = taken.find_first_of("0123456789");
  if (first == std::string_view::npos) return 0;
  int64_t magnitude = 0;
  for (const char c : taken.substr(first)) magnitude = std::min(magnitude * 10 + (c - '0'), beyond);
  return first > 0 && taken[first - 1] == '-' ? -magnitude : magnitude;
}

// One token cut from the front of the format: a literal, or a run of one code letter.
struct TToken {
  bool IsCode = false;
  std::string Text;
};

TToken NextToken(std::string& fmt) {
  TToken tok;
  size_t i = 0;
  if (fmt[0] == '\'') {
    i = 1;
    while (i < fmt.size()) {
      if (fmt[i] == '\'') {
        if (i + 1 < fmt.size() && fmt[i + 1] == '\'') {
          tok.Text += '\'';
          i += 2;
          continue;
        }
        ++i;  // the closing quote
        break;
      }
      tok.Text += fmt[i++];
    }
  } else if (IsCodeLetter(fmt[0])) {
    tok.IsCode = true;
    while (i < fmt.size() && fmt[i] == fmt[0]) ++i;
    tok.Text = fmt.substr(0, i);
  } else {
    while (i < fmt.size() && fmt[i] != '\'' && (i == 0 || !IsCodeLetter(fmt[i]))) ++i;
    tok.Text = fmt.substr(0, i);
  }
  fmt.erase(0, i);
  return tok;
}

// The working state of one scan.
struct TScanState {
  std::string Text;
  int64_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  bool Hour12 = false;
  bool BeforeNoon = true;
  int32_t Error = 0;

  void MatchLiteral(const std::string& lit) {
    if (Text.compare(0, lit.size(), lit) == 0) {
      Text.erase(0, lit.size());
    } else {
      Error = -1;
    }
  }

  // Exactly n characters (fewer at the end of the text) as an integer; -3 when they are none.
  void FixedNumber(size_t n, int64_t& field) {
    const std::string part = Text.substr(0, n);
    Text.erase(0, part.size());
    plat::Integer v = 0;
    if (plat::TryStrToInt(part, v)) {
      field = v;
    } else {
      Error = -3;
    }
  }

  // A decimal number of any length; without one the code's letters must stand in the text.
  void AnyNumber(const std::string& code, int64_t& field) {
    int32_t pos = 1;
    ScanDecimal(Text, pos);
    if (pos > 1) {
      field = TakenNumber(std::string_view(Text).substr(0, static_cast<size_t>(pos - 1)));
      Text.erase(0, static_cast<size_t>(pos - 1));
    } else {
      field = 0;
      MatchLiteral(code);
    }
  }

  // The first name of the table (from its low index on) that begins the text, without case.
  template <class TTable>
  void Name(const TTable& table, Qel_qelbase::TLanguage lang, int64_t* field) {
    const std::string text = Lower(Text);
    for (int i = TTable::LowIndex; i <= TTable::HighIndex; ++i) {
      const std::string name = Lower(table(lang, i));
      if (!name.empty() && text.compare(0, name.size(), name) == 0) {
        if (field != nullptr) *field = i;
        Text.erase(0, name.size());
        return;
      }
    }
    Error = -3;
  }

  void MonthAbbreviation(Qel_qelbase::TLanguage lang) {
    const std::string head = Lower(std::string_view(Text).substr(0, 3));
    Text.erase(0, head.size());
    for (int i = 1; i <= 12; ++i) {
      if (Lower(Qel_qelbase::MonthShort(lang, i)) == head) {
        Month = i;
        return;
      }
    }
    Error = -3;
  }

  void TwoDigitYear() {
    const std::string part = Text.substr(0, 2);
    Text.erase(0, part.size());
    plat::Integer v = 0;
    if (!plat::TryStrToInt(part, v)) {
      Error = -3;
      return;
    }
    const int32_t w = plat::FormatSettings().TwoDigitYearCenturyWindow;
    plat::Word y = 0, m = 0, d = 0;
    plat::DecodeDate(plat::Now(), y, m, d);
    const int32_t current = y;
    Year = (current - w) / 100 * 100 + v;
    if (w != 0 && Year < current - w) Year += 100;
  }

  void Code(const std::string& run, Qel_qelbase::TLanguage lang) {
    using namespace Qel_qelbase;
    if (run == "yyyy")
      FixedNumber(4, Year);
    else if (run == "yy")
      TwoDigitYear();
    else if (run == "MMMM")
      Name(MonthLong, lang, &Month);
    else if (run == "MMM")
      MonthAbbreviation(lang);
    else if (run == "MM")
      FixedNumber(2, Month);
    else if (run == "M")
      AnyNumber(run, Month);
    else if (run == "mm")
      FixedNumber(2, Minute);
    else if (run == "m")
      AnyNumber(run, Minute);
    else if (run == "HH")
      FixedNumber(2, Hour);
    else if (run == "H")
      AnyNumber(run, Hour);
    else if (run == "hh") {
      Hour12 = true;
      FixedNumber(2, Hour);
    } else if (run == "h") {
      Hour12 = true;
      AnyNumber(run, Hour);
    } else if (run == "dddd")
      Name(WeekDayLong, lang, nullptr);
    else if (run == "ddd")
      Name(WeekDayShort, lang, nullptr);
    else if (run == "dd")
      FixedNumber(2, Day);
    else if (run == "d")
      AnyNumber(run, Day);
    else if (run == "t" || run == "tt") {
      const std::string head = Lower(std::string_view(Text).substr(0, run.size()));
      Text.erase(0, head.size());
      BeforeNoon = head == (run == "t" ? "a" : "am");
    } else if (run == "ss")
      FixedNumber(2, Second);
    else if (run == "s")
      AnyNumber(run, Second);
    else
      Error = -2;
  }
};

// The encoders take 16-bit parts: a part beyond them is as invalid as month 13.
plat::Word DatePart(int64_t v) {
  if (v < 0 || v > 0xFFFF) throw plat::EConvertError("Invalid argument to date encode");
  return static_cast<plat::Word>(v);
}

plat::Word TimePart(int64_t v) {
  if (v < 0 || v > 0xFFFF) throw plat::EConvertError("Invalid argument to time encode");
  return static_cast<plat::Word>(v);
}

}  // namespace

plat::TDateTime ScanDateTime(const std::string& Text, const std::string& Format, Qel_qelbase::TLanguage Language,
                             int32_t& ErrorCode) {
  TScanState st;
  st.Text = Text;
  std::string fmt = Format;
  while (!fmt.empty() && st.Error == 0) {
    const TToken tok = NextToken(fmt);
    if (tok.IsCode) {
      st.Code(tok.Text, Language);
    } else {
      st.MatchLiteral(tok.Text);
    }
  }
  ErrorCode = st.Error;
  if (st.Error != 0) return 0;
  if (st.Hour12) {
    if (st.BeforeNoon) {
      if (st.Hour == 12) st.Hour = 0;
    } else if (st.Hour != 12) {
      st.Hour += 12;
    }
  }
  const plat::TDateTime time = plat::EncodeTime(TimePart(st.Hour), TimePart(st.Minute), TimePart(st.Second), 0);
  if (st.Year == 0 && st.Month == 0 && st.Day == 0) return time;
  return plat::EncodeDate(DatePart(st.Year), DatePart(st.Month), DatePart(st.Day)) + time;
}

}  // namespace Qel_math1
