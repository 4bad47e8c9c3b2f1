// TMolForm: creation, properties and assignment.
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"

namespace Qel_cform {

using namespace plat;

// This stores the parts of the default text "H2O" directly: FBFLeng starts at 2, with mass 1
// hydrogen counted twice and mass 16 oxygen once. SetBounds keeps the position and sets only the
// size.
TMolForm::TMolForm(TComponent* AOwner) : TGraphicControl(AOwner), FColorBkg(clBtnFace), FColorTxt(clBlack) {
  FAtNum[0] = 1;
  FAtWgt[0] = 1;
  FAtCnt[0] = 2;
  FAtNum[1] = 8;
  FAtWgt[1] = 16;
  FAtCnt[1] = 1;
  SetBounds(Left(), Top(), 120, 28);
}

void TMolForm::Redraw() {
  // A transparent control needs its parent's pixels beneath it first.
  if (FTransparent)
    Invalidate();
  else
    Paint();
}

void TMolForm::ShowIt() { Redraw(); }

// Zeroing all 20 slots means that a later SetNumAtoms raising the length exposes empty parts
// rather than old ones.
void TMolForm::ClearParts() {
  FBFLeng = 0;
  FAtNum.fill(0);
  FAtWgt.fill(0);
  FAtCnt.fill(0);
}

// Truncated is cleared as well, since no reading has dropped parts now.
void TMolForm::Clear() {
  FFormulStr.clear();
  FTruncated = false;
  ClearParts();
  Redraw();
}

// ---- properties ----

void TMolForm::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Redraw();
}

// This repaints with Paint whatever Transparent is, as SetColorTxt does.
void TMolForm::SetColorBkg(TColor Value) {
  if (Value == FColorBkg) return;
  FColorBkg = Value;
  Paint();
}

void TMolForm::SetColorTxt(TColor Value) {
  if (Value == FColorTxt) return;
  FColorTxt = Value;
  Paint();
}

void TMolForm::SetIsotopeVis(TIsotVisib Value) {
  if (Value == FIsotVis) return;
  FIsotVis = Value;
  Redraw();
}

void TMolForm::SetShowAsText(bool Value) {
  if (Value == FShowAsText) return;
  FShowAsText = Value;
  Redraw();
}

void TMolForm::SetUseDeuterium(bool Value) {
  if (Value == FUseDeuterium) return;
  FUseDeuterium = Value;
  Redraw();
}

void TMolForm::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // The choice is made on the new value, the same choice Redraw makes.
  if (FTransparent)
    Invalidate();
  else
    Paint();
}

void TMolForm::SetMolFormula(const std::string& Value) {
  // The text is kept as given, so ShowAsText draws it even when ScanMolFormula stopped early or
  // dropped parts.
  FFormulStr = Value;
  ClearParts();
  ScanMolFormula(Value);
  Redraw();
}

void TMolForm::SetNumAtoms(int32_t Value) {
  // Only the length changes: slots beyond the old length keep whatever they hold, and nothing is
  // repainted.
  if (Value >= 1 && Value <= MaxFormParts) FBFLeng = Value;
}

int32_t TMolForm::AtNum(int32_t i) const { return ValidPart(i) ? FAtNum[static_cast<size_t>(i - 1)] : 0; }

void TMolForm::SetAtNum(int32_t i, int32_t Value) {
  // The range check keeps the value inside the 8-bit slot.
  if (ValidPart(i) && Value >= 1 && Value <= Qel_cdata::MaxAtomicNumber)
    FAtNum[static_cast<size_t>(i - 1)] = static_cast<uint8_t>(Value);
}

int32_t TMolForm::AtWgt(int32_t i) const { return ValidPart(i) ? FAtWgt[static_cast<size_t>(i - 1)] : 0; }

void TMolForm::SetAtWgt(int32_t i, int32_t Value) {
  // 0..MaxFormMass is exactly the range of the 16-bit slot.
  if (ValidPart(i) && Value >= 0 && Value <= MaxFormMass)
    FAtWgt[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(Value);
}

int32_t TMolForm::AtCnt(int32_t i) const { return ValidPart(i) ? FAtCnt[static_cast<size_t>(i - 1)] : 0; }

void TMolForm::SetAtCnt(int32_t i, int32_t Value) {
  // A count of 0 is accepted; ChemElem then writes nothing for that part.
  if (ValidPart(i) && Value >= 0) FAtCnt[static_cast<size_t>(i - 1)] = Value;
}

// ---- assignment ----

void TMolForm::Assign(TPersistent* Source) {
  // Only another TMolForm is copied field by field; any other source goes to the base class.
  auto* src = dynamic_cast<TMolForm*>(Source);
  if (src == nullptr) {
    TGraphicControl::Assign(Source);
    return;
  }
  FAlignment = src->FAlignment;
  FColorBkg = src->FColorBkg;
  FColorTxt = src->FColorTxt;
  FBFLeng = src->FBFLeng;
  // The search counts and bounds come along, so a FindFormula call on this control continues the
  // source's search.
  FPermutCnt = src->FPermutCnt;
  FMassBForm = src->FMassBForm;
  FTolBForm = src->FTolBForm;
  FUseDeuterium = src->FUseDeuterium;
  FShowAsText = src->FShowAsText;
  FTransparent = src->FTransparent;
  FFormulStr = src->FFormulStr;
  FAtNum = src->FAtNum;
  FAtWgt = src->FAtWgt;
  FAtCnt = src->FAtCnt;
  FIsotVis = src->FIsotVis;
  FLowBForm = src->FLowBForm;
  FHighBForm = src->FHighBForm;
  FTruncated = src->FTruncated;
  Redraw();
}

void TMolForm::AssignTo(TPersistent* Dest) {
  // Delegating to the destination's Assign keeps one field list for both directions of copying.
  if (auto* dst = dynamic_cast<TMolForm*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

}  // namespace Qel_cform
