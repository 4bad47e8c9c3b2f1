// Shared by the structure-drawing tests: a form holding one drawing control, the mapping
// from structure to control pixels worked out from the fitting rule, and ink probes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/qelmolecules/cstruct_helpers.h"
#include "platform/plat_controls.h"
#include "platform/plat_math.h"
#include "qelmolecules/Qel_chemgrph.h"

namespace chemgrph_helpers {

using namespace plat;
using Qel_chemgrph::TChemGraph;
using Qel_cstruct::TCTab;

// Three distinct colours, so a pixel read back tells the form strip, the control's background and
// the drawn structure apart.
constexpr TColor Parent = clLime;
constexpr TColor Bkg = clWhite;
constexpr TColor Ink = clBlue;

// A form in the parent colour with one drawing control at (10, 10), blue on white.
struct GraphForm {
  TForm form;
  TChemGraph* cg;
  // The form is 20 pixels larger each way, leaving a 10-pixel strip of the parent colour around
  // the control.
  explicit GraphForm(Integer W = 300, Integer H = 200) {
    form.SetBounds(0, 0, W + 20, H + 20);
    form.SetColor(Parent);
    cg = new TChemGraph(&form);
    cg->SetParent(&form);
    cg->SetBounds(10, 10, W, H);
    cg->SetColorBkg(Bkg);
    cg->SetColorStructure(Ink);
  }
};

// The mapping Paint uses, worked out from the molecule's extents.
struct Mapping {
  double s = 1, xo = 0, yo = 0;
  Integer fontSize = 8;
  // Scales coordinate 1 as x and coordinate 2 as y, adds the offsets and rounds to whole control
  // pixels.
  TPoint At(const TCTab& t, int atom) const {
    return {static_cast<Integer>(Round(t.GetCoords(atom, 1) * s + xo)),
            static_cast<Integer>(Round(t.GetCoords(atom, 2) * s + yo))};
  }
};

// Takes the smaller per-axis scale (a flat axis uses the box size itself), caps it so a bond of
// length b spans at most MaxBond pixels, and centres the extents on (Cx, Cy); e.g. atoms 100 apart
// on x with b = 100, a 284 by 184 box centred at 150 and MaxBond 30 give s = 0.3 and xo = 150 -
// 0.3 * 50 = 135.
inline Mapping Fit(const TCTab& t, double BoxW, double BoxH, Integer Cx, Integer Cy, Integer MaxBond) {
  double minX, minY, maxX, maxY, cx, cy;
  const double b = t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy);
  Mapping m;
  const double sx = maxX == minX ? BoxW : BoxW / (maxX - minX);
  const double sy = maxY == minY ? BoxH : BoxH / (maxY - minY);
  m.s = std::min(sx, sy);
  if (MaxBond > 0) m.s = std::min(m.s, b <= 0 ? MaxBond : MaxBond / b);
  m.xo = Cx - m.s * (minX + maxX) / 2;
  m.yo = Cy - m.s * (minY + maxY) / 2;
  // The font grows with the drawn bond length and is kept between 8 and 20: s * b = 30 gives
  // Round(6) + 4 = 10.
  m.fontSize = std::clamp(static_cast<Integer>(Round(m.s * b / 5)) + 4, 8, 20);
  return m;
}

// An 8-pixel margin on each side with the control's middle as centre: a 284 by 184 box around
// (150, 100) for the default size.
inline Mapping FitControl(const TChemGraph* cg) {
  return Fit(*cg->Structure(), cg->Width() - 16, cg->Height() - 16, cg->Width() / 2, cg->Height() / 2,
             cg->MaxBondLeng());
}

// The control's pixels after painting, in its own coordinates.
struct Picture {
  Integer W = 0, H = 0;
  std::vector<TColor> px;
  // Positions outside the picture give -1 rather than indexing past px.
  TColor at(Integer x, Integer y) const { return x < 0 || y < 0 || x >= W || y >= H ? -1 : px[y * W + x]; }
  // Looks for colour c anywhere in the (2r + 1)-pixel square around (x, y).
  bool InkNear(Integer x, Integer y, Integer r, TColor c = Ink) const {
    for (Integer dy = -r; dy <= r; ++dy)
      for (Integer dx = -r; dx <= r; ++dx)
        if (at(x + dx, y + dy) == c) return true;
    return false;
  }
};

// Paints the whole form first, then copies the control's rectangle row by row, so px[y * W + x]
// lines up with at().
inline Picture Grab(THostDriver& d, TChemGraph* cg) {
  d.Paint();
  Picture p;
  p.W = cg->Width();
  p.H = cg->Height();
  for (Integer y = 0; y < p.H; ++y)
    for (Integer x = 0; x < p.W; ++x) p.px.push_back(d.Pixel(cg->Left() + x, cg->Top() + y));
  return p;
}

// Projects p onto the segment and clamps to its ends, so points beyond a or b measure to that end;
// a zero-length segment measures to a.
inline double SegDist(TPoint p, TPoint a, TPoint b) {
  const double vx = b.X - a.X, vy = b.Y - a.Y;
  const double l2 = vx * vx + vy * vy;
  double t = l2 == 0 ? 0 : ((p.X - a.X) * vx + (p.Y - a.Y) * vy) / l2;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = a.X + t * vx - p.X, dy = a.Y + t * vy - p.Y;
  return std::sqrt(dx * dx + dy * dy);
}

// Creates the folder on each call, so saving works on a fresh build.
inline std::string OutPath(const std::string& Name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return std::string(QEL_TEST_OUT_DIR) + "/" + Name;
}

}  // namespace chemgrph_helpers
