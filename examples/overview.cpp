// A first look at the library: constants, shared tables and the progress hooks.
#include <cstdio>

#include "qelcore/qelcore.h"

int main() {
  using namespace Qel_qelbase;
  using namespace Qel_univconst;

  // uc_LnFactorial[10] is ln 3628800, about 15.1044.
  std::printf("ln(10!) = %.15g, ln(1000!) = %.15g\n", uc_LnFactorial[10], uc_LnFactorial[1000]);
  std::printf("largest Double the scanners accept: %Lg\n", uc_MaxDouble);
  for (int lang = lgEnglish; lang <= lgSpanish; ++lang)
    std::printf("%-8s %-10s %s\n", std::string(LanguageID(lgEnglish, lang)).c_str(),
                std::string(MonthLong(TLanguage(lang), 5)).c_str(),
                std::string(WeekDayLong(TLanguage(lang), 1)).c_str());

  // The hook is set only around the three AddProcStat calls; resetting it to nullptr stops this
  // lambda from being called later.
  MathFeedBackProc = [](double done) { std::printf("progress: %g\n", done); };
  for (int step = 0; step < 3; ++step) AddProcStat(1);
  MathFeedBackProc = nullptr;
  // The result of ResolveCSVDelimiter is used as an index into CSVDELIMITERIDS.
  std::printf("';' is the %s delimiter\n", std::string(CSVDELIMITERIDS[ResolveCSVDelimiter(';')]).c_str());
}
