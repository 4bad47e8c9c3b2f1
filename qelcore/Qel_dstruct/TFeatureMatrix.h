// TFeatureMatrix: a table of typed features (columns 1..NFeatures) by objects (rows
// 1..NObjects), every value held as text checked against its feature's kind, with a
// text file of keyword lines.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

enum TFeatKind { fkUndefined, fkInteger, fkDouble, fkString, fkTriState };

// Display texts of the feature kinds.
inline constexpr std::array<std::string_view, 5> FEATKINDIDS = {"undefined", "integer", "double", "string", "tristate"};

// The description of one feature. The owner argument of the constructor is not used: a
// description never enters an owner's component list.
class TFeatMatProps : public plat::TComponent {
 public:
  // The defaults: number 0, name "undefined", fkUndefined, empty comment and presets, not
  // sorted, no GUI element.
  explicit TFeatMatProps(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TFeatMatProps"; }

  // From another TFeatMatProps: all seven fields. Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;
  // Back to the defaults.
  void Clear();

  int32_t FeatNum() const { return FFeatNum; }
  void SetFeatNum(int32_t v) { FFeatNum = v; }
  const std::string& FeatName() const { return FFeatName; }
  void SetFeatName(const std::string& v) { FFeatName = v; }
  TFeatKind FeatKind() const { return FFeatKind; }
  void SetFeatKind(TFeatKind v) { FFeatKind = v; }
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& v) { FComment = v; }
  const std::string& PresetValues() const { return FPresetValues; }
  void SetPresetValues(const std::string& v) { FPresetValues = v; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v) { FSorted = v; }
  // Stored and copied, never used by the library.
  void* GUIElem() const { return FGUIElem; }
  void SetGUIElem(void* v) { FGUIElem = v; }

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  int32_t FFeatNum = 0;
  std::string FFeatName = "undefined";
  TFeatKind FFeatKind = fkUndefined;
  std::string FComment;
  std::string FPresetValues;
  bool FSorted = false;
  void* FGUIElem = nullptr;
};

// Values carry no kind of their own: the kind is checked when a value is set, and the
// getters test only the text. Values by kind: fkUndefined none (setting or reading one
// as text raises), fkInteger sign and digits, fkDouble a text that begins with a number
// written with ".", fkString anything, fkTriState "true", "false" (any case) or empty.
// Clearing gives "0" for fkInteger and fkDouble and the empty text otherwise. Doubles are
// written and read with the platform's locale-dependent conversions.
//
// Indexes outside 1..NFeatures or 1..NObjects make an operation do nothing (no event) and
// a read return the value named. Kind and text mismatches raise EQELDStructError with the
// component message; the platform's conversion errors pass as they are.
//
// Ownership: the matrix owns every description it holds and nothing else. FeatProps
// returns the matrix's own object, which the caller never frees; SetFeatProps copies the
// given description into the matrix's own, and the caller keeps (and frees) what it
// passed.
//
// A matrix holds at most MaxFeatMatValues values (NFeatures x NObjects): larger counts
// are refused by the setters and by Load.
class TFeatureMatrix : public plat::TComponent {
 public:
  static constexpr int64_t MaxFeatMatValues = int64_t{1} << 26;

  // An empty matrix (0 x 0) without handler.
  explicit TFeatureMatrix(plat::TComponent* AOwner = nullptr);
  ~TFeatureMatrix() override;

  plat::String ClassName() const override { return "TFeatureMatrix"; }

  // From another TFeatureMatrix: counts, descriptions (copied), values and its OnChange
  // handler; fires once, before the handler is taken. Other sources go to the platform's
  // Assign.
  void Assign(plat::TPersistent* Source) override;

  // ---- Counts ----

  int32_t NFeatures() const { return FNFeats; }
  int32_t GetNFeats() const { return FNFeats; }
  // Fewer features drop the descriptions and values beyond n; more append default
  // descriptions and empty values. Fires. A negative n is ignored; more than
  // MaxFeatMatValues values, or no memory for them, raise EQELDStructError with the
  // component message "not enough memory on heap" (nothing changed).
  void SetNFeatures(int32_t n) { SetNFeats(n); }
  void SetNFeats(int32_t n);
  int32_t NObjects() const { return FNObjs; }
  int32_t GetNObjs() const { return FNObjs; }
  // As SetNFeats, for the objects.
  void SetNObjects(int32_t n) { SetNObjs(n); }
  void SetNObjs(int32_t n);
  // SetNObjs(NObjs), then SetNFeats(NFeats); True, or False when either raised, or
  // (with nothing changed) when a count is negative or the values would be too many.
  bool Resize(int32_t NFeats, int32_t NObjs);
  // Frees every description; both counts 0. Fires.
  void Clear();
  // Every value becomes its feature's kind default; fires once per object.
  void ResetToDefault();

  // ---- Descriptions ----

  // The description of feature fix, owned by the matrix (valid until that feature is
  // removed or the matrix cleared, loaded or freed). Outside the range: the matrix's spare
  // description, reset to the defaults, which describes no feature.
  TFeatMatProps* FeatProps(int32_t fix) { return GetFeatProps(fix); }
  TFeatMatProps* GetFeatProps(int32_t fix);
  // Copies FeatMatProps into feature fix's description; fires. The caller keeps
  // FeatMatProps. Nothing for a null pointer.
  void SetFeatProps(int32_t fix, const TFeatMatProps* FeatMatProps);

  // ---- Values ----

  // The value text; empty outside; raises "feature n is undefined" for an fkUndefined
  // feature.
  std::string FeatVal(int32_t fix, int32_t obj) const { return GetFeatValStr(fix, obj); }
  std::string GetFeatValStr(int32_t fix, int32_t obj) const;
  // Stores FeatVal when it suits the feature's kind (the empty text suits every kind but
  // fkUndefined); fires.
  void SetFeatVal(int32_t fix, int32_t obj, const std::string& FeatVal) { SetFeatValStr(fix, obj, FeatVal); }
  void SetFeatValStr(int32_t fix, int32_t obj, const std::string& FeatVal);

  // The value as a 64-bit integer; 0 outside; raises "feature is not an integer" unless
  // the text is sign and digits.
  int64_t FeatValAsInt(int32_t fix, int32_t obj) const { return GetFeatValInt(fix, obj); }
  int64_t GetFeatValInt(int32_t fix, int32_t obj) const;
  // Stores the decimal text on an fkInteger, fkDouble or fkString feature, else raises
  // "feature is not of numeric or string type"; fires.
  void SetFeatValAsInt(int32_t fix, int32_t obj, int64_t FeatVal) { SetFeatValint(fix, obj, FeatVal); }
  void SetFeatValint(int32_t fix, int32_t obj, int64_t FeatVal);

  // The value as a Double; 0 outside; raises "feature is not a floating point number"
  // unless the text begins with a number written with ".".
  double FeatValAsDouble(int32_t fix, int32_t obj) const { return GetFeatValDouble(fix, obj); }
  double GetFeatValDouble(int32_t fix, int32_t obj) const;
  // Stores FloatToStr(FeatVal) on an fkDouble or fkString feature, else raises "feature
  // is not a floating point or string type"; fires.
  void SetFeatValAsDouble(int32_t fix, int32_t obj, double FeatVal) { SetFeatValDouble(fix, obj, FeatVal); }
  void SetFeatValDouble(int32_t fix, int32_t obj, double FeatVal);

  // The value as a tri-state; tsUndefined outside; raises "feature is not a tri-state
  // value" unless the text is "true", "false" (any case) or empty.
  Qel_qelbase::TTriState FeatValAsTriState(int32_t fix, int32_t obj) const { return GetFeatValTriState(fix, obj); }
  Qel_qelbase::TTriState GetFeatValTriState(int32_t fix, int32_t obj) const;
  // Stores "true", "false" or the empty text on an fkTriState or fkString feature, else
  // raises "feature is not a tri-state or string type"; fires.
  void SetFeatValAsTriState(int32_t fix, int32_t obj, Qel_qelbase::TTriState FeatVal) {
    SetFeatValTriState(fix, obj, FeatVal);
  }
  void SetFeatValTriState(int32_t fix, int32_t obj, Qel_qelbase::TTriState FeatVal);

  // Stores FeatVal for every object of feature fix; False outside. The text must suit the
  // kind, here without the empty-text exemption for fkInteger and fkDouble. Fires; True.
  bool Fill(int32_t fix, const std::string& FeatVal);
  // The same for a feature that must be exactly fkInteger, fkDouble or fkTriState.
  bool Fill(int32_t fix, int64_t FeatVal);
  bool Fill(int32_t fix, double FeatVal);
  bool Fill(int32_t fix, Qel_qelbase::TTriState FeatVal);

  // ---- Objects and features ----

  // Every value of object obj becomes its kind default; fires.
  void ClearObject(int32_t obj);
  // Every value of feature feat becomes its kind default; fires.
  void ClearFeature(int32_t feat);
  // All values of object Source copied to object Target; fires.
  void CopyObject(int32_t Source, int32_t Target);
  // obj 1..NObjects: one object more, objects obj.. move one down, object obj holds the
  // kind defaults. Fires three times.
  void InsertObject(int32_t obj);
  // Objects after obj move one up; one object less. Fires twice.
  void RemoveObject(int32_t obj);
  // feat 1..NFeatures + 1: one feature more, descriptions and values of features feat..
  // move one right, feature feat has a default description and empty values. Fires twice.
  void InsertFeature(int32_t feat);
  // Descriptions and values after feat move one left; one feature less. Fires twice.
  void RemoveFeature(int32_t feat);

  // The first feature whose name equals Name without regard to case (A-Z); -1 when none.
  int32_t FindFeatName(const std::string& Name) const;
  // The first feature numbered Num; -1 when none.
  int32_t FindFeatNum(int32_t Num) const;
  // Features IxFrom..IxTo (both 0: all; clamped, swapped when reversed) are numbered
  // FirstNum, FirstNum + Delta, ... Fires nothing.
  void RenumberFeatures(int32_t IxFrom, int32_t IxTo, int32_t FirstNum, int32_t Delta);
  // Features of the range take the kind; values stay. Fires nothing.
  void SetFeatType(int32_t IxFrom, int32_t IxTo, TFeatKind FeatKind);
  // Names features IxFrom..IxTo (both 0: all; otherwise both must lie within
  // 1..NFeatures, swapped when reversed) from Template, feature i numbered FirstNum +
  // (i - low) x Delta. Placeholders "<%" kind parameter "%>": D the number and I the index
  // (parameter w: -w digits with zeros, 0 plain, w right-aligned in w characters), H the
  // number in w hexadecimal digits, T the current date and time in the format of the
  // parameter. 0 done; -1 bad range; -2 template error (the features before the faulty
  // one keep their new names). Fires nothing.
  int32_t GenerateFeatNames(const std::string& Template, int32_t IxFrom, int32_t IxTo, int32_t FirstNum, int32_t Delta);

  // ---- Files ----

  // Writes the matrix as keyword lines ending in CR LF. Line breaks in texts are written as
  // "\n" and "\r" (a backslash that would read as such an escape is written as "\\"), so
  // that a text reads back the same but for blanks at its ends: the format separates fields
  // by blanks, and Load strips the trailing blanks of every description text (name,
  // comment, preset values) and both outer blanks of every value (" a b " reads back as
  // " a b" as a name and "a b" as a value). The platform's input/output errors pass.
  void Save(const std::string& FName) const;
  void SaveToOpenFile(plat::TextFile& F) const;
  // Reads a file: 0 read, -1 no such file, -2 nothing of a feature matrix in it, -3 a
  // malformed file (what was read before the fault stays). Opening errors pass.
  int32_t Load(const std::string& FName);
  // Clears, then reads from the open file: 0 when a "featdef" or "featvals" section was
  // met, -1 when neither was, -2 on a malformed file: a number that does not convert, a
  // description section with fewer lines than its count, a value section whose feature
  // count differs from the descriptions read or whose counts are negative or exceed
  // MaxFeatMatValues (checked before anything is allocated), a "#" line, description or
  // value line that the end of the file ends without a line end (the writer ends every
  // line, so such a line may have been cut short), or a file whose sections are not
  // followed by the end line "#featend" (after the values, with empty lines between at
  // most): the writer always ends with it, so a file without it was cut short. The end
  // line itself may end the file without a line end. Fires twice: on clearing and when
  // the reading ends.
  int32_t LoadFromOpenFile(plat::TextFile& F);

  // Calls OnChange(this) when assigned.
  void Changed();

  plat::TNotifyEvent OnChange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  bool ValidFeat(int32_t fix) const { return fix >= 1 && fix <= FNFeats; }
  bool ValidCell(int32_t fix, int32_t obj) const { return ValidFeat(fix) && obj >= 1 && obj <= FNObjs; }
  TFeatKind KindOf(int32_t fix) const { return FFeatProps[static_cast<size_t>(fix - 1)]->FeatKind(); }
  std::string& Value(int32_t fix, int32_t obj) {
    return FFeatVals[static_cast<size_t>(fix - 1)][static_cast<size_t>(obj - 1)];
  }
  const std::string& Value(int32_t fix, int32_t obj) const {
    return FFeatVals[static_cast<size_t>(fix - 1)][static_cast<size_t>(obj - 1)];
  }
  // Raises unless text suits the kind of feature fix.
  QEL_HIDDEN void CheckText(int32_t fix, const std::string& text, bool allowEmpty) const;
  [[noreturn]] QEL_HIDDEN void Fail(const std::string& reason) const;
  // New counts for descriptions and values, keeping what remains; no event.
  QEL_HIDDEN void ResizeStore(int32_t nFeats, int32_t nObjs);
  QEL_HIDDEN bool ReadFeatDef(plat::TextFile& F, const std::string& rest);
  QEL_HIDDEN bool ReadFeatVals(plat::TextFile& F, const std::string& rest);

  int32_t FNFeats = 0;
  int32_t FNObjs = 0;
  std::vector<std::unique_ptr<TFeatMatProps>> FFeatProps;
  std::vector<std::vector<std::string>> FFeatVals;  // [feature - 1][object - 1]
  std::unique_ptr<TFeatMatProps> FSpareProps;       // handed out for indexes outside
};

}  // namespace Qel_dstruct

QEL_API_END
