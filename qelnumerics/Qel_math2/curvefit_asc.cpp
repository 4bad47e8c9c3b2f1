// TCurveFit: export and import of the pairs as ASC data files.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/ascword.h"

namespace Qel_math2 {

using namespace plat;

namespace {

void WriteLine(TextFile& F, const String& S) {
  Write(F, S);
  Write(F, "\r\n");
}

// strff shows a value whose exponent needs three digits as stars in its short scientific
// form; such a value is written in the platform's exponential form, which keeps the
// same two significant digits and reads back.
String ASCValueText(double x, int32_t Precision) {
  String s = Qel_stringl::strff(x, 1, Precision);
  if (s.find('*') != String::npos) s = Str(x, 10, -1);
  return s;
}

// The next number of the file, in any form the export writes (NaN and infinities too); the
// last may end the file without a line end. False when it is missing or is no number.
bool ReadASCNumber(TextFile& F, double& Value) {
  const String word = qelnumerics_internal::asc::ReadASCWord(F);
  if (word.empty()) return false;
  if (word == "NAN") {
    Value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (word == "INF" || word == "+INF" || word == "-INF") {
    Value = word[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  Integer code;
  Val(word, Value, code);
  return code == 0;
}

void CloseQuietly(TextFile& F) {
  try {
    if (F.State != fsClosed) CloseFile(F);
  } catch (const EInOutError&) {
  }
}

}  // namespace

std::string TCurveFit::ExportAsASC(const std::string& FName, const std::string& Comment, int32_t Precision) const {
  TextFile F;
  AssignFile(F, FName);
  try {
    Rewrite(F);
  } catch (const Exception& e) {
    return e.what();
  }
  // A line end inside the comment would end line 1 early for every reader.
  String comment = Comment;
  for (char& c : comment)
    if (c == '\n' || c == '\r') c = ' ';
  if (comment.empty()) comment = "Exported by QEL TCurveFit component: " + FName;
  WriteLine(F, comment);
  WriteLine(F, "2\t;nr. of columns");
  WriteLine(F, IntToStr(FNumData) + "\t;nr. of rows");
  WriteLine(F, "FALSE TRUE FALSE\t;row attributes, column names, row names");
  WriteLine(F, "x   y");
  const auto xs = FData->ColumnData(1), ys = FData->ColumnData(2);
  for (size_t i = 0; i < static_cast<size_t>(FNumData); ++i)
    WriteLine(F, ASCValueText(xs[i], Precision) + "\t" + ASCValueText(ys[i], Precision));
  CloseFile(F);
  return {};
}

// A name is either in double quotes (blanks belong to it) or bare, ending at the blank,
// TAB or line end that follows it; white space before it is skipped.
bool TCurveFit::ParseNameChar(char c) {
  switch (FVNState) {
    case vnsBefore:
      if (c == '"')
        FVNState = vnsQuoted;
      else if (static_cast<unsigned char>(c) > ' ') {
        FVNName += c;
        FVNState = vnsBare;
      }
      return false;
    case vnsQuoted:
      if (c == '"') return true;
      FVNName += c;
      return false;
    case vnsBare:
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return true;
      FVNName += c;
      return false;
  }
  return false;
}

int32_t TCurveFit::ImportASC(const std::string& FName) {
  // The caches are stale whatever the outcome.
  struct TInvalidate {
    TCurveFit* Fit;
    ~TInvalidate() { Fit->InvalidateCaches(); }
  } invalidate{this};

  String comment;
  Integer cols = 0, rows = 0;
  bool rowAttrib = false, colNames = false, rowNames = false, nomVars = false;
  const Integer header =
      Qel_filesys::ReadHeaderOfASC(FName, comment, cols, rows, rowAttrib, colNames, rowNames, nomVars);
  if (header != 0) return header;
  if (nomVars) return -7;
  if (cols != 2)
    throw EQELMath2Error("TCurveFit.ImportASC: number of columns must be 2 (is actually " + IntToStr(cols) + ").");

  TextFile F;
  AssignFile(F, FName);
  Reset(F);
  // The pairs are gathered apart, so that a failure leaves the store as it was, and the
  // header's row count allocates nothing by itself.
  std::vector<double> xs, ys;
  int32_t status = 0;
  try {
    for (int line = 0; line < 4; ++line) ReadLn(F);
    const auto skipName = [&] {
      FVNState = vnsBefore;
      FVNName.clear();
      char c;
      while (!Eof(F)) {
        Read(F, c);
        if (ParseNameChar(c)) break;
      }
    };
    if (colNames)
      for (Integer c = 0; c < cols; ++c) skipName();
    for (Integer r = 1; r <= rows; ++r) {
      double value, x, y;
      if (rowAttrib && !ReadASCNumber(F, value)) {
        status = -5;
        break;
      }
      if (rowNames) skipName();
      if (!ReadASCNumber(F, x) || !ReadASCNumber(F, y)) {
        status = -6;
        break;
      }
      xs.push_back(x);
      ys.push_back(y);
    }
  } catch (const EInOutError&) {
    status = -6;
  }
  CloseQuietly(F);
  if (status != 0) return status;

  const auto n = static_cast<int32_t>(xs.size());
  FData->Resize(2, std::max(n, 1));
  Init();
  for (size_t i = 0; i < xs.size(); ++i) EnterStatValue(xs[i], ys[i]);
  return 0;
}

}  // namespace Qel_math2
