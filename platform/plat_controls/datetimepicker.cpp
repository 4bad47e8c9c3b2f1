// The date-time picker.
#include <algorithm>
#include <cmath>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/comctrls.h"
#include "platform/plat_sysutils.h"

namespace plat {

namespace {
// A run of any of these letters can form a field; every other character, and any run whose width
// IsField rejects, ends up as literal text.
constexpr const char* CodeLetters = "HMdhmsty";

// A zero char never counts as a code, since a piece's Code of 0 marks a literal.
bool IsCode(char C) { return C != 0 && std::string_view(CodeLetters).find(C) != std::string_view::npos; }

// The runs that are fields, with the widest value they show.
bool IsField(char Code, Integer Width) {
  // Widths 3 and 4 of M and d pick short and long names in FormatPicture; a run such as "yyy" or
  // "sss" is not a field and ParseFormat keeps it as text.
  switch (Code) {
    case 'y':
      return Width == 2 || Width == 4;
    case 'M':
      return Width >= 1 && Width <= 4;
    case 'd':
      return Width >= 1 && Width <= 4;
    case 'H':
    case 'h':
    case 'm':
    case 's':
    case 't':
      return Width >= 1 && Width <= 2;
    default:
      return false;
  }
}

// Zeros are only added, never cut: Pad(7, 2) gives "07" but Pad(123, 2) gives "123".
String Pad(Integer V, Integer Width) {
  String s = std::to_string(V);
  while (static_cast<Integer>(s.size()) < Width) s.insert(s.begin(), '0');
  return s;
}

struct TParts {
  Integer Year, Month, Day, Hour, Minute, Second;
};

TParts Split(TDateTime D) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDate(D, y, mo, d);
  DecodeTime(D, h, mi, s, ms);
  return {y, mo, d, h, mi, s};
}

TDateTime Join(const TParts& P) {
  const TDateTime date = EncodeDate(static_cast<Word>(P.Year), static_cast<Word>(P.Month), static_cast<Word>(P.Day));
  const TDateTime time =
      EncodeTime(static_cast<Word>(P.Hour), static_cast<Word>(P.Minute), static_cast<Word>(P.Second), 0);
  // Before the epoch the fraction still counts forward into the day.
  return date >= 0 ? date + time : date - time;
}

// The extra + n keeps the remainder non-negative below Low: Wrap(0, 1, 12) gives (-1 % 12 + 12) %
// 12 + 1 = 12, and Wrap(13, 1, 12) gives 1.
Integer Wrap(Integer V, Integer Low, Integer High) {
  const Integer n = High - Low + 1;
  return ((V - Low) % n + n) % n + Low;
}

// A format of the platform's date formatting turned into picture codes (m is the month in
// a date and the minute after an hour, n the minute).
String ToPicture(const String& Format, bool Time) {
  String out;
  // Each character is mapped on its own, so a time format "hh:nn:ss" becomes "HH:mm:ss" with the
  // platform's time separator, and '/' in a date format becomes the date separator.
  for (char c : Format) {
    if (c == 'm' && !Time)
      out += 'M';
    else if (c == 'n')
      out += 'm';
    else if (c == 'h' && Time)
      out += 'H';
    else if (c == '/')
      out += FormatSettings().DateSeparator;
    else if (c == ':')
      out += FormatSettings().TimeSeparator;
    else
      out += c;
  }
  return out;
}
}  // namespace

// The pieces keep the order of the format, and FieldCount, PieceOfField, Paint and MouseDown all
// count fields in that order; "dd.MM.yyyy" gives d/2, ".", M/2, ".", y/4.
std::vector<TDateTimePicker::TPiece> TDateTimePicker::ParseFormat(const String& Format) {
  std::vector<TPiece> pieces;
  // Text next to a literal piece is merged into it, and empty text adds no piece, so two literal
  // pieces never follow each other.
  auto literal = [&](const String& S) {
    if (S.empty()) return;
    if (!pieces.empty() && pieces.back().Code == 0)
      pieces.back().Literal += S;
    else
      pieces.push_back({0, 0, S});
  };
  size_t i = 0;
  while (i < Format.size()) {
    const char c = Format[i];
    if (c == '\'') {
      // A quoted literal; '' inside it is one quote; an unclosed quote runs to the end.
      String text;
      size_t j = i + 1;
      for (; j < Format.size(); ++j) {
        if (Format[j] == '\'') {
          // Inside quotes a doubled quote gives one, so 'o''clock' yields o'clock.
          if (j + 1 < Format.size() && Format[j + 1] == '\'') {
            text += '\'';
            ++j;
            continue;
          }
          break;
        }
        text += Format[j];
      }
      literal(text);
      // For an unclosed quote j is already the format's size, and min keeps i from passing the
      // end.
      i = std::min(j + 1, Format.size());
    } else if (IsCode(c)) {
      size_t j = i;
      while (j < Format.size() && Format[j] == c) ++j;
      const Integer width = static_cast<Integer>(j - i);
      if (IsField(c, width))
        pieces.push_back({c, width, {}});
      else
        literal(Format.substr(i, j - i));
      i = j;
    } else {
      size_t j = i;
      while (j < Format.size() && Format[j] != '\'' && !IsCode(Format[j])) ++j;
      literal(Format.substr(i, j - i));
      i = j;
    }
  }
  return pieces;
}

// Paint and MouseDown also call this with a single field, such as "MM", to get the text of one
// field alone.
String TDateTimePicker::FormatPicture(const String& Format, TDateTime DateTime) {
  const TParts p = Split(DateTime);
  const TFormatSettings& fs = FormatSettings();
  String out;
  for (const TPiece& piece : ParseFormat(Format)) {
    const Integer w = piece.Width;
    // Hour 0 shows as 12 and hour 13 as 1.
    const Integer h12 = p.Hour % 12 == 0 ? 12 : p.Hour % 12;
    switch (piece.Code) {
      case 0:
        out += piece.Literal;
        break;
      case 'y':
        // Year 2024 shows as "24" under yy, and year 987 as "0987" under yyyy.
        out += w == 4 ? Pad(p.Year, 4) : Pad(p.Year % 100, 2);
        break;
      case 'M':
        if (w == 4)
          out += fs.LongMonthNames[p.Month - 1];
        else if (w == 3)
          out += fs.ShortMonthNames[p.Month - 1];
        else
          out += Pad(p.Month, w);
        break;
      case 'd':
        // The weekday names are indexed from DayOfWeek less one, so dddd and ddd show the weekday
        // of DateTime rather than the day of the month.
        if (w == 4)
          out += fs.LongDayNames[DayOfWeek(DateTime) - 1];
        else if (w == 3)
          out += fs.ShortDayNames[DayOfWeek(DateTime) - 1];
        else
          out += Pad(p.Day, w);
        break;
      case 'H':
        out += Pad(p.Hour, w);
        break;
      case 'h':
        out += Pad(h12, w);
        break;
      case 'm':
        out += Pad(p.Minute, w);
        break;
      case 's':
        out += Pad(p.Second, w);
        break;
      case 't': {
        const String& s = p.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
        // A single t shows only the first character of the AM or PM string.
        out += w == 1 ? s.substr(0, 1) : s;
        break;
      }
    }
  }
  return out;
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TCustomControl(AOwner) {
  // Whole seconds: the picker shows no milliseconds.
  FDateTime = std::floor(plat::Now() * 86400.0) / 86400.0;
  SetBounds(0, 0, 186, 21);
  SetColor(clWindow);
  SetTabStop(true);
}

// The value is stored as given, without the rounding to seconds the constructor does, and no
// OnChange follows: only ChangeField calls Change.
void TDateTimePicker::SetDateTime(TDateTime Value) {
  FDateTime = Value;
  FTyped.clear();
  Invalidate();
}

// trunc works toward zero, so a value before the epoch keeps its whole days too.
TDateTime TDateTimePicker::Date() const { return std::trunc(FDateTime); }

void TDateTimePicker::SetDate(TDateTime Value) {
  const TParts t = Split(FDateTime), d = Split(Value);
  SetDateTime(Join({d.Year, d.Month, d.Day, t.Hour, t.Minute, t.Second}));
}

TDateTime TDateTimePicker::Time() const { return std::abs(FDateTime - std::trunc(FDateTime)); }

void TDateTimePicker::SetTime(TDateTime Value) {
  const TParts d = Split(FDateTime), t = Split(Value);
  SetDateTime(Join({d.Year, d.Month, d.Day, t.Hour, t.Minute, t.Second}));
}

void TDateTimePicker::SetFormat(const String& Value) {
  FFormat = Value;
  // The field count can change with the format, so the selection goes back to the first field.
  FField = 0;
  FTyped.clear();
  Invalidate();
}

void TDateTimePicker::SetKind(TDateTimeKind Value) {
  FKind = Value;
  FField = 0;
  Invalidate();
}

// FKind only counts while no format has been set.
String TDateTimePicker::EffectiveFormat() const {
  if (!FFormat.empty()) return FFormat;
  return FKind == dtkDate ? ToPicture(FormatSettings().ShortDateFormat, false)
                          : ToPicture(FormatSettings().LongTimeFormat, true);
}

String TDateTimePicker::Text() const { return FormatPicture(EffectiveFormat(), FDateTime); }

Integer TDateTimePicker::FieldCount() const {
  Integer n = 0;
  for (const TPiece& p : ParseFormat(EffectiveFormat()))
    if (p.Code != 0) ++n;
  return n;
}

// Only fields are counted, so with "dd.MM.yyyy" field 2 is piece 4; a field number out of range,
// negative included, gives -1.
Integer TDateTimePicker::PieceOfField(Integer Field) const {
  const auto pieces = ParseFormat(EffectiveFormat());
  Integer n = 0;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].Code != 0 && n++ == Field) return static_cast<Integer>(i);
  return -1;
}

// With Set false Delta is a step that wraps inside the field's range; with Set true it is the
// typed number.
void TDateTimePicker::ChangeField(Integer Delta, bool Set) {
  const Integer index = PieceOfField(FField);
  if (index < 0) return;
  const TPiece piece = ParseFormat(EffectiveFormat())[static_cast<size_t>(index)];
  TParts p = Split(FDateTime);
  // Stepping wraps inside the field's range; a typed value is held inside it.
  auto next = [&](Integer Present, Integer Low, Integer High) {
    return Set ? std::clamp(Delta, Low, High) : Wrap(Present + Delta, Low, High);
  };
  switch (piece.Code) {
    case 'y':
      if (Set)
        p.Year = piece.Width == 2 ? (p.Year / 100) * 100 + Delta % 100 : Delta;
      else
        p.Year += Delta;
      p.Year = std::clamp(p.Year, 1, 9999);
      break;
    case 'M':
      p.Month = next(p.Month, 1, 12);
      break;
    // Weekday names step the day as well.
    case 'd':
      // Stepping up from the month's last day wraps to day 1 and leaves the month alone.
      p.Day = next(p.Day, 1, DaysInAMonth(static_cast<Word>(p.Year), static_cast<Word>(p.Month)));
      break;
    case 'H':
      p.Hour = next(p.Hour, 0, 23);
      break;
    case 'h':
      if (Set)
        p.Hour = std::clamp(Delta, 1, 12) % 12 + (p.Hour >= 12 ? 12 : 0);
      else
        p.Hour = Wrap(p.Hour + Delta, 0, 23);
      break;
    case 'm':
      p.Minute = next(p.Minute, 0, 59);
      break;
    case 's':
      p.Second = next(p.Second, 0, 59);
      break;
    case 't':
      // Delta is ignored here: any call flips the half of the day.
      p.Hour = (p.Hour + 12) % 24;
      break;
    default:
      return;
  }
  // A month or year change keeps the day inside the month.
  p.Day = std::min<Integer>(p.Day, DaysInAMonth(static_cast<Word>(p.Year), static_cast<Word>(p.Month)));
  const TDateTime value = Join(p);
  // Typing a value already shown neither repaints nor fires OnChange.
  if (value == FDateTime) return;
  FDateTime = value;
  Invalidate();
  Change();
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDateTimePicker::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(ClientRect());
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  // "Ag" gives the line height used to centre the text.
  const Integer y = (Height() - c->TextHeight("Ag")) / 2;
  Integer x = 3;
  const TRect inner{1, 1, Width() - 1, Height() - 1};
  const String format = EffectiveFormat();
  const TDateTime value = FDateTime;
  Integer field = 0;
  for (const TPiece& piece : ParseFormat(format)) {
    String text;
    if (piece.Code == 0)
      text = piece.Literal;
    else
      text = FormatPicture(String(static_cast<size_t>(piece.Width), piece.Code), value);
    // The present field shows highlighted only while the control has the focus.
    const bool current = piece.Code != 0 && field == FField && Focused();
    if (piece.Code != 0) ++field;
    const Integer w = c->TextWidth(text);
    if (current) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
      // The highlight is clipped to the inside of the frame.
      c->TextRect(ctl::Intersect(inner, TRect{x, y, x + w, y + c->TextHeight("Ag")}), x, y, text);
      c->Font()->Assign(Font());
    } else {
      c->Brush()->SetStyle(bsClear);
      c->TextRect(inner, x, y, text);
    }
    x += w;
  }
}

void TDateTimePicker::WndProc(TMessage& Message) {
  // Without this the dialog would take the arrow keys and characters for its own navigation.
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TDateTimePicker::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const Integer fields = FieldCount();
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      if (fields == 0) break;
      // Moving stops at either end rather than wrapping: with three fields, Right on field 2 stays
      // on 2.
      FField = std::clamp(FField + (Key == VK_LEFT ? -1 : 1), 0, fields - 1);
      FTyped.clear();
      Invalidate();
      break;
    case VK_HOME:
    case VK_END:
      FField = Key == VK_HOME || fields == 0 ? 0 : fields - 1;
      FTyped.clear();
      Invalidate();
      break;
    case VK_UP:
    case VK_DOWN:
      FTyped.clear();
      ChangeField(Key == VK_UP ? 1 : -1, false);
      break;
    default:
      // Other keys keep their value; a handled key is set to 0 below.
      return;
  }
  Key = 0;
}

void TDateTimePicker::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  const Integer index = PieceOfField(FField);
  if (index < 0 || Key == 0) return;
  const TPiece piece = ParseFormat(EffectiveFormat())[static_cast<size_t>(index)];
  if (piece.Code == 't') {
    // Setting bit 0x20 makes an ASCII capital small, so 'A' and 'a' both match.
    const char k = static_cast<char>(Key | 0x20);
    const Integer hour = Split(FDateTime).Hour;
    // A letter that names the half already shown leaves the value alone.
    if ((k == 'a' && hour >= 12) || (k == 'p' && hour < 12)) ChangeField(0, false);
    return;
  }
  if (Key < '0' || Key > '9') return;
  // Digits fill the field; once it holds as many as it can show, the next field follows.
  FTyped += Key;
  // Typing "9" then "9" in MM gives month 9 and then 99, which is clamped to 12, and the next
  // field follows.
  const Integer need = piece.Code == 'y' && piece.Width == 4 ? 4 : 2;
  // FTyped is cleared on reaching need, so stoi sees at most four digits.
  const Integer value = std::stoi(FTyped);
  ChangeField(value, true);
  if (static_cast<Integer>(FTyped.size()) >= need) {
    FTyped.clear();
    // On the last field the selection stays, and the next digit starts a new number.
    if (FField + 1 < FieldCount()) ++FField;
    Invalidate();
  }
}

void TDateTimePicker::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    // The field under the mouse becomes the present one.
    TCanvas* c = Canvas();
    // The font is set so the widths match those Paint measured.
    c->Font()->Assign(Font());
    Integer x = 3, field = 0;
    for (const TPiece& piece : ParseFormat(EffectiveFormat())) {
      const String text = piece.Code == 0
                              ? piece.Literal
                              : FormatPicture(String(static_cast<size_t>(piece.Width), piece.Code), FDateTime);
      const Integer w = c->TextWidth(text);
      if (piece.Code != 0) {
        // A click on the text between fields picks the field after it; a click past the last field
        // leaves the last field picked, as each passed field is stored before the loop goes on.
        if (X < x + w) {
          FField = field;
          break;
        }
        FField = field;
        ++field;
      }
      x += w;
    }
    FTyped.clear();
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Digits typed halfway are dropped, and the repaint removes the highlight, which needs the focus.
void TDateTimePicker::DoExit() {
  FTyped.clear();
  Invalidate();
  TCustomControl::DoExit();
}

}  // namespace plat
