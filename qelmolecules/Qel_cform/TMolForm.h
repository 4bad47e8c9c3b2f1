// TMolForm: a graphic control that keeps, weighs, compares, searches and draws one
// molecular formula. Included by qelmolecules/Qel_cform.h.
//
// Reading a formula. A part is an optional mass number, an element symbol and an optional
// count: "13C", "H2", "16 O 2". Letters in a row form one symbol, compared with the
// element symbols without regard to case, so neighbouring symbols need a digit or a
// separator (blank, comma or point) between them: "CO2" is cobalt, "C O2" carbon
// dioxide; "D" is hydrogen of mass 2. A part without a mass number takes the element's
// principal isotope, one without a count counts 1. ScanMolFormula also knows one level of
// groups, "Ca(O H)2"; the number after the first ")" multiplies every part up to it.
// Reading stops silently at the first part that makes no sense (an unknown symbol, a
// mass number above MaxFormMass, a count above MaxFormCount) and keeps the parts before
// it; it also stops when a 21st part would be stored, and reports that.
//
// Weights. ChemMolWgt and ExactMolWgt weigh each part with its element's tabulated
// standard weight and principal-isotope mass and ignore the parts' mass numbers: a
// formula with "13C" or "D" weighs as if it held the ordinary isotope. Only
// NominalMolWgt uses the mass numbers.
//
// Painting. Mass numbers are drawn raised in a smaller size (ivSpecial: only those that
// differ from the principal isotope), counts above 1 lowered in that size. Transparent
// leaves the parent's pixels around the letters. Paint also sets the control's height
// to fit the font. "Repaint" below means Invalidate while Transparent is on and a direct
// Paint otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/plat_controls/controls.h"
#include "qelmolecules/Qel_cform/Qel_cform_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cform {

class TMolForm : public plat::TGraphicControl {
 public:
  // 120 x 28 pixels, the formula H2O (two parts, 1H2 and 16O), centred, black on the
  // button face colour, mass numbers ivSpecial, deuterium drawn as "D".
  explicit TMolForm(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TMolForm"; }

  // ---- properties ----
  plat::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(plat::TAlignment Value);
  plat::TColor ColorBkg() const { return FColorBkg; }
  void SetColorBkg(plat::TColor Value);
  plat::TColor ColorTxt() const { return FColorTxt; }
  void SetColorTxt(plat::TColor Value);
  TIsotVisib IsotopeVis() const { return FIsotVis; }
  void SetIsotopeVis(TIsotVisib Value);
  // Reads AsString(1); writing keeps the text (drawn as it stands under ShowAsText),
  // empties the formula and reads it with ScanMolFormula.
  std::string MolFormula() const { return AsString(1); }
  void SetMolFormula(const std::string& Value);
  bool ShowAsText() const { return FShowAsText; }
  void SetShowAsText(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool UseDeuterium() const { return FUseDeuterium; }
  void SetUseDeuterium(bool Value);

  // Number of parts; a write outside 1..20 is ignored.
  int32_t NumAtoms() const { return FBFLeng; }
  void SetNumAtoms(int32_t Value);
  // Atomic number, mass number and count of part i: 0 for i outside 1..NumAtoms, where
  // writes are ignored too. Writes do not repaint; they ignore atomic numbers outside
  // 1..103, mass numbers outside 0..MaxFormMass and negative counts.
  int32_t AtNum(int32_t i) const;
  void SetAtNum(int32_t i, int32_t Value);
  int32_t AtWgt(int32_t i) const;
  void SetAtWgt(int32_t i, int32_t Value);
  int32_t AtCnt(int32_t i) const;
  void SetAtCnt(int32_t i, int32_t Value);

  // True when the last ScanMolFormula or ReadFromString (also through MolFormula) met
  // more parts than the formula holds and kept the first MaxFormParts of them.
  bool Truncated() const { return FTruncated; }

  // ---- reading and writing ----
  // Reads a formula with groups (see above) into the parts, then repaints. Returns false
  // when parts beyond the 20th were dropped.
  bool ScanMolFormula(const std::string& Instring);
  // Reads parts without groups ("(" and ")" end the reading), keeping those with a count
  // above 0, then repaints. Returns false when parts beyond the 20th were dropped.
  bool ReadFromString(const std::string& Instring);
  // Reads one part from the 1-based position Index (below 1 counts as 1) and leaves Index
  // on the character that ended it: AtNr = atomic number, AtWt = mass number, AtNum =
  // count. False (and all three 0) when no valid part stands there.
  bool ScanNextFormPart(const std::string& Instring, int32_t& Index, int32_t& AtNr, int32_t& AtWt,
                        int32_t& AtNum) const;
  // Every part followed by one blank; Fmt 1 writes mass number, symbol and count ("1H2
  // 16O "), which reads back to the same parts, any other Fmt symbol and count ("H2 O ").
  std::string AsString(int32_t Fmt) const;

  // 0 when this formula and Other hold the same atoms (per element and mass number), 2
  // when Other holds all of this one's and more, 1 when this one holds all of Other's
  // and more, -1 when each holds atoms the other lacks, -2 when either is empty (or
  // Other is nullptr).
  int32_t CompareTo(const TMolForm* Other) const;

  // No text, no parts; repaints.
  void Clear();
  // Repaints.
  void ShowIt();

  // ---- weights (see above: the two Double weights ignore the mass numbers) ----
  double ChemMolWgt() const;
  double ExactMolWgt() const;
  // Sum of mass number x count; held at INT32_MAX should it ever exceed that.
  int32_t NominalMolWgt() const;

  // ---- formula search ----
  // Prepares a search for the formula of mass Mass: HighF gives the parts (elements and
  // mass numbers) and the highest count of each, LowF the lowest count of each part
  // position (negative bounds count as 0). Always true.
  bool InitFindFormula(double Mass, double Tol, const TFormulaRec& LowF, const TFormulaRec& HighF);
  // Steps the counts downwards from HighF's, the last part fastest, to the next formula
  // whose nominal mass equals Mass rounded (halves to even) / whose exact mass lies
  // within Tol of Mass; with CheckPlausibility only formulas with H + halogens <= 2 C + N
  // + 2 count. On success the control's formula becomes it (a further call goes on with
  // the next candidate); on failure the formula stays and the counts start over. False
  // also when HighF has no parts. Counts whose masses can no longer reach the target are
  // skipped without changing the hits or their order. Qel_qelbase::AbortMathProc stops
  // the search with false, the formula kept and the counts where it stopped (a further
  // call goes on from there). Repaints in every case.
  bool FindFormulaNominalMass(bool CheckPlausibility);
  bool FindFormulaExactMass(bool CheckPlausibility);

  // From another TMolForm: everything but the font and the size (the search state
  // included), then repaints; other sources as the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;
  void Paint() override;

 private:
  std::string ChemElem(int32_t AtNr, int32_t AtWt, int32_t AtCount, int32_t Fmt) const;
  // Empties the parts (not the text).
  QEL_HIDDEN void ClearParts();
  // Stores a part after the last; false when all slots are taken.
  QEL_HIDDEN bool AppendPart(int32_t AtNr, int32_t AtWt, int32_t AtCount);
  QEL_HIDDEN bool FindFormulaIntern(bool ExactMode, bool CheckPlausibility);
  QEL_HIDDEN bool Plausible() const;
  // Steps FPermutCnt once; true when the enumeration is over.
  QEL_HIDDEN bool StepCounts();
  QEL_HIDDEN void Redraw();
  bool ValidPart(int32_t i) const { return i >= 1 && i <= FBFLeng; }

  plat::TAlignment FAlignment = plat::taCenter;
  plat::TColor FColorBkg;
  plat::TColor FColorTxt;
  int32_t FBFLeng = 2;
  std::array<int32_t, MaxFormParts> FPermutCnt{};
  double FMassBForm = 0;
  double FTolBForm = 0.05;
  bool FUseDeuterium = true;
  bool FShowAsText = false;
  bool FTransparent = false;
  std::string FFormulStr = "H2O";
  std::array<uint8_t, MaxFormParts> FAtNum{};
  std::array<uint16_t, MaxFormParts> FAtWgt{};
  std::array<int32_t, MaxFormParts> FAtCnt{};
  TIsotVisib FIsotVis = ivSpecial;
  TFormulaRec FLowBForm;
  TFormulaRec FHighBForm;
  bool FTruncated = false;
};

}  // namespace Qel_cform

QEL_API_END
