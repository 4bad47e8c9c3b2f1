// Binary-file headers and XML tags of TMatrix, TIntMatrix and TMat3D; the formats themselves are in
// matfiles.h/.cpp.
#include "qelnumerics/Qel_matrix.h"

namespace Qel_matrix {

// ---- TMatrix ------------------------------------------------------------------------------------

bool TMatrix::ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, std::string& DataID,
                               int32_t& Format) const {
  // ReadMatFileHeader writes the header's counts through these pointers, columns first and then
  // rows.
  int32_t* const counts[] = {&NrColumns, &NrRows};
  return ReadMatFileHeader(FName, 2, MatFileFormatDouble, counts, DataID, Format);
}

int32_t TMatrix::ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont) {
  // The handler receives the current sizes, padded to four with zeros, along with two callbacks.
  // The first resizes the matrix from the first two counts. The second stores each cell's content
  // at column ix[0] and row ix[1].
  return HandleMatXmlTag(
      MatXml2D, xmlTag, attr, cont, FirstCell, FXmlCounts, {FNCol, FNRow, 0, 0}, true, this,
      [this](const std::array<int32_t, 4>& n) { Resize(n[0], n[1]); },
      [this](const std::array<int32_t, 4>& ix, const std::string& Content) {
        // Each cell's content is parsed as a double before it is stored.
        SetVal(ix[0], ix[1], ScanMatXmlDouble(Content));
      });
}

// ---- TIntMatrix ---------------------------------------------------------------------------------

bool TIntMatrix::ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, std::string& DataID,
                                  int32_t& Format) const {
  int32_t* const counts[] = {&NrColumns, &NrRows};
  // This call differs from TMatrix only in asking for the integer format.
  return ReadMatFileHeader(FName, 2, MatFileFormatInteger, counts, DataID, Format);
}

int32_t TIntMatrix::ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont) {
  // Where TMatrix passes true after FXmlCounts, this call passes IsDense(), so the flag follows
  // the matrix's current storage.
  return HandleMatXmlTag(
      MatXml2D, xmlTag, attr, cont, FFirstCell, FXmlCounts, {FNCol, FNRow, 0, 0}, IsDense(), this,
      [this](const std::array<int32_t, 4>& n) { Resize(n[0], n[1]); },
      [this](const std::array<int32_t, 4>& ix, const std::string& Content) {
        // Cell content is parsed as an integer here instead of a double.
        SetVal(ix[0], ix[1], ScanMatXmlInteger(Content));
      });
}

// ---- TMat3D -------------------------------------------------------------------------------------

bool TMat3D::ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, int32_t& NrLayers,
                              int32_t& NrTimeSlots, std::string& DataID, int32_t& Format) const {
  // Four counts are read for the three-dimensional matrix, so NrTimeSlots is filled along with
  // columns, rows and layers.
  int32_t* const counts[] = {&NrColumns, &NrRows, &NrLayers, &NrTimeSlots};
  return ReadMatFileHeader(FName, 3, MatFileFormatDouble, counts, DataID, Format);
}

int32_t TMat3D::ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont) {
  // The fourth size is passed as 0, and Resize takes only n[0], n[1] and n[2].
  return HandleMatXmlTag(
      MatXml3D, xmlTag, attr, cont, FirstCell, FXmlCounts, {FNumX, FNumY, FNumZ, 0}, true, this,
      [this](const std::array<int32_t, 4>& n) { Resize(n[0], n[1], n[2]); },
      [this](const std::array<int32_t, 4>& ix, const std::string& Content) {
        SetVal(ix[0], ix[1], ix[2], ScanMatXmlDouble(Content));
      });
}

}  // namespace Qel_matrix
