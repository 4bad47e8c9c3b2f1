// TVector: the vector component of Doubles. Included by qelnumerics/Qel_vector.h; the
// members it shares with TIntVector are declared in TVectorOf.h.
#pragma once

#include <cstdint>
#include <string>

#include "qelnumerics/Qel_vector/TVectorOf.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class TFileStream;
class TMemoryStream;
class TStream;
}  // namespace plat

namespace Qel_vector {

class TIntVector;

// Rule of TVector::Integrate.
enum TIntegMethod { imSimple, imTrapezoidal, imSimpson };

class TVector : public TVectorOf<double> {
 public:
  explicit TVector(plat::TComponent* AOwner = nullptr) : TVectorOf<double>(AOwner) {}

  plat::String ClassName() const override { return "TVector"; }

  // Writer of NrOfElem.
  void SetVecSize(int32_t NE) { SetNrOfElem(NE); }

  // Scales the vector to length x (every element times x / Leng) and fires; a vector of
  // length 0 is left alone and fires nothing.
  void SetVecLeng(double x);
  void SetLeng(double x) { SetVecLeng(x); }

  // ---- Random fills (IsEmpty false; fire) ----

  // RangeLow + u * (RangeHigh - RangeLow), u uniform on [0, 1) from the platform's generator.
  void FillRandomUniform(double RangeLow, double RangeHigh);
  // Qel_math1::GRandom() * StdDev + Mean.
  void FillRandomGauss(double Mean, double StdDev);

  // ---- Whole-vector transformations (no event) ----

  // mean and stddev of all elements (MeanVar, so stddev is 1 below 3 elements); when
  // stddev > 0 every element := (x - mean) / stddev.
  void Standardize(double& mean, double& stddev);
  // Median := Percentile(50), QuantDiff := |Median - Percentile(RefQuant)|; when QuantDiff
  // > 0 every element := (x - Median) / QuantDiff.
  void QNormalize(double RefQuant, double& Median, double& QuantDiff);
  // Subtracts the mean of all elements from each and returns it.
  double MeanCenter();

  // ---- Histogram, correlation, integration ----

  // Counts elements FirstElem..LastElem (taken as given; positions outside the vector are
  // not counted) into Histo, which gets round(|LastBin - FirstBin| / BinWidth) + 1 bins
  // (resized when needed, then cleared; both fire Histo's OnChange). Bin k holds
  // [FirstBin + (k - 1) BinWidth, FirstBin + k BinWidth); values below FirstBin count in
  // Underflow, values beyond the last bin (NaN included) in Overflow; MaxCnt is the largest
  // bin count. False, with nothing changed, for a BinWidth of 0 or less, bounds that are not
  // finite, or more than 500 bins.
  bool Histogram(int32_t FirstElem, int32_t LastElem, double FirstBin, double LastBin, double BinWidth,
                 TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const;

  // Sum of Self[i] * OtherVec[i - ElemShift] over the positions where both exist; 0 when
  // they overlap in fewer than two positions.
  double Correlate(const TVector* OtherVec, int32_t ElemShift) const;

  // Integral of the elements taken as samples at abscissae 1..NrOfElem between the bounds
  // (clamped into 1..NrOfElem, exchanged when reversed) by the rule Method: the mean
  // value times the width, the trapezoidal rule, or Simpson-type rules by the number of
  // whole intervals inside (Simpson, three-eighths, Boole, extended Simpson with end
  // corrections), with trapezoids for the partial intervals at both ends. An unknown
  // Method gives 0.
  double Integrate(double BoundLow, double BoundHigh, TIntegMethod Method) const;

  // ---- Streams ----
  // Layout: the low index, the high index, then the elements, each as a 10-byte 80-bit
  // extended value, little-endian.

  // Writes the valid range. A null OutStream gets a new memory stream, which the caller
  // frees. The platform's EWriteError passes.
  void SaveToStream(plat::TMemoryStream*& OutStream, int32_t LowElem, int32_t HighElem) const;
  // Raises EQELVectorError "stream not assigned" for a null OutStream.
  void SaveToStream(plat::TFileStream*& OutStream, int32_t LowElem, int32_t HighElem) const;
  // Reads what SaveToStream wrote into the same positions. False for a null stream or
  // unreadable indexes (nothing changes, no event). With AdjustVectorSize the vector is
  // resized to the high index first; growth is refused (false, nothing changes) unless the
  // stream holds the elements it announces and at most 2^20 added elements are left
  // without a value (ahead of the low index, or for an empty range). False,
  // nothing read, when the vector is then shorter than the high index; false when an
  // element cannot be read (those before it stay). Fires once in each of these cases.
  bool LoadFromStream(plat::TMemoryStream* InStream, bool AdjustVectorSize);
  bool LoadFromStream(plat::TFileStream* InStream, bool AdjustVectorSize);

  // ---- Files ----

  // Writes an ASC data file of one column: the comment (line breaks turned into blanks; an
  // empty comment becomes "Exported by QEL TVector component: " and FName), the counts, the
  // flags "FALSE FALSE FALSE FALSE", then each element as Qel_stringl::strff(x, 12,
  // Precision); lines end with CR LF. 0, or -1 when the file cannot be created; later
  // input/output errors raise the platform's EInOutError.
  int32_t ExportAsASC(const std::string& FName, int32_t Precision, const std::string& Comment) const;
  // Reads a one-column ASC file: 0; -8 no such file; -7 more than one column; -1 to -4 the
  // header reader's status; -6 a value that is missing or is not a number ("NAN" and "###"
  // read as 0); -5 an unreadable row attribute. After a failure in row k the vector has k
  // elements (rows before it read). Comment gets line 1. A file that exists but cannot be
  // read raises the platform's EInOutError. Each value is the double nearest to its text.
  // The last value may end the file without a line end: the format has no end mark, so a
  // file cut inside its last value reads that value from the digits left ("1.2" of "1.25").
  int32_t ImportASC(const std::string& FName, std::string& Comment);

  // Writes the vector text file: "first last", then one value a line. Precision 0..20
  // gives that many decimals, -1 and -2 scientific forms of 13 and 26 characters; above 20
  // counts as 20, below -2 as 2. The bounds are exchanged when reversed, then made valid.
  // False when the file cannot be created or written.
  bool StoreOnFile(int32_t FirstElem, int32_t LastElem, int32_t Precision, const std::string& FileName) const;
  // Reads a vector text file into the positions it names. False, with no event, when the
  // file or its index line cannot be read, or (with AdjustVectorSize) when the last index
  // lies beyond the current size and the file is too short for the values it announces or
  // more than 2^20 added elements would get no value. With AdjustVectorSize the vector is
  // resized to the last index. False when the vector is shorter than the last index
  // (nothing read) or a value cannot be read (its position is skipped), a missing value
  // among them. The last value may end the file without a line end: the format has no end
  // mark, so a file cut inside its last value reads that value from the digits left ("1.2"
  // of "1.25"). Fires once when the index line was read.
  bool LoadFromFile(const std::string& FileName, bool AdjustVectorSize);
  // AutoDetect true reads a file of values without index line: the vector is sized (with
  // AdjustVectorSize) to the number of non-empty lines holding a digit, then filled from
  // position 1 with the numbers read in order. False when the file cannot be read or a
  // value cannot be (its position is skipped). AutoDetect false is the form above.
  bool LoadFromFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect);

 private:
  QEL_HIDDEN bool LoadFromAnyStream(plat::TStream* InStream, bool AdjustVectorSize);
};

}  // namespace Qel_vector

QEL_API_END
