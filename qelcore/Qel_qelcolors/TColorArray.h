// TColorArray: a palette of Size colours filled by interpolation between anchor colours,
// with a backup copy, transforms, nearest-colour search and a small text file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "platform/plat_types.h"
#include "qelcore/Qel_qelcolors/Qel_qelcolors_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_qelcolors {

// Ready-made anchor sets for FillByInterpolation.
inline constexpr std::array<plat::TColor, 11> ColorArray_Geo1 = {
    0xDED2BD, 0x639F63, 0x89BA88, 0xA7CFAD, 0xC5E5D2, 0xCBF1F5, 0x96CEEA, 0x6CAED8, 0x3586BD, 0x426594, 0xF0FAFC};
inline constexpr std::array<plat::TColor, 11> ColorArray_Geo2 = {
    0xDFAE7F, 0xDEB68C, 0xE3BE9B, 0xE2C9AD, 0xDCCCBB, 0x90BBAC, 0x99C9C6, 0xA4D7DA, 0xA1C8DA, 0x9AB6C5, 0x96ACC8};
inline constexpr std::array<plat::TColor, 11> ColorArray_Geo3 = {
    0xFF8A2B, 0xFF9C43, 0xFFAF61, 0xFFCA89, 0xF9D1A8, 0x4AA885, 0x5DCAC2, 0x74EDF4, 0x6DC7F4, 0x5F9CC0, 0x5685C7};
inline constexpr std::array<plat::TColor, 11> ColorArray_Rainbow = {
    0x400020, 0x800060, 0xEF1200, 0xF56E00, 0xFFF400, 0x00FF18, 0x00F6FF, 0x00C1FF, 0x0013FF, 0x00008D, 0x000040};
inline constexpr std::array<plat::TColor, 7> ColorArray_Circle = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                                                  0xFF0000, 0xFF00FF, 0x0000FF};
inline constexpr std::array<plat::TColor, 7> ColorArray_MorgenStemning = {0x000000, 0x4E2F0E, 0x742880, 0x711BC2,
                                                                          0x4C61EF, 0x2AFBFF, 0xFFFFFF};
inline constexpr std::array<plat::TColor, 16> ColorArray_Contrast = {
    0x000000, 0xFF0000, 0x008000, 0x0000FF, 0x0080FF, 0x808080, 0x404080, 0xFF00FF,
    0x800000, 0x00FF00, 0xC5CD18, 0x808000, 0xFF0080, 0x41E1EE, 0x800080, 0x8000FF};

// Elements are numbered 1..Size. Reads outside the range are clamped to the nearest
// element, writes outside are ignored. The backup changes only through Backup and Assign.
//
// Palette text file: a line "first last", then one line per element with the colour's 8
// upper-case hexadecimal digits; a reader also takes leading blanks and a "$". The last
// line may end the file without a line end. The format has no end mark, so a file cut
// inside its last colour reads that colour from the digits left ("00FF" of "00FF0080").
class TColorArray : public plat::TComponent {
 public:
  // 1000 colours interpolated from ColorArray_Rainbow, backed up. Raises
  // EQELColArrayError with the component message "not enough memory on heap".
  explicit TColorArray(plat::TComponent* AOwner = nullptr);
  ~TColorArray() override = default;

  plat::String ClassName() const override { return "TColorArray"; }

  // From another TColorArray: Size, colours and backup, without firing OnChange and
  // without its handler. Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  // Same Size and the same colours (backups are not compared); false for nullptr.
  bool IsEqual(const TColorArray* OtherColorArray) const;

  int32_t Size() const { return FNColors; }
  // Resize when Value is above 0 and differs from Size.
  void SetSize(int32_t Value);

  // Element ix, clamped to 1..Size; 0 while the palette is empty.
  plat::TColor ColorElem(int32_t ix) const { return GetColorElem(ix); }
  void SetColorElem(int32_t ix, plat::TColor Value);
  plat::TColor GetColorElem(int32_t ix) const;

  void MirrorColors();
  void InvertColors();
  void ReverseRGB();
  void Backup();
  void Restore();
  // Fires OnChange when assigned.
  void Changed();

  // New elements are 0, existing ones kept; true unless n is below 1. Raises
  // EQELColArrayError with the component message "not enough memory".
  bool Resize(int32_t n);
  void Fill(plat::TColor Color);
  // Interpolates the palette between the anchors; DiscreteLevels > 0 makes runs of equal
  // colours. Without anchors the palette is left as it is.
  void FillByInterpolation(int32_t DiscreteLevels, std::span<const plat::TColor> Colors);
  // Logarithmic stretch of the low end; Gamma clamped to 0..1 (0 changes nothing).
  void LogTransform(double Gamma);
  // The first element nearest to cl, with its RGBColorDistance; 1 and distance 1 when no
  // element is nearer than 1.
  int32_t ColorToIndex(plat::TColor cl, double& distance) const;
  // Source elements SourceElemLo..SourceElemHi (clamped to the source, exchanged when
  // reversed) to DestElem on; positions outside this palette are skipped.
  void CopyFrom(const TColorArray* ColArraySource, int32_t SourceElemLo, int32_t SourceElemHi, int32_t DestElem);

  // Reads a palette from the current line of an open text file; with AdjustSize the
  // palette first takes the file's last element number as Size. False when the header is
  // bad, the palette is too small for it, a colour line is missing or is no hexadecimal
  // colour (blanks or a "$" in the first column, at most 8 significant digits, blanks
  // after), or reading fails; the palette is then unchanged.
  bool ReadFromOpenTextFile(plat::TextFile& f, bool AdjustSize);
  bool LoadFromFile(const std::string& FileName, bool AdjustSize);
  // Writes elements FirstElem..LastElem (exchanged when reversed, limited to 1..Size).
  // False when writing fails.
  bool WriteToOpenTextFile(plat::TextFile& f, int32_t FirstElem, int32_t LastElem) const;
  bool StoreOnFile(int32_t FirstElem, int32_t LastElem, const std::string& FileName) const;

  plat::TNotifyEvent OnChange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  int32_t FNColors = 0;
  std::vector<plat::TColor> FColArray;
  std::vector<plat::TColor> FColArrayBak;
};

}  // namespace Qel_qelcolors

QEL_API_END
