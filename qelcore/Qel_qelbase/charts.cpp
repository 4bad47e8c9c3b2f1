/*
 * Keeps three chart settings objects: a crosshair, a date/time label format and a text label with
 * its own font, caption and XML file form. Each property setter stores the value and reports
 * through OnChange, though some setters drop an unchanged value and the layer setters clamp it or
 * drop it when out of range. Assign copies every field, including the OnChange handler, without
 * reporting; AssignTo hands a same-class destination to its Assign. A text label writes itself as
 * a custtextlbl element. It reads itself back by first finding the element line with the matching
 * id and then reading child tags until the end tag.
 */
#include "qelcore/Qel_qelbase/Qel_qelbase_charts.h"

#include <algorithm>
#include <span>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/internal/numtext.h"
#include "qelcore/internal/textscan.h"
#include "qelcore/internal/xmltext.h"

using namespace plat;

namespace Qel_qelbase {

namespace {

// 0-based index of Name in one of the member-name tables (exact comparison), -1 if absent.
template <size_t N>
int32_t MemberIndex(const std::array<std::string_view, N>& names, const std::string& name) {
  // A linear search over the table, so the first equal entry wins; the comparison is case
  // sensitive, so the stored names must match the written ones exactly.
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int32_t>(i);
  return -1;
}

// Only the low 24 bits of the colour are kept, as six hex digits, so any bits above them are not
// written.
std::string HexColor(TColor c) { return qelcore_internal::Hex(c & 0xFFFFFF, 6); }

// A flag as the files write it: "1" or "0".
std::string BoolDigit(bool Value) { return Value ? "1" : "0"; }

// The member name of Value, or its number when a caller stored a value outside the type
// (the reader then finds no member and keeps its field).
template <size_t N>
std::string MemberName(const std::array<std::string_view, N>& names, int Value) {
  // Negative values and values at or past the table's size come out as plain decimal text, for
  // example 7 for a three-name table.
  if (Value < 0 || static_cast<size_t>(Value) >= N) return std::to_string(Value);
  return std::string(names[static_cast<size_t>(Value)]);
}

}  // namespace

// ---- TCrossHair ----

void TCrossHair::Changed() {
  // Each setter ends here. Nothing happens when no handler is set.
  if (OnChange) OnChange(this);
}

// Unlike SetPos, these setters report a change even when the value is unchanged.
void TCrossHair::SetCrossHPosX(double Value) {
  FPosX = Value;
  Changed();
}
void TCrossHair::SetCrossHPosY(double Value) {
  FPosY = Value;
  Changed();
}
void TCrossHair::SetCrossHColor(TColor Value) {
  FColor = Value;
  Changed();
}
void TCrossHair::SetCrossHMode(TCrossHMode Value) {
  FMode = Value;
  Changed();
}
void TCrossHair::SetCrossHLineType(TPenStyle Value) {
  FLineType = Value;
  Changed();
}
void TCrossHair::SetCrossHLineWid(int32_t Value) {
  FLineWid = Value;
  Changed();
}

void TCrossHair::SetCrossHLayer(int32_t Value) {
  // The layer is forced into 1..2: for example, 0 or -5 becomes 1, and 3 or 9 becomes 2. The
  // clamped value is always reported.
  if (Value <= 0) Value = 1;
  if (Value >= 3) Value = 2;
  FLayer = Value;
  Changed();
}

void TCrossHair::SetPos(double xpos, double ypos) {
  // Both coordinates must match exactly (double equality) for the call to be skipped without a
  // notification.
  if (xpos == FPosX && ypos == FPosY) return;
  FPosX = xpos;
  FPosY = ypos;
  Changed();
}

// The handler is copied along with the fields, so the copy reports to the source's listener. No
// change is reported here.
void TCrossHair::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCrossHair*>(Source)) {
    FPosX = src->FPosX;
    FPosY = src->FPosY;
    FColor = src->FColor;
    FMode = src->FMode;
    FLineType = src->FLineType;
    FLineWid = src->FLineWid;
    FLayer = src->FLayer;
    OnChange = src->OnChange;
    return;
  }
  // A source of any other class is handed to the base class's assignment.
  TPersistent::Assign(Source);
}

void TCrossHair::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TCrossHair*>(Dest)) {
    // Copying goes through the destination's Assign, so both directions share one field list.
    dst->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---- TDTLabel ----

void TDTLabel::Changed() {
  if (OnChange) OnChange(this);
}

// Time format and date order always report, while the separator, year length, month name and
// date-for-time setters return early on an unchanged value.
void TDTLabel::SetTimeFormat(TTimeFormat Value) {
  FTimeFormat = Value;
  Changed();
}
void TDTLabel::SetDAteOrder(TDateOrder Value) {
  FDateOrder = Value;
  Changed();
}

void TDTLabel::SetDateSeparator(char Value) {
  if (Value == FDateSeparator) return;
  FDateSeparator = Value;
  Changed();
}

void TDTLabel::SetTimeSeparator(char Value) {
  if (Value == FTimeSeparator) return;
  FTimeSeparator = Value;
  Changed();
}

void TDTLabel::SetYearLength(TYearLength Value) {
  if (Value == FYearLength) return;
  FYearLength = Value;
  Changed();
}

void TDTLabel::SetMonthName(bool Value) {
  if (Value == FMonthName) return;
  FMonthName = Value;
  Changed();
}

void TDTLabel::SetDateForTime(TDateForTime Value) {
  if (Value == FDateForTime) return;
  FDateForTime = Value;
  Changed();
}

void TDTLabel::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TDTLabel*>(Source)) {
    FTimeFormat = src->FTimeFormat;
    FDateSeparator = src->FDateSeparator;
    FTimeSeparator = src->FTimeSeparator;
    FYearLength = src->FYearLength;
    FMonthName = src->FMonthName;
    FDateOrder = src->FDateOrder;
    FDateForTime = src->FDateForTime;
    OnChange = src->OnChange;
    return;
  }
  TPersistent::Assign(Source);
}

void TDTLabel::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TDTLabel*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---- TCustomTextLabel ----

TCustomTextLabel::TCustomTextLabel() : FFont(std::make_unique<TFont>()) {}

// The font is owned through the unique_ptr and is freed with the label.
TCustomTextLabel::~TCustomTextLabel() = default;

void TCustomTextLabel::Changed() {
  if (OnChange) OnChange(this);
}

void TCustomTextLabel::SetTxtLblPosX(double Value) {
  FPosX = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblPosY(double Value) {
  FPosY = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblLayer(int32_t Value) {
  // A layer outside 1..16 is ignored entirely: the field keeps its value and no change is
  // reported. ReadFromOpenXMLFile applies the same range.
  if (Value < 1 || Value > 16) return;
  FLayer = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDx(int32_t Value) {
  FXShadow = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblShadowDy(int32_t Value) {
  FYShadow = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblColorShadow(TColor Value) {
  FColorShadow = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblVertAlignment(TVerticalAlignment Value) {
  FVertAlign = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblScreenPos(TTxtLblAttachMode Value) {
  FAttachDat = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblColorBkg(TColor Value) {
  FColorBkg = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblColorBrd(TColor Value) {
  FColorBrd = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblTranspar(bool Value) {
  FTransPar = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblFont(TFont* Value) {
  // The label's font copies the attributes of Value and never takes ownership of the passed font.
  FFont->Assign(Value);
  Changed();
}

void TCustomTextLabel::SetTxtLblCaption(const std::string& Value) {
  FCaption = Value;
  // Each control character except line feed becomes a blank. For example, "a\tb\r\nc" becomes "a b
  // \nc", because the CR turns into a space and the LF is kept.
  for (char& c : FCaption)
    if (static_cast<unsigned char>(c) < 32 && c != '\n') c = ' ';
  Changed();
}

void TCustomTextLabel::SetTxtLblMode(TTxtLblMode Value) {
  FMode = Value;
  Changed();
}
void TCustomTextLabel::SetTxtLblVisible(bool Value) {
  FVisible = Value;
  Changed();
}

void TCustomTextLabel::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCustomTextLabel*>(Source)) {
    // Assigning a label to itself returns at once, so no field is copied onto itself.
    if (src == this) return;
    FPosX = src->FPosX;
    FPosY = src->FPosY;
    FLayer = src->FLayer;
    FXShadow = src->FXShadow;
    FYShadow = src->FYShadow;
    FColorShadow = src->FColorShadow;
    FAlignment = src->FAlignment;
    FVertAlign = src->FVertAlign;
    FAttachDat = src->FAttachDat;
    FColorBkg = src->FColorBkg;
    FColorBrd = src->FColorBrd;
    FTransPar = src->FTransPar;
    FFont->Assign(src->FFont.get());
    FCaption = src->FCaption;
    FMode = src->FMode;
    // As in the other classes, the listener is shared with the source, and Assign does not call
    // Changed.
    OnChange = src->OnChange;
    FVisible = src->FVisible;
    return;
  }
  TPersistent::Assign(Source);
}

void TCustomTextLabel::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TCustomTextLabel*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TCustomTextLabel::WriteToOpenXMLFile(TextFile& f, bool CreateHeader, const std::string& DataID,
                                          int32_t Indent) const {
  using qelcore_internal::EscapeXML;
  // At most 255 blanks; an indentation of 0 (or less) means none.
  const std::string I(static_cast<size_t>(std::clamp(Indent, 0, 255)), ' ');
  // The declaration is written only on request, so several elements can go into one file under a
  // single header. The blank line below is written either way.
  if (CreateHeader) WriteLn(f, I + "<?xml version=\"1.0\"?>");
  WriteLn(f, "");
  WriteLn(f, I + "<!-- TCustomTextLabel / QEL Library Set -->");
  // The id is the only attribute written quoted and escaped. IsElementLine later looks for it
  // between id=" and the next quote.
  WriteLn(f, I + "<custtextlbl sig=\"QELLibSet\" vers=\"1.0\" id=\"" + EscapeXML(DataID) + "\">");
  // The numeric attributes are written unquoted, and colours get a "$" prefix before their six hex
  // digits.
  WriteLn(f, I + "  <posxy x=" + Str(FPosX, 12, -2) + " y=" + Str(FPosY, 12, -2) + " />");
  WriteLn(f, I + "  <caption>" + EscapeXML(FCaption) + "</caption>");
  // Each colour passes through HexColor, so only its low 24 bits are written.
  WriteLn(f, I + "  <colors brd=$" + HexColor(FColorBrd) + " bg=$" + HexColor(FColorBkg) + " shdw=$" +
                 HexColor(FColorShadow) + " />");
  WriteLn(f, I + "  <shadowofs dx=" + IntToStr(FXShadow) + " dy=" + IntToStr(FYShadow) + " />");
  WriteLn(f, I + "  <layer val=" + IntToStr(FLayer) + " />");
  WriteLn(f, I + "  <transparent val=" + BoolDigit(FTransPar) + " />");
  WriteLn(f, I + "  <visible val=" + BoolDigit(FVisible) + " />");
  WriteLn(f, I + "  <alignment horiz=" + MemberName(xmlAlignment, FAlignment) +
                 " vert=" + MemberName(xmlVerticalAlignment, FVertAlign) + " />");
  WriteLn(f, I + "  <attachmode val=" + MemberName(xmlTxtLblAttachMode, FAttachDat) + " />");
  // Styles are listed in a fixed order, bold, italic, underline, strike-out, separated by single
  // blanks, and only when set. The reader splits on those blanks.
  std::string styles;
  for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
    if (!FFont->Style().Contains(s)) continue;
    if (!styles.empty()) styles += ' ';
    styles += xmlFontStyle[s];
  }
  // An empty style list is written as style="" and reads back as no styles.
  WriteLn(f, I + "  <font name=\"" + EscapeXML(FFont->Name()) + "\" size=" + IntToStr(FFont->Size()) + " color=$" +
                 HexColor(FFont->Color()) + " style=\"" + styles + "\" />");
  WriteLn(f, I + "  <style val=" + MemberName(xmlTxtLblMode, FMode) + " />");
  WriteLn(f, I + "</custtextlbl>");
}

namespace {

// The label's own tag reader: like the library's, but comments are not skipped, the
// contents of an opening tag run to the next ">" and stop before the first "</", and an
// end tag has none. False at the end of the file before any "<" or inside the tag.
bool ReadLabelTag(TextFile& f, std::string& name, std::string& attributes, std::string& contents) {
  name.clear();
  attributes.clear();
  contents.clear();
  char c = 0;
  // Everything before the next "<" is skipped, including the text between tags.
  do {
    if (Eof(f)) return false;
    Read(f, c);
  } while (c != '<');
  std::string tag;
  // The tag text collects everything after "<" up to and including the first ">".
  while (!Eof(f)) {
    Read(f, c);
    tag += c;
    if (c == '>') break;
  }
  // A tag that the end of the file cuts off is no tag: "</custtextlbl" of a file cut
  // short must not end the element.
  if (tag.empty() || tag.back() != '>') return false;
  // For a self-closing tag the name and attributes stop at "/>"; otherwise they stop before the
  // final ">". For example, "posxy x=1 y=2 />" gives end 14.
  const size_t close = tag.find("/>");
  const size_t end =
      close != std::string::npos ? close : (tag.empty() || tag.back() != '>' ? tag.size() : tag.size() - 1);
  // The name ends at the first blank before that end. In the example above it is "posxy", and the
  // attributes are "x=1 y=2" once the outer blanks are stripped.
  const size_t blank = tag.find(' ');
  if (blank != std::string::npos && blank < end) {
    name = tag.substr(0, blank);
    attributes = qelcore_internal::StripLTBlanks(tag.substr(blank + 1, end - blank - 1));
  } else {
    name = tag.substr(0, end);
  }
  name = LowerCase(name);
  // Only an opening tag that does not close itself reads contents. For "<caption>Hi</caption>" the
  // contents read are "Hi</caption>", which is cut to "Hi". The end tag is consumed along with it,
  // so the next read starts after it.
  if (close == std::string::npos && !name.empty() && name[0] != '/') {
    while (!Eof(f)) {
      Read(f, c);
      contents += c;
      if (c == '>') break;
    }
    const size_t cut = contents.find("</");
    if (cut != std::string::npos) contents.resize(cut);
  }
  return true;
}

// True when the line is the element line of the label with that identifier (lower case;
// empty matches any).
bool IsElementLine(const std::string& line, const std::string& lowerID) {
  // The whole line is lowered, so the signature, tag name and id all match regardless of case.
  const std::string l = LowerCase(line);
  if (l.find("<custtextlbl") == std::string::npos || l.find("qellibset") == std::string::npos) return false;
  if (lowerID.empty()) return true;
  // Without an id attribute the line matches only when no identifier was asked for.
  const size_t at = l.find("id=\"");
  if (at == std::string::npos) return false;
  const size_t from = at + 4;
  const size_t to = l.find('"', from);
  const std::string id = l.substr(from, to == std::string::npos ? std::string::npos : to - from);
  // The id is unescaped and stripped of outer blanks before the comparison. For example, id="Main"
  // matches a DataID of "main" or "MAIN".
  return qelcore_internal::StripLTBlanks(qelcore_internal::UnescapeXML(id)) == lowerID;
}

int32_t ScanInt(const std::string& text) {
  // Scanning starts at position 1, the first character. The numeric value is read from the front
  // of the attribute text.
  int32_t pos = 1;
  return qelcore_internal::ScanDecimal(text, pos);
}

TColor ScanColor(const std::string& text) {
  int32_t pos = 1;
  return qelcore_internal::ScanHex(text, pos);
}

double ScanReal(const std::string& text) {
  int32_t pos = 1;
  return qelcore_internal::ScanFPNum(text, true, 3, pos);
}

}  // namespace

bool TCustomTextLabel::ReadFromOpenXMLFile(TextFile& f, const std::string& DataID) {
  using qelcore_internal::ScanForXMLAttrib;
  // The DataID is lowered but not stripped, so blanks around it make every id comparison fail.
  const std::string lowerID = LowerCase(DataID);
  bool found = false;
  std::string line;
  // The search reads whole lines, so the element start tag must stand on one line. The tag reading
  // below begins on the line after it.
  while (!found && !Eof(f)) {
    ReadLn(f, line);
    found = IsElementLine(line, lowerID);
  }
  // When no element is found, nothing is changed and no change is reported.
  if (!found) return false;

  enum {
    tPosXY,
    tColors,
    tShadowOfs,
    tLayer,
    tTransparent,
    tVisible,
    tAlignment,
    tAttachMode,
    tFont,
    tStyle,
    tCaption,
    tEnd,
    tDummy
  };
  // Indexed by the enum above. The "dummy" entry is never compared, because the search stops
  // before tDummy, so unknown tags fall through to the default case.
  static const std::string Tags[] = {"posxy",   "colors",       "shadowofs",  "layer", "transparent",
                                     "visible", "alignment",    "attachmode", "font",  "style",
                                     "caption", "/custtextlbl", "dummy"};
  bool complete = false;
  std::string name, attrs, contents;
  // Tags may come in any order, and a tag that is missing leaves its field as it was. A file that
  // ends before the end tag stops the loop with complete still false.
  while (!complete && ReadLabelTag(f, name, attrs, contents)) {
    int32_t tag = tDummy;
    for (int32_t i = 0; i < tDummy; ++i)
      if (Tags[i] == name) tag = i;
    auto attr = [&](const char* n) { return ScanForXMLAttrib(attrs, n); };
    switch (tag) {
      case tPosXY:
        FPosX = ScanReal(attr("x"));
        FPosY = ScanReal(attr("y"));
        break;
      case tColors:
        // Each colour is scanned as hex from its attribute, which the writer gives in the $RRGGBB
        // form.
        FColorBrd = ScanColor(attr("brd"));
        FColorBkg = ScanColor(attr("bg"));
        FColorShadow = ScanColor(attr("shdw"));
        break;
      case tShadowOfs:
        FXShadow = ScanInt(attr("dx"));
        FYShadow = ScanInt(attr("dy"));
        break;
      case tLayer: {
        const int32_t layer = ScanInt(attr("val"));
        // The setter's 1..16 rule applies here too, and an out-of-range layer is skipped.
        if (layer >= 1 && layer <= 16) FLayer = layer;
        break;
      }
      case tTransparent:
        // Only the value 1 sets the flag; any other value, or a missing attribute, clears it.
        FTransPar = ScanInt(attr("val")) == 1;
        break;
      case tVisible:
        FVisible = ScanInt(attr("val")) == 1;
        break;
      case tAlignment: {
        const int32_t h = MemberIndex(xmlAlignment, attr("horiz"));
        const int32_t v = MemberIndex(xmlVerticalAlignment, attr("vert"));
        // A name that is not in the table, such as a number the writer fell back to, leaves the
        // field unchanged.
        if (h >= 0) FAlignment = static_cast<TAlignment>(h);
        if (v >= 0) FVertAlign = static_cast<TVerticalAlignment>(v);
        break;
      }
      case tAttachMode: {
        const int32_t m = MemberIndex(xmlTxtLblAttachMode, attr("val"));
        if (m >= 0) FAttachDat = static_cast<TTxtLblAttachMode>(m);
        break;
      }
      case tFont: {
        FFont->SetName(attr("name"));
        const int32_t size = ScanInt(attr("size"));
        // A size below 1, or one that cannot be read, keeps the font's current size. The name and
        // colour are always replaced.
        if (size >= 1) FFont->SetSize(size);
        FFont->SetColor(ScanColor(attr("color")));
        // The style set is rebuilt from nothing, so styles missing from the file are cleared from
        // the font.
        TFontStyles styles;
        const std::string words = attr("style");
        size_t from = 0;
        // Words are split at single blanks. For "bold italic", the loop takes "bold" (0..4), then
        // "italic" (5..11), then stops at from 12. Empty words, such as the one an empty list
        // gives, match no member.
        while (from <= words.size()) {
          size_t to = words.find(' ', from);
          if (to == std::string::npos) to = words.size();
          const int32_t s = MemberIndex(xmlFontStyle, words.substr(from, to - from));
          if (s >= 0) styles.Include(static_cast<TFontStyle>(s));
          from = to + 1;
        }
        FFont->SetStyle(styles);
        break;
      }
      case tStyle: {
        const int32_t m = MemberIndex(xmlTxtLblMode, attr("val"));
        if (m >= 0) FMode = static_cast<TTxtLblMode>(m);
        break;
      }
      case tCaption: {
        // A file that went through a CR LF system keeps the caption's line feeds only.
        std::string text = qelcore_internal::UnescapeXML(contents);
        // Each CR of a CR LF pair is erased, and the search resumes at the LF's new position. For
        // example, "a\r\nb" becomes "a\nb". The text is stored without going through
        // SetTxtLblCaption, so other control characters stay as read.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
        FCaption = std::move(text);
        break;
      }
      case tEnd:
        complete = true;
        break;
      default:
        break;
    }
  }
  // Reported once, even when the element was cut short and the result is false.
  Changed();
  return complete;
}

}  // namespace Qel_qelbase
