// Numbers as text and plain arrays: formatting, scanning, sorting, selection and statistics.
#include <cstdio>
#include <vector>

#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

int main() {
  using namespace Qel_stringl;

  std::printf("strff(-12.5, -8, 2)      = '%s'\n", strff(-12.5L, -8, 2).c_str());
  std::printf("FormatData(1234567.8,9,2)= '%s'\n", FormatData(1234567.8, 9, 2).c_str());
  std::printf("AutoFormatData(pi, 5)    = '%s'\n", AutoFormatData(3.14159265358979, 5).c_str());
  std::printf("EEngStr(0.000047, 2)     = '%s'\n", Qel_math1::EEngStr(0.000047, 2).c_str());
  std::printf("TimeString(3725.5, 0)    = '%s'\n", TimeString(3725.5, 0).c_str());

  // The bounds 0 and 10 passed below are the first and last index of these 11 values.
  Qel_qelbase::TDoubleArray data(11);
  Qel_openarrays::FillRandomNormal(data, 10.0, 2.0);
  // All four results start at 0 and are filled in through references by the calls below.
  double mean = 0, sdev = 0, lo = 0, hi = 0;
  Qel_openarrays::MeanArray(data, 0, 10, mean);
  Qel_openarrays::StdDevArray(data, 0, 10, sdev);
  Qel_openarrays::MinMaxArray(data, lo, hi);
  std::printf("11 normal deviates: mean %s, s.d. %s, range %s .. %s\n", FormatData(mean, 8, 3).c_str(),
              FormatData(sdev, 8, 3).c_str(), FormatData(lo, 8, 3).c_str(), FormatData(hi, 8, 3).c_str());

  std::vector<double> copy = data;
  // QuickSelect works on the copy, so data reaches SortArray as generated; k = 5 is the middle of
  // 11 values, with 5 on each side, which is why data[5] after the sort is the same median.
  const double median = Qel_math1::QuickSelect(copy, 5, 0, 10);
  Qel_math1::SortArray(std::span<double>(data), true);
  std::printf("median by selection %s, by sorting %s\n", FormatData(median, 8, 3).c_str(),
              FormatData(data[5], 8, 3).c_str());
}
