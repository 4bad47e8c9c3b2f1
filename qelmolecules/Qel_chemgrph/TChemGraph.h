// TChemGraph: a graphic control that draws its connection table. Included by
// qelmolecules/Qel_chemgrph.h.
//
// Mapping. An atom at (X, Y) is drawn at (round(X*Scale + XOffset), round(Y*Scale +
// YOffset)); z is not drawn. Paint fits the molecule into the control less an 8-pixel
// margin (ShowMoleculeInABox into the box), limits the mean bond length to MaxBondLeng
// pixels and sizes the label font from the bond length (8 to 20 points). The mapping of
// the last drawing is kept: pointer positions are taken back through it.
//
// Display attributes of an atom live in its AtDispAtb: colour in bits 0 to 25, bit 31 set
// = no colour of its own (the structure colour is used), bit 28 bold, bit 29 inverse
// (label in the background colour on a box of the atom's colour), bit 30 italic.
//
// Painting. Every change of Structure paints the control at once through the table's
// OnChange, and so do the setters of the drawing properties; SuppressPaint switches this
// off. The picture is composed on a bitmap of the control's size and copied in one step.
//
// The platform here has no Align or StyleElements for controls; the control has neither.
#pragma once

#include <array>
#include <string>

#include "platform/plat_controls/controls.h"
#include "qelcore/Qel_qelbase.h"
#include "qelmolecules/Qel_chemgrph/Qel_chemgrph_base.h"
#include "qelmolecules/Qel_cstruct.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_chemgrph {

class TChemGraph : public plat::TGraphicControl {
 public:
  // 300 x 200 pixels, maroon on the button face colour in a raised frame, skeleton mode,
  // bonds at most 30 pixels long, an empty structure.
  explicit TChemGraph(plat::TComponent* AOwner = nullptr);
  ~TChemGraph() override;
  TChemGraph(const TChemGraph&) = delete;
  TChemGraph& operator=(const TChemGraph&) = delete;

  plat::String ClassName() const override { return "TChemGraph"; }

  // ---- properties (the setters of a drawing property repaint when the value changed) ----
  plat::TColor ColorBkg() const { return FColorBakG; }
  void SetColorBkg(plat::TColor Value);
  // csBWG: grey $808080 and white frame lines; csSystem: the system's shadow and
  // highlight colours. The dark line stays black.
  Qel_qelbase::TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(Qel_qelbase::TColorScheme Value);
  plat::TColor ColorStructure() const { return FMolColor; }
  void SetColorStructure(plat::TColor Value);
  TCGDispMode DisplayMode() const { return FDispMode; }
  void SetDisplayMode(TCGDispMode Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);
  // Upper limit of the drawn mean bond length in pixels; 0 or less: no limit.
  int32_t MaxBondLeng() const { return FMaxBondLeng; }
  void SetMaxBondLeng(int32_t Value);
  // Draws the coordinates as pixels, without fitting.
  bool DrawUnscaled() const { return FDrawAsIs; }
  void SetDrawUnscaled(bool Value);
  // Switching it off paints.
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);
  // The molecule, owned by the control.
  Qel_cstruct::TCTab* Structure() const { return FStructure; }

  // The atom's own colour (bits 0 to 25 of AtDispAtb); 0 outside 1..NAtoms. Writing gives
  // the atom that colour (clearing bit 31) and paints; atoms outside are ignored.
  plat::TColor AtColor(int32_t AtIx) const;
  void SetAtColor(int32_t AtIx, plat::TColor Value);
  // The visual attribute (bits 28 to 30: 1 bold, 2 inverse, 4 italic); 0 outside. A
  // written value of 8 or more also sets bit 31 (no colour of its own).
  int32_t AtVisAttrib(int32_t AtIx) const;
  void SetAtVisAttrib(int32_t AtIx, int32_t Value);
  // The clip rectangle of drawing with clipping (0, 0, 800, 600 at first); no repaint.
  int32_t ClipBoundary(TDirection d) const { return FClipBounds[d]; }
  void SetClipBoundary(TDirection d, int32_t Value) { FClipBounds[d] = Value; }

  TMoveOverStructEvent OnMoveOverStruct;

  // ---- drawing ----
  // Draws the structure fitted into the box (llx, lly)-(urx, ury) of Canvas, the mean bond
  // at most MaxBondLeng pixels (0 or less: no limit), with no frame or background. The
  // canvas's font becomes "Courier New" of the fitted size; its font style is kept.
  void ShowMoleculeInABox(plat::TCanvas* Canvas, TCGDispMode DispMode, int32_t llx, int32_t lly, int32_t urx,
                          int32_t ury, int32_t MaxBondLeng);

  // ---- pointer queries and layout (positions in structure coordinates) ----
  // The ring nearest to (x, y): among the smallest rings through the six atoms nearest
  // to the point, the one whose atoms lie closest in sum; RingSize 0 when there is none.
  // Every AtFlag is 0 afterwards.
  void FindRingNextToCursor(float x, float y, Qel_cstruct::RingType& Ring);
  // The chain through the atom of at most two bonds nearest to (x, y), grown both ways
  // along atoms of two bonds up to and including the first atom of another bond count,
  // listed from its left end to its right end; a ring of two-bonded atoms ends where the
  // walk comes back to its start, and no atom is listed twice. Returns the number of
  // atoms listed (0 when no atom has at most two bonds).
  int32_t FindChainNexttoCursor(float x, float y, Qel_cstruct::AtListType& ChainAtoms) const;
  // 100 x NAtoms steps of a random search that moves one atom (two on even steps) by up
  // to IdealDist, with the moves shrinking and then growing again, and keeps a move
  // whenever the layout's score does not fall: bonds are pulled to IdealDist, the atoms
  // two bonds apart to 1.732 IdealDist, atoms not bonded are pushed apart. Uses the
  // platform's pseudo-random generator. Nothing happens for IdealDist 0 or less.
  void OptimizeMolShape(int32_t IdealDist);

 protected:
  void Paint() override;
  // The default handling of the mouse move, then the nearest atom to the pointer is
  // reported through MoveOverStruct.
  void WndProc(plat::TMessage& Message) override;
  // Fires OnMoveOverStruct when assigned.
  virtual void MoveOverStruct(int32_t ClosestAtom, double Dist, plat::TShiftState Shift, double rMousePosX,
                              double rMousePosY);

  // Draws the structure with the given mapping (kept as the last drawing's); Clip keeps
  // the bonds 4 pixels and the labels 40 pixels inside ClipBoundary.
  void DrawMolRaw(TCGDispMode DispMode, double Scale, double XOffset, double YOffset, bool Clip, plat::TCanvas* Canvas);
  // The bonds of one atom (with Once only those to higher-numbered atoms), stopped short
  // of the labels the mode draws.
  void DrawConnections(int32_t AtIx, bool Once, TCGDispMode DispMode, double Scale, double XOffset, double YOffset,
                       bool Clip, plat::TCanvas* Canvas);
  // The label of one atom in its colour and visual attribute.
  void DispElemSymb(int32_t AtIx, TCGDispMode DispMode, double Scale, double XOffset, double YOffset, bool Clip,
                    plat::TCanvas* Canvas);
  // The label text of the atom: its symbol with the hydrogens and charge its bonds and
  // charge call for ("NH", "NH3+", "OH", "O-", "Cl-"); returns the length.
  int32_t ConstructElemSymb(int32_t AtIx, std::string& Symb) const;

 private:
  QEL_HIDDEN void StructureHasChanged(plat::TObject* Sender);
  QEL_HIDDEN void DrawFrame(plat::TCanvas* C, int32_t W, int32_t H);
  QEL_HIDDEN void DrawBondLine(plat::TCanvas* Canvas, int32_t x1, int32_t y1, int32_t Lo, int32_t x2, int32_t y2,
                               int32_t Ln, int32_t u, uint8_t Order, bool Clip);
  // The label length DrawConnections allows for the atom in the mode.
  QEL_HIDDEN int32_t LabelLength(int32_t AtIx, TCGDispMode DispMode) const;
  // Fits the molecule into a box of BoxW x BoxH pixels centred on (Cx, Cy): Scale,
  // offsets and font size.
  QEL_HIDDEN void FitIntoBox(double BoxW, double BoxH, int32_t Cx, int32_t Cy, int32_t MaxBond, double& Scale,
                             double& XOffset, double& YOffset, int32_t& FontSize) const;
  QEL_HIDDEN double ShapeScore(double IdealDist) const;

  plat::TColor FColorBakG;
  plat::TColor FMolColor;
  plat::TColor FColBlackLine;
  plat::TColor FColGrayLine;
  plat::TColor FColWhiteLine;
  Qel_qelbase::TColorScheme FColorScheme = Qel_qelbase::csBWG;
  std::array<double, 3> FTransForm{1, 0, 0};  // scale, x offset, y offset
  int32_t FMaxBondLeng = 30;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsRaised;
  std::array<int32_t, 4> FClipBounds{0, 0, 800, 600};
  TCGDispMode FDispMode = dmSkeleton;
  bool FSuppressPaint = false;
  bool FDrawAsIs = false;
  bool FCreating = true;
  Qel_cstruct::TCTab* FStructure = nullptr;
};

}  // namespace Qel_chemgrph

QEL_API_END
