// Persistence of TVector and TIntVector: binary streams, vector text files and ASC data
// files. The two classes differ only in how an element is written and read, so each
// format is written once over the element type.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_math.h"
#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/ascword.h"

namespace Qel_vector {

using namespace plat;

namespace {

// ---- Element forms ---------------------------------------------------------------------------

// A real number as the nearest Integer (halves to even); false when there is none.
bool RoundToInteger(Extended x, int32_t& Value) {
  if (!(std::fabs(x) < 4.0e9L)) return false;  // NaN, infinities and far beyond the range
  const Int64 r = Round(x);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
  Value = static_cast<int32_t>(r);
  return true;
}

// A real number read from a file as an element.
bool FromReal(Double x, double& Value) {
  Value = x;
  return true;
}
bool FromReal(Double x, int32_t& Value) { return RoundToInteger(x, Value); }

// Stream fields: 10-byte extended values for TVector (its indexes too), 4-byte Integers
// for TIntVector.
constexpr Int64 StreamFieldSize(double) { return 10; }
constexpr Int64 StreamFieldSize(int32_t) { return 4; }

void WriteField(TStream* Stream, double Value) { Qel_streams::WriteExtendedToStream(Stream, Value); }
void WriteField(TStream* Stream, int32_t Value) { Qel_streams::WriteLongintToStream(Stream, Value); }
void WriteIndex(TStream* Stream, int32_t Index, double) { Qel_streams::WriteExtendedToStream(Stream, Index); }
void WriteIndex(TStream* Stream, int32_t Index, int32_t) { Qel_streams::WriteLongintToStream(Stream, Index); }

bool ReadField(TStream* Stream, double& Value) {
  bool error;
  Value = static_cast<double>(Qel_streams::ReadExtendedFromStream(Stream, error));
  return !error;
}
bool ReadField(TStream* Stream, int32_t& Value) {
  bool error;
  Value = Qel_streams::ReadLongintFromStream(Stream, error);
  return !error;
}
bool ReadIndex(TStream* Stream, int32_t& Index, double) {
  bool error;
  const Extended x = Qel_streams::ReadExtendedFromStream(Stream, error);
  return !error && RoundToInteger(x, Index);
}
bool ReadIndex(TStream* Stream, int32_t& Index, int32_t) {
  bool error;
  Index = Qel_streams::ReadLongintFromStream(Stream, error);
  return !error;
}

// Zeros that a load may add ahead of the positions its data gives (8 MB of Doubles).
constexpr int64_t UnbackedGrowth = int64_t{1} << 20;

// Whether a vector of CurSize elements may grow to Last to take the values First..Last of a
// file or stream that can hold at most MaxValues values. A size read from data is trusted
// only as far as the data backs it: the values it announces must fit, and the elements
// gained that no value fills (a gap before First, or an empty range) stay few.
bool GrowthBacked(int64_t CurSize, int64_t First, int64_t Last, int64_t MaxValues) {
  if (Last <= CurSize) return true;
  const int64_t count = Last - First + 1;
  if (count > MaxValues) return false;
  const int64_t gained = Last - CurSize;
  return gained - std::clamp<int64_t>(count, 0, gained) <= UnbackedGrowth;
}

// ---- Streams -----------------------------------------------------------------------------------

template <typename T>
void SaveToStreamT(const TVectorOf<T>& Vec, TStream* Stream, int32_t LowElem, int32_t HighElem) {
  Vec.MakeValidElemRange(LowElem, HighElem);
  WriteIndex(Stream, LowElem, T{});
  WriteIndex(Stream, HighElem, T{});
  for (int32_t i = LowElem; i <= HighElem; ++i) WriteField(Stream, Vec.GetVal(i));
}

template <typename T>
bool LoadFromStreamT(TVectorOf<T>& Vec, TStream* Stream, bool AdjustVectorSize) {
  if (!Stream) return false;
  int32_t low, high;
  if (!ReadIndex(Stream, low, T{}) || !ReadIndex(Stream, high, T{})) return false;
  bool result = false;
  const int64_t maxValues = (Stream->Size() - Stream->Position()) / StreamFieldSize(T{});
  if (!AdjustVectorSize || GrowthBacked(Vec.NrOfElem(), low, high, maxValues)) {
    if (AdjustVectorSize) Vec.Resize(high);
    result = Vec.NrOfElem() >= high;
    if (result) {
      for (int32_t pos = low; pos <= high; ++pos) {
        T value;
        // A short read leaves the stream at its end, so no later element could be read.
        if (!ReadField(Stream, value)) {
          result = false;
          break;
        }
        Vec.SetVal(pos, value);
        if (pos == high) break;
      }
    }
  }
  Vec.Changed();
  return result;
}

// ---- Text files -----------------------------------------------------------------------------------

// Lines of the vector files end with CR LF.
void WriteLine(TextFile& F, const String& S) {
  Write(F, S);
  Write(F, "\r\n");
}

void CloseQuietly(TextFile& F) {
  try {
    if (F.State != fsClosed) CloseFile(F);
  } catch (const EInOutError&) {
  }
}

template <typename T, typename TFormat>
bool StoreOnFileT(const TVectorOf<T>& Vec, int32_t FirstElem, int32_t LastElem, const std::string& FileName,
                  TFormat&& Format) {
  TextFile F;
  AssignFile(F, FileName);
  try {
    Rewrite(F);
  } catch (const EInOutError&) {
    return false;
  }
  try {
    WriteLine(F, IntToStr(FirstElem) + " " + IntToStr(LastElem));
    for (int64_t i = FirstElem; i <= LastElem; ++i) WriteLine(F, Format(Vec.GetVal(static_cast<int32_t>(i))));
    CloseFile(F);
  } catch (const EInOutError&) {
    return false;
  }
  return true;
}

// Reads numbers into positions First..Last with SetVal; false when one cannot be read (its
// position is skipped). Stops at the end of the file, where no further number can be read.
// The last number may end the file without a line end after it.
template <typename T>
bool ReadValuesInto(TVectorOf<T>& Vec, TextFile& F, int64_t First, int64_t Last) {
  bool result = true;
  for (int64_t pos = First; pos <= Last; ++pos) {
    try {
      Double x;
      Read(F, x);
      T value;
      if (FromReal(x, value))
        Vec.SetVal(static_cast<int32_t>(pos), value);
      else
        result = false;
    } catch (const EInOutError& e) {
      result = false;
      if (e.ErrorCode == 100) break;
    }
  }
  return result;
}

template <typename T>
bool LoadFromFileT(TVectorOf<T>& Vec, const std::string& FileName, bool AdjustVectorSize) {
  TextFile F;
  AssignFile(F, FileName);
  Integer first, last;
  try {
    Reset(F);
    Read(F, first);
    Read(F, last);
  } catch (const EInOutError&) {
    return false;
  }
  // Every value takes at least one character and a separator: a size the file cannot back
  // is refused before it is allocated.
  if (AdjustVectorSize && !GrowthBacked(Vec.NrOfElem(), first, last, (FileSize(FileName) + 1) / 2)) return false;
  if (AdjustVectorSize) Vec.Resize(last);
  bool result = Vec.NrOfElem() >= last;
  if (result) result = ReadValuesInto(Vec, F, first, last);
  CloseQuietly(F);
  Vec.Changed();
  return result;
}

// ---- ASC files ---------------------------------------------------------------------------------

// Consumes one name of an ASC file: white space first, then a name between double quotes
// (up to and including the closing quote) or a plain name up to and including the blank,
// TAB or line end that follows it.
void SkipASCName(TextFile& F) {
  char c = ' ';
  while (static_cast<unsigned char>(c) <= ' ') {
    if (Eof(F)) return;
    Read(F, c);
  }
  if (c == '"') {
    while (!Eof(F)) {
      Read(F, c);
      if (c == '"') return;
    }
    return;
  }
  while (!Eof(F)) {
    Read(F, c);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return;
  }
}

template <typename T, typename TFormat>
int32_t ExportAsASCT(const TVectorOf<T>& Vec, const std::string& FName, const std::string& Comment, TFormat&& Format) {
  TextFile F;
  AssignFile(F, FName);
  try {
    Rewrite(F);
  } catch (const EInOutError&) {
    return -1;
  }
  // A line break inside the comment would end line 1 early for every reader.
  String comment = Comment;
  for (char& c : comment)
    if (c == '\n' || c == '\r') c = ' ';
  if (comment.empty()) comment = "Exported by QEL " + Vec.ClassName() + " component: " + FName;
  WriteLine(F, comment);
  WriteLine(F, "1\t;nr. of columns");
  WriteLine(F, IntToStr(Vec.NrOfElem()) + "\t;nr. of rows");
  WriteLine(F, "FALSE FALSE FALSE FALSE\t;row attributes, column names, row names, nominal variables");
  for (int32_t i = 1; i <= Vec.NrOfElem(); ++i) WriteLine(F, Format(Vec.GetVal(i)));
  CloseFile(F);
  return 0;
}

template <typename T>
int32_t ImportASCT(TVectorOf<T>& Vec, const std::string& FName, std::string& Comment) {
  if (!FileExists(FName)) return -8;
  Integer cols = 0, rows = 0;
  bool rowAttrib = false, colNames = false, rowNames = false, nomVars = false;
  const Integer header =
      Qel_filesys::ReadHeaderOfASC(FName, Comment, cols, rows, rowAttrib, colNames, rowNames, nomVars);
  if (cols > 1) return -7;
  if (header != 0) return header;

  TextFile F;
  AssignFile(F, FName);
  Reset(F);
  for (int line = 0; line < 4; ++line) ReadLn(F);
  if (colNames)
    for (Integer c = 0; c < cols; ++c) SkipASCName(F);

  // Rows are gathered first, so the row count of the header allocates nothing by itself.
  std::vector<T> values;
  int32_t status = 0;
  for (Integer row = 1; row <= rows && status == 0; ++row) {
    try {
      if (rowAttrib) {
        try {
          Double attrib;
          Read(F, attrib);
        } catch (const EInOutError&) {
          status = -5;
          break;
        }
      }
      if (rowNames) SkipASCName(F);
      // The last value may end the file without a line end; a missing one is an empty word.
      const String word = Qel_stringl::StripLTBlanks(qelnumerics_internal::asc::ReadASCWord(F));
      T value{0};
      if (word != "NAN" && word != "###") {
        Double x;
        Integer code;
        Val(word, x, code);
        if (word.empty() || code != 0 || !FromReal(x, value)) {
          status = -6;
          break;
        }
      }
      values.push_back(value);
    } catch (const EInOutError&) {
      status = -6;
    }
  }
  CloseQuietly(F);

  // After a failure in row k the vector ends with row k, which keeps its former value.
  const auto size = static_cast<int32_t>(status == 0 ? values.size() : values.size() + 1);
  Vec.Resize(size);
  for (size_t i = 0; i < values.size(); ++i) Vec.SetVal(static_cast<int32_t>(i + 1), values[i]);
  return status;
}

// TVector's vector-file value: fixed with P decimals, or the scientific forms of 13 (P = -1)
// and 26 (P = -2) characters.
// A value of an ASC file: strff's text in 12 places. strff shows a value whose exponent
// needs three digits as stars; such a value is written in the platform's own scientific
// form (four exponent digits), so that every finite value reads back.
String ASCNumberText(double x, int32_t Precision) {
  String s = Qel_stringl::strff(x, 12, Precision);
  if (s.find('*') != String::npos) s = Str(x, 14, -2);
  return s;
}

String RealFieldText(double x, int32_t Precision) {
  if (Precision >= 0) return Str(x, 1, Precision);
  return Str(x, Precision == -1 ? 13 : 26, -1);
}

}  // namespace

// ---- TVector --------------------------------------------------------------------------------------

void TVector::SaveToStream(TMemoryStream*& OutStream, int32_t LowElem, int32_t HighElem) const {
  if (!OutStream) OutStream = new TMemoryStream();
  SaveToStreamT(*this, OutStream, LowElem, HighElem);
}

void TVector::SaveToStream(TFileStream*& OutStream, int32_t LowElem, int32_t HighElem) const {
  if (!OutStream) Error("stream not assigned");
  SaveToStreamT(*this, OutStream, LowElem, HighElem);
}

bool TVector::LoadFromAnyStream(TStream* InStream, bool AdjustVectorSize) {
  return LoadFromStreamT(*this, InStream, AdjustVectorSize);
}
bool TVector::LoadFromStream(TMemoryStream* InStream, bool AdjustVectorSize) {
  return LoadFromAnyStream(InStream, AdjustVectorSize);
}
bool TVector::LoadFromStream(TFileStream* InStream, bool AdjustVectorSize) {
  return LoadFromAnyStream(InStream, AdjustVectorSize);
}

int32_t TVector::ExportAsASC(const std::string& FName, int32_t Precision, const std::string& Comment) const {
  return ExportAsASCT(*this, FName, Comment, [Precision](double x) { return ASCNumberText(x, Precision); });
}

int32_t TVector::ImportASC(const std::string& FName, std::string& Comment) { return ImportASCT(*this, FName, Comment); }

bool TVector::StoreOnFile(int32_t FirstElem, int32_t LastElem, int32_t Precision, const std::string& FileName) const {
  if (Precision > 20) Precision = 20;
  if (Precision < -2) Precision = 2;
  if (LastElem < FirstElem) std::swap(FirstElem, LastElem);
  MakeValidElemRange(FirstElem, LastElem);
  return StoreOnFileT(*this, FirstElem, LastElem, FileName,
                      [Precision](double x) { return RealFieldText(x, Precision); });
}

bool TVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize) {
  return LoadFromFileT(*this, FileName, AdjustVectorSize);
}

bool TVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect) {
  if (!AutoDetect) return LoadFromFile(FileName, AdjustVectorSize);
  TextFile F;
  AssignFile(F, FileName);
  int64_t count = 0;
  try {
    Reset(F);
    String line;
    while (!Eof(F)) {
      ReadLn(F, line);
      if (Qel_stringl::StringContains(line, "//dig")) ++count;
    }
    Reset(F);
  } catch (const EInOutError&) {
    return false;
  }
  if (AdjustVectorSize && count > 0)
    Resize(static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max())));
  const bool result = ReadValuesInto(*this, F, 1, FNElem);
  CloseQuietly(F);
  Changed();
  return result;
}

// ---- TIntVector ----------------------------------------------------------------------------------

void TIntVector::SaveToStream(TMemoryStream*& OutStream, int32_t LowElem, int32_t HighElem) const {
  if (!OutStream) OutStream = new TMemoryStream();
  SaveToStreamT(*this, OutStream, LowElem, HighElem);
}

void TIntVector::SaveToStream(TFileStream*& OutStream, int32_t LowElem, int32_t HighElem) const {
  if (!OutStream) Error("stream not assigned");
  SaveToStreamT(*this, OutStream, LowElem, HighElem);
}

bool TIntVector::LoadFromAnyStream(TStream* InStream, bool AdjustVectorSize) {
  return LoadFromStreamT(*this, InStream, AdjustVectorSize);
}
bool TIntVector::LoadFromStream(TMemoryStream* InStream, bool AdjustVectorSize) {
  return LoadFromAnyStream(InStream, AdjustVectorSize);
}
bool TIntVector::LoadFromStream(TFileStream* InStream, bool AdjustVectorSize) {
  return LoadFromAnyStream(InStream, AdjustVectorSize);
}

int32_t TIntVector::ExportAsASC(const std::string& FName, const std::string& Comment) const {
  return ExportAsASCT(*this, FName, Comment, [](int32_t x) { return IntToStr(x); });
}

int32_t TIntVector::ImportASC(const std::string& FName, std::string& Comment) {
  return ImportASCT(*this, FName, Comment);
}

bool TIntVector::StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const {
  if (LastElem < FirstElem) std::swap(FirstElem, LastElem);
  if (FirstElem <= 0) FirstElem = 1;
  if (LastElem > FNElem) LastElem = FNElem;
  return StoreOnFileT(*this, FirstElem, LastElem, FileName, [](int32_t x) { return IntToStr(x); });
}

bool TIntVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize) {
  return LoadFromFileT(*this, FileName, AdjustVectorSize);
}

}  // namespace Qel_vector
