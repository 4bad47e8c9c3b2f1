/*
 * Holds a matrix of text values, one column per feature and one row per object, both counted from
 * 1, with a TFeatMatProps description per feature, and saves and loads it as a text file. Typed
 * getters and setters convert between numbers, tri-states and the stored text, checking it against
 * the feature's kind and raising EQELDStructError on a mismatch. Size changes all pass through
 * ResizeStore, which builds new columns and descriptions aside and swaps them in. Most edits
 * report through Changed to OnChange. A file holds a "#featdef" section, a "#featvals" section and
 * a "#featend" line.
 */
#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <stdexcept>

#include "platform/plat_datetime.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_dstruct/TFeatureMatrix.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/internal/numtext.h"
#include "qelcore/internal/textlines.h"

namespace Qel_dstruct {

using namespace plat;
using Qel_qelbase::TTriState;

namespace {

// Member names of TFeatKind as the file writes them.
constexpr std::array<std::string_view, 5> FeatKindNames = {"fkUndefined", "fkInteger", "fkDouble", "fkString",
                                                           "fkTriState"};

// Numeric kinds start at "0", all others at the empty text; ClearObject and ClearFeature write it.
std::string KindDefault(TFeatKind kind) { return (kind == fkInteger || kind == fkDouble) ? "0" : ""; }

// Wraps around as 32-bit Integer arithmetic does.
int32_t WrapNumber(int32_t first, int32_t steps, int32_t delta) {
  // Unsigned arithmetic avoids signed overflow: first 2147483647, steps 1, delta 1 gives
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(first) +
                              static_cast<uint32_t>(steps) * static_cast<uint32_t>(delta));
}

// A text as it goes into a file line: CR and LF become "\r" and "\n", and a backslash
// that the reader would take for the start of such an escape becomes "\\". Other texts
// are written unchanged.
std::string EscapeText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      // A backslash is doubled only before n, r, a backslash or a raw CR or LF; e.g. a backslash
      // then LF becomes three backslashes and n, whereas a single one would read back as a
      // backslash and the letter n. A backslash before any other character, or at the end, stays
      // single and UnescapeText keeps it.
      const char next = i + 1 < s.size() ? s[i + 1] : '\0';
      out += (next == 'n' || next == 'r' || next == '\\' || next == '\n' || next == '\r') ? "\\\\" : "\\";
    } else {
      out += c;
    }
  }
  return out;
}

// The reverse of EscapeText: "\n", "\r" and "\\" are decoded, any other backslash stays.
std::string UnescapeText(const std::string& s) {
  // Texts without a backslash need no decoding and are returned as they are.
  if (s.find('\\') == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash as the last character has no partner and is copied as it is.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      if (next == 'n' || next == 'r' || next == '\\') {
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Every line ends in CR LF whatever the platform.
void WriteLine(TextFile& F, const std::string& line) { Write(F, line + "\r\n"); }

// A section's counts or lines disagree with what the file holds.
struct TMalformedFile {};

// The keyword of a "#" line: the text from its second character up to the first blank.
std::string KeywordOf(const std::string& line) {
  // The search starts at position 1, so "#featvals 2 3" gives "featvals" and "#featend" gives
  // "featend".
  const size_t blank = line.find(' ', 1);
  return line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
}

// 1 "featdef", 2 "featvals", 3 "featend", 0 another keyword (any case).
int32_t KeywordIx(const std::string& keyword) {
  return Qel_stringl::StringIx(keyword, false, {"featdef", "featvals", "featend"});
}

// Whether a line is the file's end line, "#" and "featend".
bool IsEndLine(const std::string& line) { return !line.empty() && line[0] == '#' && KeywordIx(KeywordOf(line)) == 3; }

}  // namespace

// ---- TFeatMatProps --------------------------------------------------------------------

TFeatMatProps::TFeatMatProps(TComponent* /*AOwner*/) : TComponent(nullptr) {}

// These are the values GetFeatProps hands out for an invalid index and InsertFeature gives a new
// feature.
void TFeatMatProps::Clear() {
  FFeatNum = 0;
  FFeatName = "undefined";
  FFeatKind = fkUndefined;
  FComment.clear();
  FPresetValues.clear();
  FSorted = false;
  FGUIElem = nullptr;
}

void TFeatMatProps::Assign(TPersistent* Source) {
  // Another TFeatMatProps has every field copied, the GUI element pointer included; any other
  // source goes to the base class.
  auto* src = dynamic_cast<TFeatMatProps*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  FFeatNum = src->FFeatNum;
  FFeatName = src->FFeatName;
  FFeatKind = src->FFeatKind;
  FComment = src->FComment;
  FPresetValues = src->FPresetValues;
  FSorted = src->FSorted;
  FGUIElem = src->FGUIElem;
}

void TFeatMatProps::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TFeatMatProps*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

// ---- TFeatureMatrix: construction and counts ------------------------------------------

TFeatureMatrix::TFeatureMatrix(TComponent* AOwner)
    : TComponent(AOwner), FSpareProps(std::make_unique<TFeatMatProps>()) {
  Clear();
}

TFeatureMatrix::~TFeatureMatrix() = default;

void TFeatureMatrix::Changed() {
  if (OnChange) OnChange(this);
}

void TFeatureMatrix::Fail(const std::string& reason) const {
  throw EQELDStructError(Qel_qelbase::ComponentMessage(this, reason));
}

void TFeatureMatrix::ResizeStore(int32_t nFeats, int32_t nObjs) {
  // The product is taken in 64 bits so that counts such as 70000 by 70000 cannot overflow before
  // the limit test.
  if (static_cast<int64_t>(nFeats) * nObjs > MaxFeatMatValues) Fail("not enough memory on heap");
  try {
    // Everything new is built aside, so that a failure leaves the matrix as it was.
    std::vector<std::vector<std::string>> vals(static_cast<size_t>(nFeats));
    std::vector<std::unique_ptr<TFeatMatProps>> props(static_cast<size_t>(nFeats));
    for (int32_t f = 0; f < nFeats; ++f) {
      auto& col = vals[static_cast<size_t>(f)];
      col.resize(static_cast<size_t>(nObjs));
      // Surviving features get their first min(nObjs, FNObjs) values moved over, and rows beyond
      // the old count stay empty texts; new features get a fresh description.
      if (f < FNFeats) {
        const auto keep = static_cast<size_t>(std::min(nObjs, FNObjs));
        auto& old = FFeatVals[static_cast<size_t>(f)];
        std::move(old.begin(), old.begin() + static_cast<ptrdiff_t>(keep), col.begin());
      } else {
        props[static_cast<size_t>(f)] = std::make_unique<TFeatMatProps>();
      }
    }
    // Nothing below allocates.
    for (int32_t f = 0; f < std::min(nFeats, FNFeats); ++f)
      props[static_cast<size_t>(f)] = std::move(FFeatProps[static_cast<size_t>(f)]);
    // Descriptions and columns of features beyond nFeats are freed with the old vectors when props
    // and vals go out of scope.
    FFeatProps.swap(props);
    FFeatVals.swap(vals);
    FNFeats = nFeats;
    FNObjs = nObjs;
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    // A size past what a vector can hold is reported as the same memory failure.
    Fail("not enough memory on heap");
  }
}

void TFeatureMatrix::SetNFeats(int32_t n) {
  // Negative counts are ignored silently; any other count, even the current one, fires Changed.
  if (n < 0) return;
  ResizeStore(n, FNObjs);
  Changed();
}

void TFeatureMatrix::SetNObjs(int32_t n) {
  if (n < 0) return;
  ResizeStore(FNFeats, n);
  Changed();
}

bool TFeatureMatrix::Resize(int32_t NFeats, int32_t NObjs) {
  if (NFeats < 0 || NObjs < 0) return false;
  // Refused before the object count changes, so that a refusal changes nothing.
  if (static_cast<int64_t>(NFeats) * NObjs > MaxFeatMatValues) return false;
  try {
    // Objects are resized before features; any std::exception on the way becomes false.
    SetNObjs(NObjs);
    SetNFeats(NFeats);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TFeatureMatrix::Clear() {
  FFeatProps.clear();
  FFeatVals.clear();
  FNFeats = 0;
  FNObjs = 0;
  Changed();
}

void TFeatureMatrix::ResetToDefault() {
  // ClearObject fires Changed once per object; with no objects nothing fires.
  for (int32_t o = 1; o <= FNObjs; ++o) ClearObject(o);
}

void TFeatureMatrix::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TFeatureMatrix*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  // Assigning a matrix to itself does nothing and fires no change.
  if (src == this) return;
  std::vector<std::unique_ptr<TFeatMatProps>> props;
  std::vector<std::vector<std::string>> vals;
  try {
    // The copy is built aside, so a failed allocation raises through Fail with this matrix
    // untouched; each description is a new object assigned from the source's.
    props.reserve(src->FFeatProps.size());
    for (const auto& p : src->FFeatProps) {
      props.push_back(std::make_unique<TFeatMatProps>());
      props.back()->Assign(p.get());
    }
    vals = src->FFeatVals;
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
  FFeatProps.swap(props);
  FFeatVals.swap(vals);
  FNFeats = src->FNFeats;
  FNObjs = src->FNObjs;
  // Changed fires with this matrix's own handler before the source's OnChange replaces it.
  Changed();
  OnChange = src->OnChange;
}

void TFeatureMatrix::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TFeatureMatrix*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

// ---- Descriptions ---------------------------------------------------------------------

TFeatMatProps* TFeatureMatrix::GetFeatProps(int32_t fix) {
  // fix counts from 1. An invalid index gets the single spare description, cleared on every such
  // call, so changes made to it are lost.
  if (ValidFeat(fix)) return FFeatProps[static_cast<size_t>(fix - 1)].get();
  FSpareProps->Clear();
  return FSpareProps.get();
}

void TFeatureMatrix::SetFeatProps(int32_t fix, const TFeatMatProps* FeatMatProps) {
  if (!ValidFeat(fix) || FeatMatProps == nullptr) return;
  // The matrix keeps its own description object and copies the given one's fields into it.
  FFeatProps[static_cast<size_t>(fix - 1)]->Assign(const_cast<TFeatMatProps*>(FeatMatProps));
  Changed();
}

// ---- Values ---------------------------------------------------------------------------

void TFeatureMatrix::CheckText(int32_t fix, const std::string& text, bool allowEmpty) const {
  // An undefined kind raises before the text is looked at.
  const TFeatKind kind = KindOf(fix);
  if (kind == fkUndefined) Fail("feature " + IntToStr(fix) + " is undefined");
  const std::string quoted = "feature value \"" + text + "\"";
  // Integer and double texts may be empty only when allowEmpty is set; tri-state texts may always
  // be empty and otherwise must be true or false in any case; string texts pass unchecked.
  switch (kind) {
    case fkInteger:
      if (!(allowEmpty && text.empty()) && !Qel_stringl::IsValidDecInt(text))
        Fail(quoted + " is not a valid integer number");
      break;
    case fkDouble:
      if (!(allowEmpty && text.empty()) && !Qel_stringl::IsValidDouble(text, true, Qel_qelbase::dsDot))
        Fail(quoted + " is not a valid floating point number");
      break;
    case fkTriState: {
      const std::string low = LowerCase(text);
      if (!low.empty() && low != "true" && low != "false") Fail(quoted + " is not a valid tri-state value");
      break;
    }
    default:
      break;
  }
}

std::string TFeatureMatrix::GetFeatValStr(int32_t fix, int32_t obj) const {
  if (!ValidCell(fix, obj)) return {};
  // A cell outside the matrix gives the empty text without a check; a valid cell of an undefined
  // feature raises.
  if (KindOf(fix) == fkUndefined) Fail("feature " + IntToStr(fix) + " is undefined");
  return Value(fix, obj);
}

void TFeatureMatrix::SetFeatValStr(int32_t fix, int32_t obj, const std::string& FeatVal) {
  if (!ValidCell(fix, obj)) return;
  // allowEmpty is true here, so the empty text can be stored in a numeric cell.
  CheckText(fix, FeatVal, true);
  Value(fix, obj) = FeatVal;
  Changed();
}

int64_t TFeatureMatrix::GetFeatValInt(int32_t fix, int32_t obj) const {
  if (!ValidCell(fix, obj)) return 0;
  const std::string& text = Value(fix, obj);
  // The stored text is parsed whatever the feature's kind; any text IsValidDecInt rejects raises.
  if (!Qel_stringl::IsValidDecInt(text)) Fail("feature is not an integer");
  return StrToInt64(text);
}

void TFeatureMatrix::SetFeatValint(int32_t fix, int32_t obj, int64_t FeatVal) {
  if (!ValidCell(fix, obj)) return;
  const TFeatKind kind = KindOf(fix);
  // Integer, double and string features accept an integer, stored as its decimal text.
  if (kind != fkInteger && kind != fkDouble && kind != fkString) Fail("feature is not of numeric or string type");
  Value(fix, obj) = IntToStr(static_cast<Int64>(FeatVal));
  Changed();
}

double TFeatureMatrix::GetFeatValDouble(int32_t fix, int32_t obj) const {
  if (!ValidCell(fix, obj)) return 0;
  const std::string& text = Value(fix, obj);
  if (!Qel_stringl::IsValidDouble(text, true, Qel_qelbase::dsDot)) Fail("feature is not a floating point number");
  // The double nearest to the text, rounded once; beyond the largest double the Extended
  // reading gives the infinity, or raises for a text beyond even its range.
  Double value;
  if (TryStrToFloat(text, value)) return value;
  return static_cast<double>(StrToFloat(text));
}

void TFeatureMatrix::SetFeatValDouble(int32_t fix, int32_t obj, double FeatVal) {
  if (!ValidCell(fix, obj)) return;
  const TFeatKind kind = KindOf(fix);
  // A double may go only into double or string features.
  if (kind != fkDouble && kind != fkString) Fail("feature is not a floating point or string type");
  Value(fix, obj) = FloatToStr(FeatVal);
  Changed();
}

TTriState TFeatureMatrix::GetFeatValTriState(int32_t fix, int32_t obj) const {
  if (!ValidCell(fix, obj)) return Qel_qelbase::tsUndefined;
  // Matching ignores case, so "TRUE" and "true" read alike; any other non-empty text raises.
  const std::string low = LowerCase(Value(fix, obj));
  if (!low.empty() && low != "true" && low != "false") Fail("feature is not a tri-state value");
  return Qel_stringl::StrToTriState(low);
}

void TFeatureMatrix::SetFeatValTriState(int32_t fix, int32_t obj, TTriState FeatVal) {
  if (!ValidCell(fix, obj)) return;
  const TFeatKind kind = KindOf(fix);
  if (kind != fkTriState && kind != fkString) Fail("feature is not a tri-state or string type");
  Value(fix, obj) = Qel_stringl::TriStateToStr(FeatVal, 0);
  Changed();
}

bool TFeatureMatrix::Fill(int32_t fix, const std::string& FeatVal) {
  if (!ValidFeat(fix)) return false;
  // allowEmpty holds only for tri-state features, so filling an integer or double column with the
  // empty text raises, whereas SetFeatValStr accepts it.
  CheckText(fix, FeatVal, KindOf(fix) == fkTriState);
  for (auto& v : FFeatVals[static_cast<size_t>(fix - 1)]) v = FeatVal;
  Changed();
  return true;
}

bool TFeatureMatrix::Fill(int32_t fix, int64_t FeatVal) {
  if (!ValidFeat(fix)) return false;
  // Stricter than SetFeatValint: only integer features accept an integer fill.
  if (KindOf(fix) != fkInteger) Fail("feature " + IntToStr(fix) + " is not an integer number");
  const std::string text = IntToStr(static_cast<Int64>(FeatVal));
  for (auto& v : FFeatVals[static_cast<size_t>(fix - 1)]) v = text;
  Changed();
  return true;
}

bool TFeatureMatrix::Fill(int32_t fix, double FeatVal) {
  if (!ValidFeat(fix)) return false;
  if (KindOf(fix) != fkDouble) Fail("feature " + IntToStr(fix) + " is not floating point number");
  const std::string text = FloatToStr(FeatVal);
  for (auto& v : FFeatVals[static_cast<size_t>(fix - 1)]) v = text;
  Changed();
  return true;
}

bool TFeatureMatrix::Fill(int32_t fix, TTriState FeatVal) {
  if (!ValidFeat(fix)) return false;
  if (KindOf(fix) != fkTriState) Fail("feature " + IntToStr(fix) + " is not a tri-state value");
  const std::string text = Qel_stringl::TriStateToStr(FeatVal, 0);
  for (auto& v : FFeatVals[static_cast<size_t>(fix - 1)]) v = text;
  Changed();
  return true;
}

// ---- Objects and features -------------------------------------------------------------

void TFeatureMatrix::ClearObject(int32_t obj) {
  if (obj < 1 || obj > FNObjs) return;
  // Each cell of the row gets its feature's kind default, so numeric cells become "0".
  for (int32_t f = 1; f <= FNFeats; ++f) Value(f, obj) = KindDefault(KindOf(f));
  Changed();
}

void TFeatureMatrix::ClearFeature(int32_t feat) {
  if (!ValidFeat(feat)) return;
  const std::string def = KindDefault(KindOf(feat));
  for (auto& v : FFeatVals[static_cast<size_t>(feat - 1)]) v = def;
  Changed();
}

void TFeatureMatrix::CopyObject(int32_t Source, int32_t Target) {
  // Both must be existing objects; equal ones still fire Changed.
  if (Source < 1 || Source > FNObjs || Target < 1 || Target > FNObjs) return;
  for (int32_t f = 1; f <= FNFeats; ++f) Value(f, Target) = Value(f, Source);
  Changed();
}

void TFeatureMatrix::InsertObject(int32_t obj) {
  // Only an existing position 1..FNObjs is accepted, so this cannot append a row; SetNObjs does
  // that.
  if (obj < 1 || obj > FNObjs) return;
  SetNObjs(FNObjs + 1);
  // The new empty last row is rotated into place; e.g. rows [a, b, c] with obj 2 become [a, b, c,
  // ""] by the resize and [a, "", b, c] by the rotation.
  for (auto& col : FFeatVals) std::rotate(col.begin() + (obj - 1), col.end() - 1, col.end());
  // The inserted row then gets kind defaults rather than empty texts.
  ClearObject(obj);
  Changed();
}

void TFeatureMatrix::RemoveObject(int32_t obj) {
  if (obj < 1 || obj > FNObjs) return;
  // Row obj is rotated to the end and dropped by the resize; e.g. [a, b, c] with obj 1 becomes [b,
  // c, a] and then [b, c].
  for (auto& col : FFeatVals) std::rotate(col.begin() + (obj - 1), col.begin() + obj, col.end());
  SetNObjs(FNObjs - 1);
  Changed();
}

void TFeatureMatrix::InsertFeature(int32_t feat) {
  // Unlike InsertObject, position FNFeats + 1 appends a feature.
  if (feat < 1 || feat > FNFeats + 1) return;
  SetNFeats(FNFeats + 1);
  // FNFeats already holds the new count. Descriptions move by copying fields while columns swap;
  // e.g. columns [A, B] with feat 1 become [A, B, empty], then [A, empty, B], then [empty, A, B].
  for (int32_t f = FNFeats; f > feat; --f) {
    FFeatProps[static_cast<size_t>(f - 1)]->Assign(FFeatProps[static_cast<size_t>(f - 2)].get());
    FFeatVals[static_cast<size_t>(f - 1)].swap(FFeatVals[static_cast<size_t>(f - 2)]);
  }
  // The freed slot gets a cleared, undefined description, whose kind default is the empty text.
  FFeatProps[static_cast<size_t>(feat - 1)]->Clear();
  for (auto& v : FFeatVals[static_cast<size_t>(feat - 1)]) v.clear();
  Changed();
}

void TFeatureMatrix::RemoveFeature(int32_t feat) {
  if (!ValidFeat(feat)) return;
  // Each feature from feat on takes its successor's description and column; the removed column
  // travels to the last slot, which SetNFeats drops.
  for (int32_t f = feat; f < FNFeats; ++f) {
    FFeatProps[static_cast<size_t>(f - 1)]->Assign(FFeatProps[static_cast<size_t>(f)].get());
    FFeatVals[static_cast<size_t>(f - 1)].swap(FFeatVals[static_cast<size_t>(f)]);
  }
  SetNFeats(FNFeats - 1);
  Changed();
}

int32_t TFeatureMatrix::FindFeatName(const std::string& Name) const {
  // Names match ignoring case; the first match wins, -1 when none does.
  const std::string low = LowerCase(Name);
  for (int32_t f = 1; f <= FNFeats; ++f)
    if (LowerCase(FFeatProps[static_cast<size_t>(f - 1)]->FeatName()) == low) return f;
  return -1;
}

int32_t TFeatureMatrix::FindFeatNum(int32_t Num) const {
  // The first feature with that number wins; -1 when none has it.
  for (int32_t f = 1; f <= FNFeats; ++f)
    if (FFeatProps[static_cast<size_t>(f - 1)]->FeatNum() == Num) return f;
  return -1;
}

namespace {

// The range rule of RenumberFeatures and SetFeatType; false when there is nothing to do.
bool FeatureRange(int32_t n, int32_t& lo, int32_t& hi) {
  if (n <= 0) return false;
  // (0, 0) selects every feature; other bounds are clamped into 1..n and put in order, e.g. n 5
  // with lo 7 and hi -2 gives 1..5.
  if (lo == 0 && hi == 0) {
    lo = 1;
    hi = n;
    return true;
  }
  lo = std::clamp(lo, 1, n);
  hi = std::clamp(hi, 1, n);
  if (lo > hi) std::swap(lo, hi);
  return true;
}

// The number n as a D or I placeholder with parameter w.
std::string DecimalField(int32_t n, int32_t w) {
  // A negative w hands its magnitude, capped at 255, to Decimal; negating in 64 bits keeps w =
  // -2147483648 from overflowing.
  if (w < 0)
    return qelcore_internal::Decimal(n, static_cast<uint8_t>(std::min(-static_cast<int64_t>(w), int64_t{255})));
  std::string s = IntToStr(n);
  if (w == 0) return s;
  const auto width = static_cast<size_t>(w);
  // A positive w right-aligns with blanks and cuts longer numbers to their last w characters: 7
  // with w 3 gives "  7", 12345 gives "345".
  if (s.size() > width) return s.substr(s.size() - width);
  return std::string(width - s.size(), ' ') + s;
}

// Expands every placeholder of the template; false when the template is in error.
bool ExpandTemplate(const std::string& tmpl, int32_t number, int32_t index, TDateTime now, std::string& name) {
  name.clear();
  size_t pos = 0;
  while (true) {
    // Placeholders have the form "<%", a letter in any case, a parameter, "%>"; text outside them
    // is copied.
    const size_t open = tmpl.find("<%", pos);
    const size_t stray = tmpl.find("%>", pos);
    if (open == std::string::npos) {
      name.append(tmpl, pos, std::string::npos);
      return true;
    }
    // A "%>" before the next "<%", a "<%" never closed, an empty "<%%>" and an unknown letter are
    // errors; the last two leave "###" at the end of name.
    if (stray != std::string::npos && stray < open) return false;
    const size_t close = tmpl.find("%>", open + 2);
    if (close == std::string::npos) return false;
    name.append(tmpl, pos, open - pos);
    if (close == open + 2) {
      name += "###";
      return false;
    }
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(tmpl[open + 2])));
    const std::string param = tmpl.substr(open + 3, close - (open + 3));
    int32_t p = 1;
    const int32_t w = param.empty() ? 0 : Qel_stringl::ScanDecimal(param, p);
    switch (kind) {
      case 'D':
        name += DecimalField(number, w);
        break;
      case 'I':
        name += DecimalField(index, w);
        break;
      case 'H':
        // Hex widths are held within 1..255.
        name += qelcore_internal::Hex(number, static_cast<uint8_t>(std::clamp(w, 1, 255)));
        break;
      case 'T':
        name += FormatDateTime(param, now);
        break;
      default:
        name += "###";
        return false;
    }
    pos = close + 2;
  }
}

}  // namespace

void TFeatureMatrix::RenumberFeatures(int32_t IxFrom, int32_t IxTo, int32_t FirstNum, int32_t Delta) {
  if (!FeatureRange(FNFeats, IxFrom, IxTo)) return;
  // Feature i gets FirstNum + (i - IxFrom) * Delta, wrapped to 32 bits; e.g. FirstNum 10 and Delta
  // 5 number three features 10, 15, 20.
  for (int32_t i = IxFrom; i <= IxTo; ++i)
    FFeatProps[static_cast<size_t>(i - 1)]->SetFeatNum(WrapNumber(FirstNum, i - IxFrom, Delta));
}

void TFeatureMatrix::SetFeatType(int32_t IxFrom, int32_t IxTo, TFeatKind FeatKind) {
  if (!FeatureRange(FNFeats, IxFrom, IxTo)) return;
  for (int32_t i = IxFrom; i <= IxTo; ++i) FFeatProps[static_cast<size_t>(i - 1)]->SetFeatKind(FeatKind);
}

int32_t TFeatureMatrix::GenerateFeatNames(const std::string& Template, int32_t IxFrom, int32_t IxTo, int32_t FirstNum,
                                          int32_t Delta) {
  int32_t lo = IxFrom, hi = IxTo;
  // Unlike FeatureRange, bounds outside 1..FNFeats are refused with -1 rather than clamped; (0, 0)
  // still means all, and with no features it gives 0.
  if (lo == 0 && hi == 0) {
    lo = 1;
    hi = FNFeats;
  } else {
    if (lo < 1 || lo > FNFeats || hi < 1 || hi > FNFeats) return -1;
    if (lo > hi) std::swap(lo, hi);
  }
  // The time is taken once, so every T placeholder of the run shows the same moment.
  const TDateTime now = Now();
  std::string name;
  for (int32_t i = lo; i <= hi; ++i) {
    // On a template error the loop stops with -2; features already handled keep their new names.
    if (!ExpandTemplate(Template, WrapNumber(FirstNum, i - lo, Delta), i, now, name)) return -2;
    FFeatProps[static_cast<size_t>(i - 1)]->SetFeatName(name);
  }
  return 0;
}

// ---- Files ----------------------------------------------------------------------------

void TFeatureMatrix::Save(const std::string& FName) const {
  TextFile F;
  AssignFile(F, FName);
  Rewrite(F);
  SaveToOpenFile(F);
  CloseFile(F);
}

void TFeatureMatrix::SaveToOpenFile(TextFile& F) const {
  const std::string nf = IntToStr(FNFeats);
  // The trailing 1 is the format number; ReadFeatDef skips a section with any other.
  WriteLine(F, "#featdef " + nf + " 1");
  // Each feature gives exactly six lines, "index key value", the count ReadFeatDef reads back.
  for (int32_t f = 1; f <= FNFeats; ++f) {
    const TFeatMatProps& p = *FFeatProps[static_cast<size_t>(f - 1)];
    const std::string head = IntToStr(f) + " ";
    WriteLine(F, head + "fplFeatNum " + IntToStr(p.FeatNum()));
    WriteLine(F, head + "fplFeatName " + EscapeText(p.FeatName()));
    const auto kind = static_cast<size_t>(p.FeatKind());
    // A kind beyond the name table is written as fkUndefined.
    WriteLine(F, head + "fplFeatKind " + std::string(FeatKindNames[kind < FeatKindNames.size() ? kind : 0]));
    WriteLine(F, head + "fplComment " + EscapeText(p.Comment()));
    WriteLine(F, head + "fplPresets " + EscapeText(p.PresetValues()));
    WriteLine(F, head + "fplSorted " + Qel_stringl::BoolToStr(p.Sorted(), 0));
  }
  WriteLine(F, "#featvals " + nf + " " + IntToStr(FNObjs));
  // Without features there are no values, however many objects are counted.
  for (int32_t o = 1; FNFeats > 0 && o <= FNObjs; ++o)
    for (int32_t f = 1; f <= FNFeats; ++f) {
      const std::string& v = Value(f, o);
      // Only non-empty cells are written, as "feature object value"; on loading the others stay
      // empty.
      if (!v.empty()) WriteLine(F, IntToStr(f) + " " + IntToStr(o) + " " + EscapeText(v));
    }
  WriteLine(F, "#featend");
}

int32_t TFeatureMatrix::Load(const std::string& FName) {
  if (!FileExists(FName)) return -1;
  TextFile F;
  AssignFile(F, FName);
  Reset(F);
  const int32_t r = LoadFromOpenFile(F);
  CloseFile(F);
  // 0 on success, -1 when the file is missing, -2 when no section was found, -3 for a malformed
  // file.
  return r == 0 ? 0 : r == -1 ? -2 : -3;
}

bool TFeatureMatrix::ReadFeatDef(TextFile& F, const std::string& rest) {
  int32_t p = 1;
  const int32_t count = Qel_stringl::ScanDecimal(rest, p);
  const int32_t format = Qel_stringl::ScanDecimal(rest, p);
  // A format other than 1 skips the section with success; the caller then passes over its lines,
  // which do not start with "#".
  if (format != 1) return true;
  if (count < 0) return false;
  struct TDescLine {
    int32_t ix;
    std::string key;
    std::string value;
  };
  // The lines are read before any description is made, so that the count, whatever it
  // says, costs no more than the lines the file really holds.
  std::vector<TDescLine> lines;
  // The count is widened before multiplying by six.
  const int64_t needed = int64_t{6} * count;
  for (int64_t k = 0; k < needed; ++k) {
    if (Eof(F)) return false;
    Integer ix = 0;
    Read(F, ix);  // skips blanks and line ends; raises on a line that is no description
    std::string text;
    if (!qelcore_internal::ReadEndedLine(F, text)) return false;  // cut short
    text = Qel_stringl::StripLTBlanks(text);
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) continue;  // a key without value
    lines.push_back({ix, text.substr(0, blank), text.substr(blank + 1)});
  }
  // Dropping all features first gives every one a fresh, cleared description and an empty column
  // instead of the ones it had.
  ResizeStore(0, FNObjs);
  ResizeStore(count, FNObjs);
  for (const TDescLine& d : lines) {
    // Lines naming a feature outside 1..count and unknown keys are ignored; a later line for the
    // same key wins.
    if (d.ix < 1 || d.ix > count) continue;
    TFeatMatProps& props = *FFeatProps[static_cast<size_t>(d.ix - 1)];
    const std::string key = LowerCase(d.key);
    if (key == "fplfeatnum") {
      props.SetFeatNum(StrToInt(d.value));
    } else if (key == "fplfeatname") {
      props.SetFeatName(UnescapeText(d.value));
    } else if (key == "fplfeatkind") {
      const std::string kind = LowerCase(d.value);
      // Kind names match in any case; an unknown name leaves the kind undefined.
      for (size_t k = 0; k < FeatKindNames.size(); ++k)
        if (LowerCase(std::string(FeatKindNames[k])) == kind) props.SetFeatKind(static_cast<TFeatKind>(k));
    } else if (key == "fplcomment") {
      props.SetComment(UnescapeText(d.value));
    } else if (key == "fplpresets") {
      props.SetPresetValues(UnescapeText(d.value));
    } else if (key == "fplsorted") {
      // Only "true", in any case, sets Sorted.
      props.SetSorted(LowerCase(d.value) == "true");
    }
  }
  return true;
}

bool TFeatureMatrix::ReadFeatVals(TextFile& F, const std::string& rest) {
  const size_t blank = rest.find(' ');
  const int32_t nFeats = StrToInt(rest.substr(0, blank));
  const int32_t nObjs = StrToInt(blank == std::string::npos ? std::string() : rest.substr(blank + 1));
  // The feature count must equal the one the description section set, which is 0 without one.
  if (nFeats < 0 || nObjs < 0 || nFeats != FNFeats) return false;
  if (static_cast<int64_t>(nFeats) * nObjs > MaxFeatMatValues) return false;
  // Shrinking to no objects first empties every cell before the values are read.
  ResizeStore(nFeats, 0);
  ResizeStore(nFeats, nObjs);
  std::string line;
  while (!Eof(F)) {
    const bool ended = qelcore_internal::ReadEndedLine(F, line);
    if (line.empty() || line[0] == '#') break;
    // A value line without its line end may have been cut short.
    if (!ended) return false;
    int32_t p = 1;
    const int32_t f = Qel_stringl::ScanDecimal(line, p);
    const int32_t o = Qel_stringl::ScanDecimal(line, p);
    // Cells outside the matrix are skipped; a later line for the same cell overwrites an earlier
    // one.
    if (!ValidCell(f, o)) continue;
    // ScanDecimal positions count from 1, so p - 1 is where the value's text starts.
    Value(f, o) = UnescapeText(Qel_stringl::StripLTBlanks(line.substr(static_cast<size_t>(p - 1))));
  }
  // The values end at an empty line or a "#" line (line holds a value line when the file
  // ended them). The end line must follow, after empty lines at most: the writer always
  // writes it, so a file that ends before it was cut short.
  while (line.empty() && !Eof(F)) qelcore_internal::ReadEndedLine(F, line);
  return IsEndLine(line);
}

int32_t TFeatureMatrix::LoadFromOpenFile(TextFile& F) {
  // The matrix is emptied first, so a load never mixes with earlier content.
  Clear();
  // -1 stays when neither a description nor a values section appears.
  int32_t result = -1;
  bool endLineMet = false;  // since the last section began
  try {
    std::string line;
    while (!Eof(F)) {
      const bool ended = qelcore_internal::ReadEndedLine(F, line);
      // Lines not starting with "#" and unknown keywords are skipped.
      if (line.empty() || line[0] != '#') continue;
      const size_t blank = line.find(' ', 1);
      const std::string rest =
          blank == std::string::npos ? std::string() : Qel_stringl::StripLTBlanks(line.substr(blank + 1));
      const int32_t which = KeywordIx(KeywordOf(line));
      // A keyword line without its line end may have been cut short ("#featvals 2 3" of
      // "#featvals 2 31", "#feat" of "#featvals"); the end line is whole without one.
      if (!ended && which != 3) throw TMalformedFile{};
      if (which == 1) {
        result = 0;
        endLineMet = false;
        if (!ReadFeatDef(F, rest)) throw TMalformedFile{};
      } else if (which == 2) {
        result = 0;
        if (!ReadFeatVals(F, rest)) throw TMalformedFile{};
        endLineMet = true;
        // Reading stops after the values section and its end line; anything after is left unread.
        break;
      } else if (which == 3) {
        endLineMet = true;
      }
    }
    // A section that the end of the file ends: the file was cut short.
    if (result == 0 && !endLineMet) throw TMalformedFile{};
  } catch (const TMalformedFile&) {
    // Any std::exception on the way counts as a malformed file too.
    result = -2;
  } catch (const std::exception&) {
    result = -2;
  }
  // Changed fires once at the end, whatever the outcome.
  Changed();
  return result;
}

}  // namespace Qel_dstruct
