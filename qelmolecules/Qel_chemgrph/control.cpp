// TChemGraph: creation, properties and the display attributes of atoms.
#include "qelmolecules/Qel_chemgrph.h"
#include "qelmolecules/Qel_chemgrph/internal/attributes.h"

namespace Qel_chemgrph {

using namespace plat;
using Qel_cstruct::CTElem;
using Qel_cstruct::TCTab;

using namespace attributes;

// Defaults are set in the initialiser list, and the frame's grey and white follow the csBWG scheme
// set on FColorScheme; the table is created last, and FCreating stays true until its change
// handler is in place.
TChemGraph::TChemGraph(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FColorBakG(clBtnFace),
      FMolColor(clMaroon),
      FColBlackLine(clBlack),
      FColGrayLine(0x808080),
      FColWhiteLine(clWhite) {
  SetBounds(Left(), Top(), 300, 200);
  Canvas()->Font()->SetName("Courier New");
  Canvas()->Font()->SetSize(14);
  Canvas()->Font()->SetStyle({});
  FStructure = new TCTab(nullptr);
  FStructure->OnChange = [this](TObject* Sender) { StructureHasChanged(Sender); };
  FCreating = false;
}

TChemGraph::~TChemGraph() {
  // The handler is detached first, so that nothing the table does while it is being deleted
  // reaches Paint.
  FStructure->OnChange = nullptr;
  delete FStructure;
}

void TChemGraph::StructureHasChanged(TObject*) { Paint(); }

void TChemGraph::SetColorBkg(TColor Value) {
  if (Value == FColorBakG) return;
  FColorBakG = Value;
  Paint();
}

void TChemGraph::SetColorScheme(Qel_qelbase::TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  // Only csBWG keeps the fixed grey and white; any other scheme takes the system's shadow and
  // highlight colours.
  if (Value == Qel_qelbase::csBWG) {
    FColGrayLine = 0x808080;
    FColWhiteLine = clWhite;
  } else {
    FColGrayLine = clBtnShadow;
    FColWhiteLine = clBtnHighlight;
  }
  Paint();
}

void TChemGraph::SetColorStructure(TColor Value) {
  if (Value == FMolColor) return;
  FMolColor = Value;
  Paint();
}

void TChemGraph::SetDisplayMode(TCGDispMode Value) {
  if (Value == FDispMode) return;
  FDispMode = Value;
  Paint();
}

void TChemGraph::SetFrameStyle(Qel_qelbase::TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Paint();
}

void TChemGraph::SetMaxBondLeng(int32_t Value) {
  if (Value == FMaxBondLeng) return;
  FMaxBondLeng = Value;
  Paint();
}

void TChemGraph::SetDrawUnscaled(bool Value) {
  if (Value == FDrawAsIs) return;
  FDrawAsIs = Value;
  Paint();
}

void TChemGraph::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  // Only switching off paints, so the picture catches up with changes made meanwhile; switching on
  // leaves the last drawing standing.
  if (!Value) Paint();
}

TColor TChemGraph::AtColor(int32_t AtIx) const {
  // A 0 returned here cannot be told from an atom whose colour bits are 0.
  if (AtIx < 1 || AtIx > FStructure->NAtoms()) return 0;
  return static_cast<TColor>(static_cast<uint32_t>(FStructure->GetAtomEntries(AtIx).AtDispAtb) & ColorBits);
}

void TChemGraph::SetAtColor(int32_t AtIx, TColor Value) {
  if (AtIx < 1 || AtIx > FStructure->NAtoms()) return;
  CTElem e = FStructure->GetAtomEntries(AtIx);
  // The display attribute bits in VisBits are kept, and any bits of Value outside ColorBits are
  // dropped before it replaces the old colour.
  const uint32_t atb = (static_cast<uint32_t>(e.AtDispAtb) & VisBits) | (static_cast<uint32_t>(Value) & ColorBits);
  e.AtDispAtb = static_cast<int32_t>(atb);
  FStructure->SetAtomEntries(AtIx, e);
  Paint();
}

int32_t TChemGraph::AtVisAttrib(int32_t AtIx) const {
  if (AtIx < 1 || AtIx > FStructure->NAtoms()) return 0;
  // Bits 28 to 30 come back as 0 to 7; for example, bits 28 and 30 set give 5, bold and italic.
  return static_cast<int32_t>((static_cast<uint32_t>(FStructure->GetAtomEntries(AtIx).AtDispAtb) >> 28) & 7u);
}

void TChemGraph::SetAtVisAttrib(int32_t AtIx, int32_t Value) {
  if (AtIx < 1 || AtIx > FStructure->NAtoms()) return;
  CTElem e = FStructure->GetAtomEntries(AtIx);
  // Value is shifted in from bit 28 up, so 9 sets bold plus bit 31, no colour of its own.
  const uint32_t atb = (static_cast<uint32_t>(e.AtDispAtb) & ~VisBits) | (static_cast<uint32_t>(Value) << 28);
  e.AtDispAtb = static_cast<int32_t>(atb);
  FStructure->SetAtomEntries(AtIx, e);
  Paint();
}

}  // namespace Qel_chemgrph
