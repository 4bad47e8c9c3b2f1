// Chemical text on arbitrary bytes: molecular formulas (with and without groups, part by
// part), CAS registry numbers and the compression of names.
// Checks: a formula holds at most 20 valid parts and its written form reads back to the
// same parts that hold atoms; a CAS number read as valid writes back to its own text's
// number; a name compresses into no more characters and expands back to itself in lower
// case.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"

namespace {

using TParts = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

TParts Parts(const Qel_cform::TMolForm& f) {
  qelfuzz::Require(f.NumAtoms() >= 0 && f.NumAtoms() <= Qel_cform::MaxFormParts, "part count");
  TParts p;
  for (int32_t i = 1; i <= f.NumAtoms(); ++i) {
    qelfuzz::Require(f.AtNum(i) >= 1 && f.AtNum(i) <= Qel_cdata::MaxAtomicNumber, "atomic number");
    qelfuzz::Require(f.AtWgt(i) >= 0 && f.AtWgt(i) <= Qel_cform::MaxFormMass, "mass number");
    qelfuzz::Require(f.AtCnt(i) >= 0, "count");
    p.emplace_back(f.AtNum(i), f.AtWgt(i), f.AtCnt(i));
  }
  return p;
}

void Formula(const std::string& text) {
  // Each reading repaints a visible control; the formula is painted once, at the end.
  Qel_cform::TMolForm f;
  f.SetVisible(false);
  f.ScanMolFormula(text);
  const TParts parts = Parts(f);
  qelfuzz::Require(std::isfinite(f.ChemMolWgt()) && std::isfinite(f.ExactMolWgt()) && f.NominalMolWgt() >= 0,
                   "weights");
  // The written form leaves out parts that hold no atoms (a group counted 0 times).
  TParts held;
  for (const auto& p : parts)
    if (std::get<2>(p) > 0) held.push_back(p);
  Qel_cform::TMolForm back;
  back.SetVisible(false);
  back.ScanMolFormula(f.AsString(1));
  qelfuzz::Require(Parts(back) == held, "written formula reads back");
  f.ReadFromString(text);
  Parts(f);
  // Part by part from the first positions: the position moves on, or the part is refused.
  for (int32_t start = 0; start <= std::min(static_cast<int32_t>(text.size()) + 1, 40); ++start) {
    int32_t index = start, nr = -1, wt = -1, cnt = -1;
    if (f.ScanNextFormPart(text, index, nr, wt, cnt))
      qelfuzz::Require(nr >= 1 && nr <= Qel_cdata::MaxAtomicNumber && index > std::max(start, 1), "one part");
    else
      qelfuzz::Require(nr == 0 && wt == 0 && cnt == 0, "no part");
  }
  f.SetVisible(true);
  f.ShowIt();
}

void CASNumber(const std::string& text) {
  int32_t number = -7;
  const bool valid = Qel_cdata::ConvertStrToCASNr(text, number);
  if (valid) {
    qelfuzz::Require(Qel_cdata::CheckCASNr(number), "a valid number passes its check");
    int32_t again = -7;
    qelfuzz::Require(Qel_cdata::ConvertStrToCASNr(Qel_cdata::FormatCASNr(number), again) && again == number,
                     "written number reads back");
  }
  Qel_cdata::FormatCASNr(number);
}

void Name(const std::string& text) {
  const std::string packed = Qel_cdata::CompressChemName(text);
  Qel_cdata::DeCompressChemName(text);
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
    qelfuzz::Require(packed == text, "a name with coded bytes stays as it is");
    return;
  }
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  qelfuzz::Require(packed.size() <= text.size(), "compression never grows a name");
  qelfuzz::Require(Qel_cdata::DeCompressChemName(packed) == lower, "name expands back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text = qelfuzz::Text(Data, Size);
  try {
    Formula(text);
    CASNumber(text);
    Name(text);
  } catch (const plat::Exception&) {
  }
  return 0;
}
