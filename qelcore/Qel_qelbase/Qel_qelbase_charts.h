// Chart value classes of Qel_qelbase: a crosshair, the format of date and time labels,
// and a free text label with its XML element "custtextlbl". They hold settings only and
// draw nothing; each fires OnChange (Sender = the object) after a change made through a
// setter, and Assign copies one object of the class into another without firing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "platform/plat_graphics.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_qelbase {

// A crosshair: position, colour, form, line style and width, and layer (1 or 2 once set).
// A new crosshair has every field zero: position 0, black, chOff, solid, width 0, layer 0.
class TCrossHair : public plat::TPersistent {
 public:
  std::string ClassName() const override { return "TCrossHair"; }

  double PosX() const { return FPosX; }
  double PosY() const { return FPosY; }
  plat::TColor Color() const { return FColor; }
  TCrossHMode Mode() const { return FMode; }
  plat::TPenStyle LineType() const { return FLineType; }
  int32_t LineWid() const { return FLineWid; }
  int32_t Layer() const { return FLayer; }
  void SetPosX(double Value) { SetCrossHPosX(Value); }
  void SetPosY(double Value) { SetCrossHPosY(Value); }
  void SetColor(plat::TColor Value) { SetCrossHColor(Value); }
  void SetMode(TCrossHMode Value) { SetCrossHMode(Value); }
  void SetLineType(plat::TPenStyle Value) { SetCrossHLineType(Value); }
  void SetLineWid(int32_t Value) { SetCrossHLineWid(Value); }
  void SetLayer(int32_t Value) { SetCrossHLayer(Value); }

  // Each stores its value and fires OnChange, also when the value is unchanged.
  void SetCrossHPosX(double Value);
  void SetCrossHPosY(double Value);
  void SetCrossHColor(plat::TColor Value);
  void SetCrossHMode(TCrossHMode Value);
  void SetCrossHLineType(plat::TPenStyle Value);
  void SetCrossHLineWid(int32_t Value);
  // Values of 0 or less become 1, values of 3 or more become 2.
  void SetCrossHLayer(int32_t Value);

  // Stores both coordinates and fires once when either differs; otherwise does nothing.
  void SetPos(double xpos, double ypos);

  // Fires OnChange when it is assigned.
  void Changed();
  // Copies every field of another crosshair, OnChange included, without firing; other
  // sources as the platform (EConvertError).
  void Assign(plat::TPersistent* Source) override;

  plat::TNotifyEvent OnChange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  double FPosX = 0;
  double FPosY = 0;
  plat::TColor FColor = 0;
  TCrossHMode FMode = chOff;
  plat::TPenStyle FLineType = plat::psSolid;
  int32_t FLineWid = 0;
  int32_t FLayer = 0;
};

// The form of date and time labels on a chart axis.
class TDTLabel : public plat::TPersistent {
 public:
  TDTLabel() = default;
  std::string ClassName() const override { return "TDTLabel"; }

  TTimeFormat TimeFormat() const { return FTimeFormat; }
  char DateSeparator() const { return FDateSeparator; }
  char TimeSeparator() const { return FTimeSeparator; }
  TYearLength YearLength() const { return FYearLength; }
  bool MonthName() const { return FMonthName; }
  TDateOrder DateOrder() const { return FDateOrder; }
  TDateForTime DateForTime() const { return FDateForTime; }

  // Store and fire always.
  void SetTimeFormat(TTimeFormat Value);
  void SetDAteOrder(TDateOrder Value);
  void SetDateOrder(TDateOrder Value) { SetDAteOrder(Value); }
  // Store and fire only when the value differs.
  void SetDateSeparator(char Value);
  void SetTimeSeparator(char Value);
  void SetYearLength(TYearLength Value);
  void SetMonthName(bool Value);
  void SetDateForTime(TDateForTime Value);

  void Changed();
  void Assign(plat::TPersistent* Source) override;

  plat::TNotifyEvent OnChange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  TTimeFormat FTimeFormat = tfHHMMSS;
  char FDateSeparator = '.';
  char FTimeSeparator = ':';
  TYearLength FYearLength = ylYYYY;
  bool FMonthName = false;
  TDateOrder FDateOrder = doYYMMDD;
  TDateForTime FDateForTime = dtOnePerChart;
};

// A free text label placed at data or screen coordinates, with its XML element.
class TCustomTextLabel : public plat::TPersistent {
 public:
  TCustomTextLabel();
  ~TCustomTextLabel() override;
  TCustomTextLabel(const TCustomTextLabel&) = delete;
  TCustomTextLabel& operator=(const TCustomTextLabel&) = delete;
  std::string ClassName() const override { return "TCustomTextLabel"; }

  double PosX() const { return FPosX; }
  double PosY() const { return FPosY; }
  int32_t Layer() const { return FLayer; }
  int32_t XShadow() const { return FXShadow; }
  int32_t YShadow() const { return FYShadow; }
  plat::TColor ColorShadow() const { return FColorShadow; }
  plat::TAlignment Alignment() const { return FAlignment; }
  TVerticalAlignment VertAlign() const { return FVertAlign; }
  TTxtLblAttachMode AttachDat() const { return FAttachDat; }
  plat::TColor ColorBkg() const { return FColorBkg; }
  plat::TColor ColorBrd() const { return FColorBrd; }
  bool TransPar() const { return FTransPar; }
  // The label's own font (owned by the label).
  plat::TFont* Font() const { return FFont.get(); }
  const std::string& Caption() const { return FCaption; }
  TTxtLblMode Mode() const { return FMode; }
  bool Visible() const { return FVisible; }

  // Every setter stores its value and fires OnChange, also when the value is unchanged,
  // except as noted.
  void SetTxtLblPosX(double Value);
  void SetTxtLblPosY(double Value);
  // Values outside 1..16 are ignored (nothing stored, nothing fired).
  void SetTxtLblLayer(int32_t Value);
  void SetTxtLblShadowDx(int32_t Value);
  void SetTxtLblShadowDy(int32_t Value);
  void SetTxtLblColorShadow(plat::TColor Value);
  void SetTxtLblAlignment(plat::TAlignment Value);
  void SetTxtLblVertAlignment(TVerticalAlignment Value);
  void SetTxtLblScreenPos(TTxtLblAttachMode Value);
  void SetTxtLblColorBkg(plat::TColor Value);
  void SetTxtLblColorBrd(plat::TColor Value);
  void SetTxtLblTranspar(bool Value);
  // Copies the settings of Value into the label's own font.
  void SetTxtLblFont(plat::TFont* Value);
  // Every character below 32 other than LF becomes a blank.
  void SetTxtLblCaption(const std::string& Value);
  void SetTxtLblMode(TTxtLblMode Value);
  void SetTxtLblVisible(bool Value);

  void Changed();
  // Copies every field (the font's settings into the label's own font, OnChange included)
  // without firing OnChange; other sources as the platform (EConvertError).
  void Assign(plat::TPersistent* Source) override;

  // Writes the element "custtextlbl" (version "1.0") with the caller's data identifier,
  // each line indented by Indent blanks (none for 0 or less, at most 255), after an
  // optional "<?xml ...?>" line, an empty line and the comment line. The identifier, the
  // caption and the font's name are written with "&", "<", ">" and '"' escaped as
  // entities; an alignment or mode stored outside its type is written as its number.
  // Output errors raise the platform's EInOutError.
  void WriteToOpenXMLFile(plat::TextFile& f, bool CreateHeader, const std::string& DataID, int32_t Indent) const;
  // Finds the element line (with the identifier DataID, compared without case, unless it
  // is empty) and reads the element's tags up to its end tag, setting the fields without
  // the setters' checks and without firing, except that a layer outside 1..16 and a font
  // size below 1 are ignored. Unknown tags are skipped; a malformed number reads as 0, an
  // unknown member name leaves its field. False when no element line is found (the label
  // is unchanged) or the file ends before the end tag; once the element line is found,
  // OnChange fires once at the end. Input errors raise the platform's EInOutError.
  bool ReadFromOpenXMLFile(plat::TextFile& f, const std::string& DataID);

  plat::TNotifyEvent OnChange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  double FPosX = 100.0;
  double FPosY = 10.0;
  int32_t FLayer = 1;
  int32_t FXShadow = 0;
  int32_t FYShadow = 0;
  plat::TColor FColorShadow = 0x808080;
  plat::TAlignment FAlignment = plat::taCenter;
  TVerticalAlignment FVertAlign = vaBottom;
  TTxtLblAttachMode FAttachDat = tlamNone;
  plat::TColor FColorBkg = 0xC0C0C0;
  plat::TColor FColorBrd = 0x000000;
  bool FTransPar = false;
  std::unique_ptr<plat::TFont> FFont;
  std::string FCaption;
  TTxtLblMode FMode = tlsimple;
  bool FVisible = true;
};

}  // namespace Qel_qelbase

QEL_API_END
