// TIntVector: the vector component of 32-bit Integers. Included by qelnumerics/Qel_vector.h;
// the members it shares with TVector are declared in TVectorOf.h. Integer results wrap at
// 32 bits (Sum, DotProduct, Add, SMult ...); squares that feed Double results (Leng,
// MeanVar, EuclideanDistance, PearsonCorrCoeff) are formed in 64 bits.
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

class TIntVector : public TVectorOf<int32_t> {
 public:
  explicit TIntVector(plat::TComponent* AOwner = nullptr) : TVectorOf<int32_t>(AOwner) {}

  plat::String ClassName() const override { return "TIntVector"; }

  // Writer of NrOfElem.
  void SetIntVecSize(int32_t NE) { SetNrOfElem(NE); }

  // Position of the first element of the range equal to value; 0 when none is.
  int32_t FindExact(int32_t LowElem, int32_t HighElem, int32_t value) const;

  // Counts elements FirstElem..LastElem (taken as given; positions outside the vector are
  // not counted) into Histo, which gets |LastBin - FirstBin| div BinWidth + 1 bins (a
  // BinWidth of 0 or less counts as 1; Histo resized when needed, then cleared). Bin k
  // holds FirstBin + (k - 1) BinWidth up to below FirstBin + k BinWidth; values below
  // FirstBin count in Underflow, values beyond the last bin in Overflow; MaxCnt is the
  // largest bin count. True. More than 500 bins raise EQELVectorError with the message
  // 'Component "<Name>.Histogram": invalid number of bins'. Histo may be this vector.
  bool Histogram(int32_t FirstElem, int32_t LastElem, int32_t FirstBin, int32_t LastBin, int32_t BinWidth,
                 TIntVector* Histo, int32_t& Underflow, int32_t& Overflow, int32_t& MaxCnt) const;

  // Sum of Self[i] * OtherVec[i + ElemShift] for i = 1..NrOfElem, positions outside
  // OtherVec reading 0 (wraps at 32 bits). Note the direction: TVector::Correlate shifts
  // the other way.
  int32_t Correlate(const TIntVector* OtherVec, int32_t ElemShift) const;

  // ---- Streams ----
  // Layout: the low index, the high index, then the elements, each a 4-byte little-endian
  // Integer. Otherwise as TVector's forms.

  void SaveToStream(plat::TMemoryStream*& OutStream, int32_t LowElem, int32_t HighElem) const;
  void SaveToStream(plat::TFileStream*& OutStream, int32_t LowElem, int32_t HighElem) const;
  bool LoadFromStream(plat::TMemoryStream* InStream, bool AdjustVectorSize);
  bool LoadFromStream(plat::TFileStream* InStream, bool AdjustVectorSize);

  // ---- Files ----

  // As TVector's form; elements in decimal without padding, the default comment
  // "Exported by QEL TIntVector component: " and FName.
  int32_t ExportAsASC(const std::string& FName, const std::string& Comment) const;
  // As TVector's form; values rounded to the nearest Integer (halves to even); a value
  // outside the Integer range gives -6.
  int32_t ImportASC(const std::string& FName, std::string& Comment);

  // Writes the vector text file: "first last", then one decimal Integer a line. The bounds
  // are exchanged when reversed; a FirstElem below 1 becomes 1 and a LastElem above
  // NrOfElem becomes NrOfElem, with no further clamping ((0, 0) writes "1 0" and no
  // values). False when the file cannot be created or written.
  bool StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const;
  // As TVector's form; values read as real numbers and rounded (halves to even); a value
  // outside the Integer range counts as unreadable.
  bool LoadFromFile(const std::string& FileName, bool AdjustVectorSize);

 private:
  QEL_HIDDEN bool LoadFromAnyStream(plat::TStream* InStream, bool AdjustVectorSize);
};

}  // namespace Qel_vector

QEL_API_END
