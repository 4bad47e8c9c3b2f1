// TChemGraph: the picture of the control, the fitting into a box, bonds and labels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/plat_math.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_chemgrph.h"
#include "qelmolecules/Qel_chemgrph/internal/attributes.h"

namespace Qel_chemgrph {

using namespace plat;
using Qel_cstruct::TCTab;

namespace {

// Maps a model coordinate to a pixel as v * Scale + Offset, so v 2 at Scale 50 and Offset 10 gives
// 110; a NaN result fails the first test and comes out as -1000000000.
Integer MapCoord(double v, double Scale, double Offset) {
  const double m = v * Scale + Offset;
  // Far outside any canvas: kept within the range the drawing routines take.
  if (!(m > -1e9)) return -1000000000;
  if (m > 1e9) return 1000000000;
  return static_cast<Integer>(Round(static_cast<Extended>(m)));
}

Integer RoundInt(double v) { return static_cast<Integer>(Round(static_cast<Extended>(v))); }

// d moved by Amount towards Target.
Integer Towards(Integer d, Integer Target, Integer Amount) { return Target >= d ? d + Amount : d - Amount; }

}  // namespace

// Scale is the smaller of the two box-to-extent ratios, so the longer side of the molecule fills
// its side of the box, and the extents' middle lands on (Cx, Cy); MaxBond > 0 caps the mean x-y
// bond length b at MaxBond pixels.
void TChemGraph::FitIntoBox(double BoxW, double BoxH, int32_t Cx, int32_t Cy, int32_t MaxBond, double& Scale,
                            double& XOffset, double& YOffset, int32_t& FontSize) const {
  double minX = 0, minY = 0, maxX = 0, maxY = 0, centX = 0, centY = 0;
  const double b = FStructure->CalcMolExtents(minX, minY, maxX, maxY, centX, centY);
  const double cx = (minX + maxX) / 2;
  const double cy = (minY + maxY) / 2;
  // A zero extent on one axis gives that axis the box size itself as its ratio, so the other axis
  // decides the scale.
  const double sx = maxX == minX ? BoxW : BoxW / (maxX - minX);
  const double sy = maxY == minY ? BoxH : BoxH / (maxY - minY);
  Scale = std::min(sx, sy);
  if (MaxBond > 0) {
    // Extents 0..400 by 0..100 in a 184 x 84 box give sx 0.46 and sy 0.84, so Scale is 0.46; with
    // MaxBond 30 and b 100, m is 0.3, which wins. Without bonds, b is 0 and Scale is at most
    // MaxBond.
    const double m = b <= 0 ? MaxBond : MaxBond / b;
    if (m < Scale) Scale = m;
  }
  XOffset = Cx - Scale * cx;
  YOffset = Cy - Scale * cy;
  const double size = Scale * b / 5;
  // The font grows with the drawn bond length: Scale 0.3 and b 100 give 6 + 4 = 10 points. The
  // result is held to 8..20, and a huge or NaN size takes 20.
  FontSize = std::clamp(std::fabs(size) < 1e6 ? RoundInt(size) + 4 : 20, 8, 20);
}

// Draws over the whole area with the brush the caller has set; Paint has set it to the background
// colour. fsNone and fsSimple draw only the outline rectangle, and fsNone's outline is the
// background colour. The other styles draw it one pixel smaller, then a top-left and a
// bottom-right line in their two colours.
void TChemGraph::DrawFrame(TCanvas* C, int32_t W, int32_t H) {
  using namespace Qel_qelbase;
  TColor outline = FColGrayLine;
  TColor topLeft = 0, bottomRight = 0;
  bool lines = true;
  bool full = false;
  switch (FFrameStyle) {
    case fsNone:
      outline = FColorBakG;
      lines = false;
      full = true;
      break;
    case fsSimple:
      lines = false;
      full = true;
      break;
    case fsLowered:
      topLeft = FColBlackLine;
      bottomRight = FColWhiteLine;
      break;
    case fsRaised:
      topLeft = FColWhiteLine;
      bottomRight = FColBlackLine;
      break;
    case fsEmbossed:
      outline = FColWhiteLine;
      topLeft = FColGrayLine;
      bottomRight = FColGrayLine;
      break;
    case fsEngraved:
      topLeft = FColWhiteLine;
      bottomRight = FColWhiteLine;
      break;
  }
  C->Pen()->SetColor(outline);
  if (full)
    C->Rectangle(0, 0, W, H);
  else
    C->Rectangle(0, 0, W - 1, H - 1);
  if (!lines) return;
  C->Pen()->SetColor(topLeft);
  C->MoveTo(1, H - 3);
  C->LineTo(1, 1);
  C->LineTo(W - 2, 1);
  C->Pen()->SetColor(bottomRight);
  C->MoveTo(1, H - 1);
  C->LineTo(W - 1, H - 1);
  C->LineTo(W - 1, 0);
}

// Nothing is drawn while the control is being created, while painting is suppressed, or while it
// is hidden outside design time.
void TChemGraph::Paint() {
  if (FCreating || FSuppressPaint) return;
  if (!Visible() && !ComponentState().Contains(csDesigning)) return;

  // 1. The picture, in the control's font, filled with the background.
  Canvas()->Font()->Assign(Font());
  const int32_t W = Width();
  const int32_t H = Height();
  // The picture is built on an off-screen bitmap and copied at the end, so the control shows it
  // only when it is finished.
  TBitmap bmp;
  bmp.SetSize(W, H);
  TCanvas* c = bmp.Canvas();
  c->Font()->Assign(Font());
  c->Pen()->SetColor(FColorBakG);
  c->Brush()->SetColor(FColorBakG);
  c->Brush()->SetStyle(bsSolid);
  c->Rectangle(0, 0, W, H);
  c->Font()->SetColor(FMolColor);

  // 2. The frame.
  DrawFrame(c, W, H);

  if (FStructure->NAtoms() == 0) {
    // 3. Nothing to draw.
    const std::string text = "no structure loaded";
    // The text is centred, shifted 2 pixels to the right.
    c->TextOut((W - c->TextWidth(text)) / 2 + 2, (H - c->TextHeight(text)) / 2, text);
  } else if (FDrawAsIs) {
    // 4. Coordinates as pixels.
    DrawMolRaw(FDispMode, 1, 0, 0, false, c);
  } else {
    // 5. Fitted into the control less the margin.
    double scale = 1, xOff = 0, yOff = 0;
    int32_t fontSize = 8;
    // The box is 16 pixels smaller than the control each way, leaving an 8-pixel margin around the
    // centre (W / 2, H / 2).
    FitIntoBox(W - 16, H - 16, W / 2, H / 2, FMaxBondLeng, scale, xOff, yOff, fontSize);
    c->Font()->SetSize(fontSize);
    DrawMolRaw(FDispMode, scale, xOff, yOff, false, c);
  }

  // 6. Onto the control in one step.
  Canvas()->SetCopyMode(cmSrcCopy);
  Canvas()->Draw(0, 0, &bmp);
}

// Draws onto a caller's canvas fitted into llx..urx by lly..ury, in Courier New at the size
// FitIntoBox chooses; the font name and size stay changed afterwards.
void TChemGraph::ShowMoleculeInABox(TCanvas* Canvas, TCGDispMode DispMode, int32_t llx, int32_t lly, int32_t urx,
                                    int32_t ury, int32_t MaxBondLeng) {
  if (Canvas == nullptr) return;
  double scale = 1, xOff = 0, yOff = 0;
  int32_t fontSize = 8;
  FitIntoBox(static_cast<double>(urx) - llx, static_cast<double>(ury) - lly, (urx + llx) / 2, (ury + lly) / 2,
             MaxBondLeng, scale, xOff, yOff, fontSize);
  const TFontStyles style = Canvas->Font()->Style();
  Canvas->Font()->SetName("Courier New");
  Canvas->Font()->SetSize(fontSize);
  DrawMolRaw(DispMode, scale, xOff, yOff, false, Canvas);
  // The labels leave their style behind; the caller's canvas gets its own back.
  Canvas->Font()->SetStyle(style);
}

void TChemGraph::DrawMolRaw(TCGDispMode DispMode, double Scale, double XOffset, double YOffset, bool Clip,
                            TCanvas* Canvas) {
  // Kept even when there is no canvas; WndProc turns the pointer position back into model
  // coordinates with these three values.
  FTransForm = {Scale, XOffset, YOffset};
  if (Canvas == nullptr) return;

  // Saved and restored around the drawing.
  const TBrushStyle brushStyle = Canvas->Brush()->Style();
  const TColor penColor = Canvas->Pen()->Color();
  const TColor brushColor = Canvas->Brush()->Color();
  const TColor fontColor = Canvas->Font()->Color();
  const TPenMode penMode = Canvas->Pen()->Mode();
  Canvas->Pen()->SetColor(FMolColor);
  Canvas->Font()->SetColor(FMolColor);
  Canvas->Pen()->SetMode(pmCopy);
  Canvas->Brush()->SetStyle(bsClear);

  const int32_t n = FStructure->NAtoms();
  // An atom without bonds or with a charge always gets a label, even in dmSkeleton, and its bonds
  // stop short of it.
  auto bare = [this](int32_t i) { return FStructure->GetNBonds(i) == 0 || FStructure->GetCharge(i) != 0; };
  switch (DispMode) {
    case dmSkeleton:
      // Each bond is drawn once, from its lower-numbered atom, in a first pass; all labels follow
      // in a second pass, so they lie over the lines.
      for (int32_t i = 1; i <= n; ++i)
        DrawConnections(i, true, bare(i) ? dmHeteroOnly : dmSkeleton, Scale, XOffset, YOffset, Clip, Canvas);
      for (int32_t i = 1; i <= n; ++i)
        if (bare(i)) DispElemSymb(i, dmAllAtoms, Scale, XOffset, YOffset, Clip, Canvas);
      break;
    case dmHeteroOnly:
      for (int32_t i = 1; i <= n; ++i) DrawConnections(i, true, dmHeteroOnly, Scale, XOffset, YOffset, Clip, Canvas);
      for (int32_t i = 1; i <= n; ++i) {
        // Carbons are labelled only when bare, and then as in dmAllAtoms.
        if (FStructure->GetAtNum(i) != 6)
          DispElemSymb(i, dmHeteroOnly, Scale, XOffset, YOffset, Clip, Canvas);
        else if (bare(i))
          DispElemSymb(i, dmAllAtoms, Scale, XOffset, YOffset, Clip, Canvas);
      }
      break;
    case dmAllAtoms:
    case dmNumbers:
      for (int32_t i = 1; i <= n; ++i) DrawConnections(i, true, DispMode, Scale, XOffset, YOffset, Clip, Canvas);
      for (int32_t i = 1; i <= n; ++i) DispElemSymb(i, DispMode, Scale, XOffset, YOffset, Clip, Canvas);
      break;
  }

  // The font style is not restored here; DispElemSymb changes it, and ShowMoleculeInABox puts it
  // back itself.
  Canvas->Brush()->SetStyle(brushStyle);
  Canvas->Pen()->SetColor(penColor);
  Canvas->Brush()->SetColor(brushColor);
  Canvas->Font()->SetColor(fontColor);
  Canvas->Pen()->SetMode(penMode);
}

// Gives the number of characters of the label that DispElemSymb shows in this mode, or 0 for none;
// DrawBondLine uses it to stop the bond short. Atom numbers have one digit below 10, otherwise
// two.
int32_t TChemGraph::LabelLength(int32_t AtIx, TCGDispMode DispMode) const {
  std::string symb;
  const bool charged = FStructure->GetCharge(AtIx) != 0;
  switch (DispMode) {
    case dmSkeleton:
      return charged ? ConstructElemSymb(AtIx, symb) : 0;
    case dmHeteroOnly:
      return FStructure->GetAtNum(AtIx) != 6 || charged ? ConstructElemSymb(AtIx, symb) : 0;
    case dmAllAtoms:
      return ConstructElemSymb(AtIx, symb);
    case dmNumbers:
      return AtIx < 10 ? 1 : 2;
  }
  return 0;
}

void TChemGraph::DrawConnections(int32_t AtIx, bool Once, TCGDispMode DispMode, double Scale, double XOffset,
                                 double YOffset, bool Clip, TCanvas* Canvas) {
  if (Canvas == nullptr || AtIx < 1 || AtIx > FStructure->NAtoms()) return;
  // u is the unit of the label box: at font size 10, u is 6, so a 2-character label keeps the bond
  // 12 pixels away sideways and 6 pixels away vertically.
  const int32_t u = Canvas->Font()->Size() / 2 + 1;
  const int32_t x1 = MapCoord(FStructure->GetCoords(AtIx, 1), Scale, XOffset);
  const int32_t y1 = MapCoord(FStructure->GetCoords(AtIx, 2), Scale, YOffset);
  const int32_t lo = LabelLength(AtIx, DispMode);
  for (int32_t k = 1; k <= Qel_cstruct::MaxConn; ++k) {
    const int32_t nb = FStructure->GetConnTo(AtIx, k);
    if (nb == 0) continue;
    // Skips a neighbour numbered at or below this atom, so that a bond stored at both of its atoms
    // is drawn only once.
    if (Once && AtIx >= nb) continue;
    const int32_t x2 = MapCoord(FStructure->GetCoords(nb, 1), Scale, XOffset);
    const int32_t y2 = MapCoord(FStructure->GetCoords(nb, 2), Scale, YOffset);
    DrawBondLine(Canvas, x1, y1, lo, x2, y2, LabelLength(nb, DispMode), u, FStructure->GetTypConn(AtIx, k), Clip);
  }
}

void TChemGraph::DrawBondLine(TCanvas* Canvas, int32_t x1, int32_t y1, int32_t Lo, int32_t x2, int32_t y2, int32_t Ln,
                              int32_t u, uint8_t Order, bool Clip) {
  // 1. Stop short of the labels at either end.
  if (x1 != x2 || y1 != y2) {
    // The horizontal gap is the label's characters times u; the vertical gap is one u when there
    // is any label.
    const int32_t ho = Lo * u, vo = Lo == 0 ? 0 : u;
    const int32_t hn = Ln * u, vn = Ln == 0 ? 0 : u;
    // With no label at either end, the ends stay where they are.
    if (ho == 0 && vo == 0 && hn == 0 && vn == 0) {
    } else if (x1 == x2) {
      const int32_t a = Towards(y1, y2, vo), b = Towards(y2, y1, vn);
      y1 = a;
      y2 = b;
    } else if (y1 == y2) {
      const int32_t a = Towards(x1, x2, ho), b = Towards(x2, x1, hn);
      x1 = a;
      x2 = b;
    } else {
      const double ax = x1, ay = y1, bx = x2, by = y2;
      const double dx = bx - ax, dy = by - ay;
      // One end onto the label's box edge, the other coordinate back on the bond's line.
      auto cut = [&](int32_t& x, int32_t& y, int32_t tx, int32_t ty, int32_t h, int32_t v) {
        // The line leaves the label box through its top or bottom when its slope is steeper than
        // the box's v : h. From (0,0) to (30,60) with h 12 and v 6, 180 < 720, so y moves to 6 and
        // x becomes 3 on the line.
        if (std::fabs(dx * v) < std::fabs(dy * h)) {
          y = Towards(y, ty, v);
          x = RoundInt(ax + (y - ay) * dx / dy);
        } else {
          x = Towards(x, tx, h);
          y = RoundInt(ay + (x - ax) * dy / dx);
        }
      };
      // The second end aims at the first end's unshortened position. Both cuts compute from the
      // original first end and direction, so both new ends stay on the original line.
      const int32_t ox1 = x1, oy1 = y1;
      cut(x1, y1, x2, y2, ho, vo);
      cut(x2, y2, ox1, oy1, hn, vn);
    }
  }

  // 2. Inside the clip rectangle.
  if (Clip) {
    // Each coordinate is clamped on its own to 4 pixels inside the clip bounds, so an end outside
    // them is pulled onto that inset edge.
    x1 = std::min(x1, FClipBounds[diRight] - 4);
    x2 = std::min(x2, FClipBounds[diRight] - 4);
    y1 = std::min(y1, FClipBounds[diBottom] - 4);
    y2 = std::min(y2, FClipBounds[diBottom] - 4);
    x1 = std::max(x1, FClipBounds[diLeft] + 4);
    x2 = std::max(x2, FClipBounds[diLeft] + 4);
    y1 = std::max(y1, FClipBounds[diTop] + 4);
    y2 = std::max(y2, FClipBounds[diTop] + 4);
  }

  // 3. The lines of the order; double and triple lines lie to both sides of the bond.
  auto line = [Canvas](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    Canvas->MoveTo(ax, ay);
    Canvas->LineTo(bx, by);
  };
  // Returns (m, o) as a vector of length dist at right angles to the bond. For a horizontal bond
  // of dx 100, m is 0 and o is about -2 at dist 1.65, so the two lines of a double bond lie about
  // 2 pixels above and below.
  auto offset = [&](double dist, int32_t& m, int32_t& o) {
    double h = static_cast<double>(x2) - x1, l = static_cast<double>(y2) - y1;
    if (h * l < 0)
      l = -l;
    else
      h = -h;
    const double d = std::sqrt(h * h + l * l);
    m = d == 0 ? 0 : RoundInt(dist * l / d);
    o = d == 0 ? 0 : RoundInt(dist * h / d);
  };
  int32_t m = 0, o = 0;
  switch (Order) {
    case 1:
      line(x1, y1, x2, y2);
      break;
    case 2:
      offset(1.65, m, o);
      line(x1 + m, y1 + o, x2 + m, y2 + o);
      line(x1 - m, y1 - o, x2 - m, y2 - o);
      break;
    case 3:
      offset(3, m, o);
      line(x1 + m, y1 + o, x2 + m, y2 + o);
      line(x1 - m, y1 - o, x2 - m, y2 - o);
      line(x1, y1, x2, y2);
      break;
    // Order 4 is drawn as one dashed line; the pen width is left at 1 and the style is set back to
    // solid. Any order outside 1..4 draws nothing.
    case 4:
      Canvas->Pen()->SetWidth(1);
      Canvas->Pen()->SetStyle(psDash);
      line(x1, y1, x2, y2);
      Canvas->Pen()->SetStyle(psSolid);
      break;
    default:
      break;
  }
}

// Returns the symbol plus a hydrogen/charge suffix and its length. The suffix is chosen by key =
// 10 * charge + the sum of the bond orders, with an aromatic bond adding 4: neutral N with one
// single bond is 1, giving "NH2"; N+ without bonds is 10, giving "NH4+"; N+ with four bond orders
// is 14, giving "N+".
int32_t TChemGraph::ConstructElemSymb(int32_t AtIx, std::string& Symb) const {
  const int32_t z = FStructure->GetAtNum(AtIx);
  const int32_t charge = FStructure->GetCharge(AtIx);
  int32_t bondSum = 0;
  for (int32_t k = 1; k <= Qel_cstruct::MaxConn; ++k) {
    if (FStructure->GetConnTo(AtIx, k) != 0) bondSum += FStructure->GetTypConn(AtIx, k);
  }
  const int32_t key = 10 * charge + bondSum;
  const char* suffix = "";
  if (z == 7 || z == 15) {
    switch (key) {
      case 0:
        suffix = "H3";
        break;
      case 1:
        suffix = "H2";
        break;
      case 2:
        suffix = "H";
        break;
      case 10:
        suffix = "H4+";
        break;
      case 11:
        suffix = "H3+";
        break;
      case 12:
        suffix = "H2+";
        break;
      case 13:
        suffix = "H+";
        break;
      case 14:
        suffix = "+";
        break;
      case -9:
        suffix = "H-";
        break;
      case -8:
      case -7:
        suffix = "-";
        break;
      default:
        break;
    }
  } else if (z == 8 || z == 16) {
    switch (key) {
      case 1:
        suffix = "H";
        break;
      case 11:
        suffix = "H2+";
        break;
      case 12:
        suffix = "H+";
        break;
      case -9:
      case -8:
        suffix = "-";
        break;
      default:
        break;
    }
  } else if (charge == -1) {
    suffix = "-";
  } else if (charge == 1) {
    suffix = "+";
  }
  Symb = Qel_cdata::CElemSymb(z) + suffix;
  return static_cast<int32_t>(Symb.size());
}

// Builds the label, sets the canvas colour, style and brush, then draws the label. The canvas
// state changes even when the mode does not show the label, as for dmSkeleton, where nothing is
// drawn.
void TChemGraph::DispElemSymb(int32_t AtIx, TCGDispMode DispMode, double Scale, double XOffset, double YOffset,
                              bool Clip, TCanvas* Canvas) {
  if (Canvas == nullptr || AtIx < 1 || AtIx > FStructure->NAtoms()) return;
  // 1. The place, and with clipping only well inside the clip rectangle.
  const int32_t x = MapCoord(FStructure->GetCoords(AtIx, 1), Scale, XOffset);
  const int32_t y = MapCoord(FStructure->GetCoords(AtIx, 2), Scale, YOffset);
  // With clipping, a label is drawn only when its atom lies more than 40 pixels inside every clip
  // edge.
  if (Clip && !(FClipBounds[diLeft] + 40 < x && x < FClipBounds[diRight] - 40 && FClipBounds[diTop] + 40 < y &&
                y < FClipBounds[diBottom] - 40))
    return;

  // 2. The text.
  std::string text;
  if (DispMode == dmNumbers)
    text = std::to_string(AtIx);
  else
    ConstructElemSymb(AtIx, text);

  // 3. Colour and visual attribute.
  const auto atb = static_cast<uint32_t>(FStructure->GetAtomEntries(AtIx).AtDispAtb);
  // With bit 31 set, the structure colour is used; otherwise the low 26 bits give the colour.
  const TColor color =
      (atb & attributes::NoColorBit) != 0 ? FMolColor : static_cast<TColor>(atb & attributes::ColorBits);
  TFont* f = Canvas->Font();
  f->SetColor(color);
  TFontStyles style = f->Style();
  // The earlier style is replaced: bold or plain, then italic added, so any other style the font
  // had is dropped.
  if ((atb & attributes::BoldBit) != 0)
    style = TFontStyles{fsBold};
  else
    style = TFontStyles{};
  if ((atb & attributes::ItalicBit) != 0) style.Include(fsItalic);
  f->SetStyle(style);
  // An inverse label is drawn in the background colour on a solid box of the atom's colour.
  if ((atb & attributes::InverseBit) != 0) {
    Canvas->Brush()->SetColor(color);
    f->SetColor(FColorBakG);
    Canvas->Brush()->SetStyle(bsSolid);
  } else {
    Canvas->Brush()->SetStyle(bsClear);
  }

  // 4. Centred on the atom.
  const bool show =
      DispMode == dmAllAtoms || DispMode == dmNumbers || (DispMode == dmHeteroOnly && FStructure->GetAtNum(AtIx) != 6);
  if (show) {
    const TSize e = Canvas->TextExtent(text);
    // The text's extent centres it on the atom's pixel.
    Canvas->TextOut(x - e.cx / 2, y - e.cy / 2, text);
  }
}

}  // namespace Qel_chemgrph
