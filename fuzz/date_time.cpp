// The date and time reader on an arbitrary picture and text (the input is the picture, a
// zero byte and the text; the byte after the zero chooses the language), and on dates
// written out under fixed pictures, which must read back exactly.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/plat_datetime.h"
#include "qelnumerics/Qel_math1.h"

namespace {

uint32_t Take(const uint8_t*& Data, size_t& Size, int Bytes) {
  uint32_t v = 0;
  for (int i = 0; i < Bytes && Size > 0; ++i, ++Data, --Size) v = v << 8 | *Data;
  return v;
}

// A date and time made of the first bytes, written under two pictures and read back.
void RoundTrip(const uint8_t* Data, size_t Size) {
  // Years from 1900 on: the reader adds the time to the day, which before 30 December
  // 1899 (negative days) is not that day's time.
  const int year = 1900 + static_cast<int>(Take(Data, Size, 2) % 8100);
  const int month = 1 + static_cast<int>(Take(Data, Size, 1) % 12);
  const int day = 1 + static_cast<int>(Take(Data, Size, 1) % 28);
  const int hour = static_cast<int>(Take(Data, Size, 1) % 24);
  const int minute = static_cast<int>(Take(Data, Size, 1) % 60);
  const int second = static_cast<int>(Take(Data, Size, 1) % 60);
  const plat::TDateTime date = plat::EncodeDate(year, month, day);
  const plat::TDateTime time = plat::EncodeTime(hour, minute, second, 0);
  const plat::TDateTime expected = date + time;
  char text[64];
  int32_t error = 1;
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  const double a = Qel_math1::ScanDateTime(text, "yyyy-MM-dd HH:mm:ss", Qel_qelbase::lgEnglish, error);
  qelfuzz::Require(error == 0 && std::fabs(a - expected) < 1e-6, "fixed-width date reads back");
  std::snprintf(text, sizeof text, "%d.%d.%04d %d 'h' %d", day, month, year, hour == 0 ? 12 : (hour - 1) % 12 + 1,
                minute);
  const double b = Qel_math1::ScanDateTime(std::string(text) + (hour < 12 ? " am" : " pm"), "d.M.yyyy h '''h''' m tt",
                                           Qel_qelbase::lgGerman, error);
  const plat::TDateTime noSeconds = expected - second / 86400.0;
  qelfuzz::Require(error == 0 && std::fabs(b - noSeconds) < 1e-6, "short date and 12-hour time read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string input = qelfuzz::Text(Data, Size);
  const size_t zero = input.find('\0');
  const std::string picture = input.substr(0, zero);
  std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
  const auto language = static_cast<Qel_qelbase::TLanguage>(text.empty() ? 1 : static_cast<uint8_t>(text[0]) % 5);
  if (!text.empty()) text.erase(0, 1);
  try {
    int32_t error = 1;
    const double value = Qel_math1::ScanDateTime(text, picture, language, error);
    qelfuzz::Require(error >= -3 && error <= 0, "error code");
    qelfuzz::Require(error == 0 || value == 0, "a failed scan gives 0");
    qelfuzz::Require(std::isfinite(value), "finite date");
  } catch (const plat::Exception&) {
  }
  RoundTrip(Data, Size);
  return 0;
}
