// Internal: the number fields of the structure files. Nothing here raises; every parser
// says whether the text was a number.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace Qel_cstruct::internal {

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// [+-]digits, nothing else, within Integer.
inline bool ParseInt(std::string_view s, int32_t& Value) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), Value);
  return ec == std::errc() && end == s.data() + s.size();
}

// [+-]digits[.digits][(E|e)[+-]digits], digits on at least one side of the point.
inline bool ParseReal(std::string_view s, double& Value) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  size_t i = s.front() == '-' ? 1 : 0;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == first) return false;
  }
  if (i != s.size()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), Value);
  return ec == std::errc() && end == s.data() + s.size();
}

// The field of Len columns from the 1-based column Pos, blanks at both ends removed; a
// line too short for it gives a blank field.
inline std::string_view Field(const std::string& Line, size_t Pos, size_t Len) {
  if (Pos > Line.size()) return {};
  return TrimBlanks(std::string_view(Line).substr(Pos - 1, Len));
}

// Free-format numbers of one line: separated by blanks and tabs.
class TTokens {
 public:
  explicit TTokens(const std::string& Line) : FLine(Line) {}
  // The next run of characters above code 32; false when only white space is left.
  bool Next(std::string_view& Token) {
    while (FPos < FLine.size() && static_cast<unsigned char>(FLine[FPos]) <= 32) ++FPos;
    if (FPos >= FLine.size()) return false;
    const size_t start = FPos;
    while (FPos < FLine.size() && static_cast<unsigned char>(FLine[FPos]) > 32) ++FPos;
    Token = std::string_view(FLine).substr(start, FPos - start);
    return true;
  }
  bool NextInt(int32_t& Value) {
    std::string_view t;
    return Next(t) && ParseInt(t, Value);
  }
  bool NextReal(double& Value) {
    std::string_view t;
    return Next(t) && ParseReal(t, Value);
  }
  // The next Count characters as they stand (fewer at the end of the line).
  std::string_view Take(size_t Count) {
    const std::string_view t = std::string_view(FLine).substr(std::min(FPos, FLine.size()), Count);
    FPos += t.size();
    return t;
  }

 private:
  const std::string& FLine;
  size_t FPos = 0;
};

}  // namespace Qel_cstruct::internal
