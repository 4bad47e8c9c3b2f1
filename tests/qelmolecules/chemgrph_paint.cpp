// The structure drawing control painted on a form through the headless host: frames, the
// fitting of real molecules into the control, bond lines of each order, labels with their
// hydrogens, charges, colours and visual attributes, and drawing into a box of a canvas.
// Pictures of the drawn molecules are saved under the build folder.
#include "tests/qelmolecules/chemgrph_helpers.h"

using namespace plat;
using namespace chemgrph_helpers;
using Qel_chemgrph::TCGDispMode;
namespace q = Qel_qelbase;

namespace {

// Read from the SD file on first use and kept for every later test in this file.
const cstruct_helpers::TRecords& Molecules() {
  static const cstruct_helpers::TRecords records = cstruct_helpers::ReadSD("cstruct_molecules.sdf");
  return records;
}

// The protected label text, for the table of labels.
struct Labeller : TChemGraph {
  // Derives from the control to reach the protected ConstructElemSymb, and checks that its
  // returned count matches the text length.
  std::string Label(int AtIx) {
    std::string s;
    const int32_t n = ConstructElemSymb(AtIx, s);
    EXPECT_EQ(n, static_cast<int32_t>(s.size()));
    return s;
  }
};

void SetXY(TCTab& t, int atom, double x, double y) {
  t.SetCoords(atom, 1, static_cast<float>(x));
  t.SetCoords(atom, 2, static_cast<float>(y));
}

// Two carbons from (0, 0) to (Dx, Dy) with a bond of the order.
void TwoAtoms(TCTab& t, double Dx, double Dy, int Order) {
  cstruct_helpers::Build(t, {"C", "C"}, {{1, 2, Order}});
  SetXY(t, 1, 0, 0);
  SetXY(t, 2, Dx, Dy);
}

// The box a label of the control's font at Size is written in, centred on P.
TRect LabelBox(TChemGraph* cg, Integer Size, const std::string& Text, TPoint P, TFontStyles Style = {}) {
  // Measures the text on a 1x1 bitmap carrying the control's font at the given size and style; the
  // box starts half the extent left of and above P, rounding down, so a 9-pixel-wide label at x
  // 100 covers 96 to 104.
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(cg->Font());
  probe.Canvas()->Font()->SetSize(Size);
  probe.Canvas()->Font()->SetStyle(Style);
  const TSize e = probe.Canvas()->TextExtent(Text);
  return {P.X - e.cx / 2, P.Y - e.cy / 2, P.X - e.cx / 2 + e.cx, P.Y - e.cy / 2 + e.cy};
}

bool Inside(TPoint p, const TRect& r) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

// The default Within reaches far past any picture used here, so it accepts every pixel.
std::vector<TPoint> InkOf(const Picture& p, TColor c, const TRect& Within = {-1, -1, 100000, 100000}) {
  std::vector<TPoint> ink;
  for (Integer y = 0; y < p.H; ++y)
    for (Integer x = 0; x < p.W; ++x)
      if (p.at(x, y) == c && Inside({x, y}, Within)) ink.push_back({x, y});
  return ink;
}

TRect BoxOf(const std::vector<TPoint>& ink) {
  // Starts inverted so the first point sets all four sides; Right and Bottom end one past the last
  // inked pixel, and an empty list leaves the inverted box.
  TRect b{100000, 100000, -100000, -100000};
  for (TPoint p : ink)
    b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X + 1), std::max(b.Bottom, p.Y + 1)};
  return b;
}

}  // namespace

TEST(ChemGraphPaint, CreateDefaults) {
  TChemGraph cg;
  EXPECT_EQ(cg.Width(), 300);
  EXPECT_EQ(cg.Height(), 200);
  EXPECT_EQ(cg.ColorBkg(), clBtnFace);
  EXPECT_EQ(cg.ColorStructure(), clMaroon);
  EXPECT_EQ(cg.FrameStyle(), q::fsRaised);
  EXPECT_EQ(cg.ColorScheme(), q::csBWG);
  EXPECT_EQ(cg.DisplayMode(), Qel_chemgrph::dmSkeleton);
  EXPECT_EQ(cg.MaxBondLeng(), 30);
  EXPECT_FALSE(cg.DrawUnscaled());
  EXPECT_FALSE(cg.SuppressPaint());
  EXPECT_EQ(cg.Structure()->NAtoms(), 0);
  EXPECT_EQ(cg.ClipBoundary(Qel_chemgrph::diLeft), 0);
  EXPECT_EQ(cg.ClipBoundary(Qel_chemgrph::diTop), 0);
  // The default clip boundary is an 800 by 600 area from the origin, larger than the control.
  EXPECT_EQ(cg.ClipBoundary(Qel_chemgrph::diRight), 800);
  EXPECT_EQ(cg.ClipBoundary(Qel_chemgrph::diBottom), 600);
  EXPECT_EQ(cg.Canvas()->Font()->Name(), "Courier New");
  EXPECT_EQ(cg.Canvas()->Font()->Size(), 14);
}

TEST(ChemGraphPaint, EmptyStructureSaysSoCentred) {
  GraphForm f;
  THostDriver d(&f.form);
  const Picture p = Grab(d, f.cg);
  const TRect box = BoxOf(InkOf(p, Ink));
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(f.cg->Font());
  // The message is measured in the control's font; its cell is centred in the 300 by 200 control
  // and shifted 2 pixels right, so a 150-pixel-wide text gives a cell from x 77 to 227.
  const TSize e = probe.Canvas()->TextExtent("no structure loaded");
  const TRect cell{(300 - e.cx) / 2 + 2, (200 - e.cy) / 2, (300 - e.cx) / 2 + 2 + e.cx, (200 - e.cy) / 2 + e.cy};
  EXPECT_GE(box.Left, cell.Left);
  EXPECT_LE(box.Right, cell.Right);
  EXPECT_GE(box.Top, cell.Top);
  EXPECT_LE(box.Bottom, cell.Bottom);
  EXPECT_GT(box.Width(), e.cx * 3 / 4);  // the whole text is there
}

TEST(ChemGraphPaint, FrameStylesAndColourSchemes) {
  // Each frame style's expected colours at the outer corner, the top-left inner edge and the
  // bottom-right edges; (60, 40) must stay the background.
  struct Case {
    q::TFrameStyle style;
    TColor corner, topLeft, bottomRight;  // (0, 0), (1, 1), (W - 1, H - 1)
  };
  const TColor grey = 0x808080;
  // fsNone leaves the yellow background at the edges; the raised and lowered styles swap white and
  // black on the inner ring.
  const Case cases[] = {
      {q::fsNone, clYellow, clYellow, clYellow}, {q::fsSimple, grey, clYellow, grey},
      {q::fsLowered, grey, clBlack, clWhite},    {q::fsRaised, grey, clWhite, clBlack},
      {q::fsEmbossed, clWhite, grey, grey},      {q::fsEngraved, grey, clWhite, clWhite},
  };
  GraphForm f(120, 80);
  f.cg->SetColorBkg(clYellow);
  THostDriver d(&f.form);
  for (const Case& c : cases) {
    f.cg->SetFrameStyle(c.style);
    const Picture p = Grab(d, f.cg);
    EXPECT_EQ(p.at(0, 0), c.corner) << c.style;
    EXPECT_EQ(p.at(1, 1), c.topLeft) << c.style;
    EXPECT_EQ(p.at(1, 40), c.topLeft) << c.style;
    EXPECT_EQ(p.at(119, 79), c.bottomRight) << c.style;
    EXPECT_EQ(p.at(60, 79), c.bottomRight) << c.style;
    EXPECT_EQ(p.at(60, 40), clYellow) << c.style;
  }
  f.cg->SetFrameStyle(q::fsEmbossed);
  // The system scheme takes button colours, compared after ColorToRGB because the probes read RGB
  // pixels.
  f.cg->SetColorScheme(q::csSystem);
  Picture p = Grab(d, f.cg);
  EXPECT_EQ(p.at(1, 1), ColorToRGB(clBtnShadow));
  EXPECT_EQ(p.at(0, 0), ColorToRGB(clBtnHighlight));
  f.cg->SetColorScheme(q::csBWG);
  p = Grab(d, f.cg);
  EXPECT_EQ(p.at(1, 1), grey);
}

// Every bond of real molecules is drawn between the scaled positions of its atoms, every
// ink pixel belongs to a bond or a label, and the molecule lies inside the margin.
TEST(ChemGraphPaint, RealMoleculesDrawBondsBetweenScaledAtoms) {
  const char* names[] = {"caffeine", "aspirin",      "naphthalene", "steroid skeleton", "nicotine",
                         "cubane",   "nitrobenzene", "ibuprofen",   "acetonitrile",     "spiro[4.5]decane"};
  GraphForm f(320, 240);
  f.cg->SetMaxBondLeng(0);  // fill the control
  THostDriver d(&f.form);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const TCTab& src = Molecules()[name];
    // The structure is copied into the control before the mapping is worked out, since FitControl
    // reads the control's own structure.
    f.cg->Structure()->CopyFrom(&src);
    const TCTab& t = *f.cg->Structure();
    const Mapping m = FitControl(f.cg);
    const Picture p = Grab(d, f.cg);
    std::string file = std::string("chemgrph_") + name;
    // Makes a file name from the molecule name: spiro[4.5]decane becomes spiro_4_5_decane.
    std::replace_if(
        file.begin(), file.end(), [](char c) { return c == ' ' || c == '[' || c == ']' || c == '.'; }, '_');
    d.SaveToPng(OutPath(file + ".png"));

    std::vector<std::pair<TPoint, TPoint>> segments;
    std::vector<TPoint> labelled;
    for (int a = 1; a <= t.NAtoms(); ++a) {
      const TPoint pa = m.At(t, a);
      // The fitted box runs from 8 to 312 by 8 to 232 in this 320 by 240 control; one pixel of
      // slack covers rounding.
      EXPECT_TRUE(pa.X >= 7 && pa.X <= 313 && pa.Y >= 7 && pa.Y <= 233) << "atom " << a;
      // Charged and bond-less atoms are counted as labelled, so ink around them is not taken as
      // stray.
      if (t.GetCharge(a) != 0 || t.NBonds(a) == 0) labelled.push_back(pa);
      for (int k = 1; k <= t.NBonds(a); ++k) {
        const int b = t.GetConnTo(a, k);
        // Each bond appears in both atoms' lists; taking it only from the lower-numbered atom
        // checks it once.
        if (b < a) continue;
        const TPoint pb = m.At(t, b);
        segments.push_back({pa, pb});
        const int order = t.GetTypConn(a, k);
        // Multiple bonds lie beside the line: look a little further.
        const Integer r = order == 1 ? 1 : 3;
        // Seven samples from 35 to 65 percent of the way along keep clear of labels at the ends;
        // the bound 0.651 keeps 0.65 despite floating-point drift in the sum.
        for (double s = 0.35; s <= 0.651; s += 0.05) {
          const Integer x = static_cast<Integer>(std::lround(pa.X + s * (pb.X - pa.X)));
          const Integer y = static_cast<Integer>(std::lround(pa.Y + s * (pb.Y - pa.Y)));
          EXPECT_TRUE(p.InkNear(x, y, r)) << "bond " << a << "-" << b << " at " << s;
        }
      }
    }
    // A blue pixel counts as stray unless it lies within 4.5 pixels of some bond segment or within
    // 2 * fontSize across and fontSize up or down of a labelled atom.
    int stray = 0;
    for (TPoint q : InkOf(p, Ink)) {
      bool near = false;
      for (const auto& sgm : segments) near = near || SegDist(q, sgm.first, sgm.second) <= 4.5;
      for (TPoint l : labelled)
        near = near || (std::abs(q.X - l.X) <= 2 * m.fontSize && std::abs(q.Y - l.Y) <= m.fontSize);
      if (!near) ++stray;
    }
    EXPECT_EQ(stray, 0);
  }
}

TEST(ChemGraphPaint, BondOrdersAndTheirOffsets) {
  GraphForm f;
  THostDriver d(&f.form);
  TCTab& t = *f.cg->Structure();
  // Bonds of 100 units, limited to 30 pixels: the atoms at 135 and 165 (or 85 and 115).
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    TwoAtoms(t, 100, 0, order);
    Picture p = Grab(d, f.cg);
    // Expected line offsets from the bond axis: 0 for single, plus and minus 2 for double, and -3,
    // 0, 3 for triple.
    const std::vector<int> lines = order == 1   ? std::vector<int>{0}
                                   : order == 2 ? std::vector<int>{-2, 2}
                                                : std::vector<int>{-3, 0, 3};
    // Scanning offsets -4 to 4 across the middle checks both the lines and the gaps between them.
    for (int dy = -4; dy <= 4; ++dy) {
      const bool want = std::find(lines.begin(), lines.end(), dy) != lines.end();
      EXPECT_EQ(p.at(150, 100 + dy) == Ink, want) << "horizontal, offset " << dy;
    }
    // The bond starts at x 135: pixel 136 is inked, while 130, left of the atom, is not.
    EXPECT_EQ(p.at(136, 100 + lines[0]), Ink);
    EXPECT_NE(p.at(130, 100 + lines[0]), Ink);
    // The same bond turned vertical: the offsets now run along x at y 100.
    TwoAtoms(t, 0, 100, order);
    p = Grab(d, f.cg);
    for (int dx = -4; dx <= 4; ++dx) {
      const bool want = std::find(lines.begin(), lines.end(), dx) != lines.end();
      EXPECT_EQ(p.at(150 + dx, 100) == Ink, want) << "vertical, offset " << dx;
    }
  }
  // Aromatic: one dashed line, with gaps.
  TwoAtoms(t, 100, 0, 4);
  const Picture p = Grab(d, f.cg);
  int inked = 0;
  // The 29 pixels between the atoms are neither empty nor solid when the line is dashed.
  for (int x = 136; x < 165; ++x) inked += p.at(x, 100) == Ink;
  EXPECT_GT(inked, 8);
  EXPECT_LT(inked, 28);
  // No ink on any row above or below y 100: the aromatic bond has no second line.
  EXPECT_EQ(InkOf(p, Ink, {0, 0, 300, 99}).size(), 0u);
  EXPECT_EQ(InkOf(p, Ink, {0, 101, 300, 200}).size(), 0u);
  // Other orders draw nothing.
  TwoAtoms(t, 100, 0, 5);
  EXPECT_TRUE(InkOf(Grab(d, f.cg), Ink).empty());
}

TEST(ChemGraphPaint, ScaleFollowsMaxBondLengAndTheBox) {
  GraphForm f;
  THostDriver d(&f.form);
  TCTab& t = *f.cg->Structure();
  TwoAtoms(t, 100, 0, 1);
  TRect box = BoxOf(InkOf(Grab(d, f.cg), Ink));
  // With the 30-pixel cap the bond runs from 150 - 15 to 150 + 15.
  EXPECT_EQ(box.Left, 135);
  EXPECT_EQ(box.Right, 165);  // the end point is left out
  // Without a limit the bond spans the control less the margins.
  f.cg->SetMaxBondLeng(0);
  box = BoxOf(InkOf(Grab(d, f.cg), Ink));
  // Scale 284 / 100 = 2.84 and offset 150 - 2.84 * 50 = 8, so the bond runs from 8 to 8 + 284 =
  // 292.
  EXPECT_EQ(box.Left, 8);
  EXPECT_EQ(box.Right, 292);
  // Unscaled: the coordinates are pixels.
  t.SetCoords(1, 1, 40);
  t.SetCoords(1, 2, 50);
  t.SetCoords(2, 1, 90);
  t.SetCoords(2, 2, 50);
  f.cg->SetDrawUnscaled(true);
  box = BoxOf(InkOf(Grab(d, f.cg), Ink));
  EXPECT_EQ(box.Left, 40);
  EXPECT_EQ(box.Right, 90);
  EXPECT_EQ(box.Top, 50);
}

TEST(ChemGraphPaint, OneAtomIsCentredInTheSmallestFont) {
  GraphForm f;
  THostDriver d(&f.form);
  f.cg->Structure()->CopyFrom(&Molecules()["methane"]);
  ASSERT_EQ(f.cg->Structure()->NAtoms(), 1);
  const Mapping m = FitControl(f.cg);
  // The lone atom gets the smallest font the clamp allows, and the scale Fit gives for extents
  // 9999 by 6999 units wide and high.
  EXPECT_EQ(m.fontSize, 8);
  EXPECT_DOUBLE_EQ(m.s, std::min(284.0 / 9999, 184.0 / 6999));
  const TRect label = LabelBox(f.cg, 8, "C", m.At(*f.cg->Structure(), 1));
  const std::vector<TPoint> ink = InkOf(Grab(d, f.cg), Ink);
  ASSERT_FALSE(ink.empty());
  // Every inked pixel must lie inside the box of a size-8 "C" centred on the mapped atom.
  for (TPoint q : ink) EXPECT_TRUE(Inside(q, label)) << q.X << "," << q.Y;
}

TEST(ChemGraphPaint, LabelTexts) {
  Labeller cg;
  TCTab& t = *cg.Structure();
  // Each case: element, number of carbon neighbours, their bond order, the charge and the expected
  // label.
  struct Case {
    const char* symbol;
    int bonds, order, charge;
    const char* label;
  };
  // For example N with two single bonds reads NH, with one bond and charge -1 NH-, with two
  // order-4 bonds N; Fe with charge 2 reads Fe.
  const Case cases[] = {
      {"N", 2, 1, 0, "NH"},    {"N", 3, 1, 0, "N"},    {"N", 4, 1, 1, "N+"},  {"N", 0, 1, 1, "NH4+"},
      {"N", 1, 1, 0, "NH2"},   {"N", 1, 1, -1, "NH-"}, {"N", 2, 1, -1, "N-"}, {"N", 2, 4, 0, "N"},
      {"P", 0, 1, 0, "PH3"},   {"O", 0, 1, 0, "O"},    {"O", 1, 1, 0, "OH"},  {"O", 1, 1, -1, "O-"},
      {"O", 2, 1, 1, "OH+"},   {"O", 1, 2, 0, "O"},    {"S", 1, 1, 0, "SH"},  {"S", 3, 1, 1, "S"},
      {"Cl", 0, 1, -1, "Cl-"}, {"Na", 0, 1, 1, "Na+"}, {"C", 3, 1, 1, "C+"},  {"C", 4, 1, 0, "C"},
      {"Fe", 0, 1, 2, "Fe"},
  };
  for (const Case& c : cases) {
    // Atom 1 is the element under test; atoms 2 onward are its carbon neighbours.
    std::vector<const char*> atoms{c.symbol};
    for (int k = 0; k < c.bonds; ++k) atoms.push_back("C");
    t.Clear();
    for (const char* s : atoms) {
      Qel_cstruct::CTElem e;
      e.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(s));
      t.AddAtom(e);
    }
    for (int k = 0; k < c.bonds; ++k) t.MakeConnection(1, k + 2, static_cast<uint8_t>(c.order));
    t.SetCharge(1, static_cast<int8_t>(c.charge));
    EXPECT_EQ(cg.Label(1), c.label) << c.symbol << " bonds " << c.bonds << " order " << c.order << " charge "
                                    << c.charge;
  }
}

// Ethanol's oxygen in its own colour: the label "OH" inside its box, the bond stopping
// short of it, the colour kept when the structure colour changes; then drawn inverse.
TEST(ChemGraphPaint, LabelsInTheirBoxesColoursAndInverse) {
  GraphForm f;
  THostDriver d(&f.form);
  f.cg->SetDisplayMode(Qel_chemgrph::dmHeteroOnly);
  f.cg->Structure()->CopyFrom(&Molecules()["ethanol"]);
  const TCTab& t = *f.cg->Structure();
  int o = 0;
  for (int a = 1; a <= t.NAtoms(); ++a)
    if (t.GetAtNum(a) == 8) o = a;
  ASSERT_GT(o, 0);
  f.cg->SetAtColor(o, clRed);
  EXPECT_EQ(f.cg->AtColor(o), clRed);
  // Indices outside 1..NAtoms read back as 0.
  EXPECT_EQ(f.cg->AtColor(0), 0);
  EXPECT_EQ(f.cg->AtColor(t.NAtoms() + 1), 0);
  // The structure colour changes after the atom colour, so red on screen shows the atom keeps its
  // own.
  f.cg->SetColorStructure(clGreen);
  const Mapping m = FitControl(f.cg);
  const TPoint po = m.At(t, o);
  const TRect box = LabelBox(f.cg, m.fontSize, "OH", po);
  Picture p = Grab(d, f.cg);
  d.SaveToPng(OutPath("chemgrph_ethanol_labels.png"));
  const std::vector<TPoint> red = InkOf(p, clRed);
  ASSERT_FALSE(red.empty());
  for (TPoint q : red) EXPECT_TRUE(Inside(q, box)) << q.X << "," << q.Y;
  EXPECT_GT(BoxOf(red).Width(), box.Width() / 2);  // both letters
  // Bonds stop short of the label: every green pixel must be at least u - 1 from the oxygen's
  // centre, e.g. 5 pixels when the font is 10 and u is 6.
  const Integer u = m.fontSize / 2 + 1;
  for (TPoint q : InkOf(p, clGreen)) EXPECT_GE(std::hypot(q.X - po.X, q.Y - po.Y), u - 1.0) << q.X << "," << q.Y;
  EXPECT_FALSE(InkOf(p, clGreen).empty());

  // Inverse: a box of the atom's colour with the letters in the background colour.
  f.cg->SetAtVisAttrib(o, 2);
  EXPECT_EQ(f.cg->AtVisAttrib(o), 2);
  EXPECT_EQ(f.cg->AtColor(o), clRed);
  p = Grab(d, f.cg);
  // Two opposite corners of the label box are red, so the box is filled in the atom colour.
  EXPECT_EQ(p.at(box.Left, box.Top), clRed);
  EXPECT_EQ(p.at(box.Right - 1, box.Bottom - 1), clRed);
  // The letters show in the background colour inside that box.
  EXPECT_FALSE(InkOf(p, Bkg, box).empty());
  // Bold and italic; a value of 8 or more drops the atom's own colour.
  f.cg->SetAtVisAttrib(o, 5);
  EXPECT_EQ(f.cg->AtVisAttrib(o), 5);
  // Setting 8 reads back as 0 and leaves a negative AtDispAtb in the atom entry.
  f.cg->SetAtVisAttrib(o, 8);
  EXPECT_EQ(f.cg->AtVisAttrib(o), 0);
  EXPECT_LT(f.cg->Structure()->GetAtomEntries(o).AtDispAtb, 0);
  p = Grab(d, f.cg);
  EXPECT_TRUE(InkOf(p, clRed).empty());
  EXPECT_FALSE(InkOf(p, clGreen, box).empty());
}

TEST(ChemGraphPaint, SkeletonLabelsChargedAtomsAndStopsBondsShort) {
  GraphForm f;
  THostDriver d(&f.form);
  TCTab& t = *f.cg->Structure();
  // Painting is held off while the chain is built and placed, then released before the grab.
  f.cg->SetSuppressPaint(true);
  cstruct_helpers::Build(t, {"C", "C", "C", "O"}, {{1, 2}, {2, 3}, {3, 4}});
  SetXY(t, 1, 0, 0);
  // A zigzag: atoms alternate between y 0 and 50, 87 units apart on x.
  SetXY(t, 2, 87, 50);
  SetXY(t, 3, 174, 0);
  SetXY(t, 4, 261, 50);
  t.SetCharge(2, 1);
  f.cg->SetSuppressPaint(false);
  // Atom 2 in red, so its "C+" label can be told from the blue bonds.
  f.cg->SetAtColor(2, clRed);
  const Mapping m = FitControl(f.cg);
  const TPoint pc = m.At(t, 2);
  const TRect box = LabelBox(f.cg, m.fontSize, "C+", pc);
  const Picture p = Grab(d, f.cg);
  d.SaveToPng(OutPath("chemgrph_skeleton_charge.png"));
  const std::vector<TPoint> red = InkOf(p, clRed);
  ASSERT_FALSE(red.empty());
  for (TPoint q : red) EXPECT_TRUE(Inside(q, box));
  const Integer u = m.fontSize / 2 + 1;
  // No blue bond pixel comes within u - 1 of the charged carbon's centre.
  for (TPoint q : InkOf(p, Ink)) EXPECT_GE(std::hypot(q.X - pc.X, q.Y - pc.Y), u - 1.0) << q.X << "," << q.Y;
  // The neutral oxygen at the end carries no label: its bond runs to the atom.
  EXPECT_TRUE(p.InkNear(m.At(t, 4).X, m.At(t, 4).Y, 1));
}

TEST(ChemGraphPaint, NumbersMode) {
  GraphForm f;
  THostDriver d(&f.form);
  f.cg->SetDisplayMode(Qel_chemgrph::dmNumbers);
  TCTab& t = *f.cg->Structure();
  TwoAtoms(t, 100, 0, 1);
  f.cg->SetAtColor(2, clRed);
  const Mapping m = FitControl(f.cg);
  const std::vector<TPoint> red = InkOf(Grab(d, f.cg), clRed);
  ASSERT_FALSE(red.empty());
  // In numbers mode atom 2 is labelled with its index, drawn red inside the box of the text "2".
  const TRect box = LabelBox(f.cg, m.fontSize, "2", m.At(t, 2));
  for (TPoint q : red) EXPECT_TRUE(Inside(q, box));
}

TEST(ChemGraphPaint, SuppressPaintHoldsThePicture) {
  GraphForm f;
  THostDriver d(&f.form);
  // The first grab paints the empty control; later changes under SuppressPaint must not reach the
  // screen.
  Grab(d, f.cg);
  f.cg->SetSuppressPaint(true);
  TwoAtoms(*f.cg->Structure(), 100, 0, 1);
  f.cg->SetColorStructure(clRed);
  Picture p = Grab(d, f.cg);
  EXPECT_TRUE(InkOf(p, clRed).empty());
  f.cg->SetSuppressPaint(false);
  p = Grab(d, f.cg);
  // Once released, the bond from 135 to 165 shows in the new colour at its middle.
  EXPECT_EQ(p.at(150, 100), clRed);
}

// Several molecules drawn into boxes of one picture: the ink of each stays in its box.
TEST(ChemGraphPaint, MoleculesInBoxesOfACanvas) {
  const char* names[] = {"caffeine", "aspirin", "nicotine", "nitrobenzene", "indole", "ibuprofen"};
  TBitmap bmp(600, 400);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect({0, 0, 600, 400});
  // After each drawing the canvas font must read Courier New and keep the underline set here.
  c->Font()->SetStyle({fsUnderline});
  TChemGraph cg;
  cg.SetColorStructure(clNavy);
  cg.SetSuppressPaint(true);
  for (int k = 0; k < 6; ++k) {
    // Two rows of three 200-pixel cells with a 160-pixel box inside each; k = 4 gives column 1,
    // row 1 and the box from 220, 220 to 380, 380.
    const TRect box{(k % 3) * 200 + 20, (k / 3) * 200 + 20, (k % 3) * 200 + 180, (k / 3) * 200 + 180};
    cg.Structure()->CopyFrom(&Molecules()[names[k]]);
    cg.ShowMoleculeInABox(c, Qel_chemgrph::dmHeteroOnly, box.Left, box.Top, box.Right, box.Bottom, 25);
    EXPECT_EQ(c->Font()->Name(), "Courier New");
    EXPECT_EQ(c->Font()->Style(), TFontStyles{fsUnderline});
    int inked = 0;
    // Scans the whole cell: navy ink may reach 12 pixels past the box sideways and 8 up or down.
    for (Integer y = (k / 3) * 200; y < (k / 3) * 200 + 200; ++y)
      for (Integer x = (k % 3) * 200; x < (k % 3) * 200 + 200; ++x) {
        if (bmp.Canvas()->Pixels(x, y) != clNavy) continue;
        ++inked;
        EXPECT_TRUE(x >= box.Left - 12 && x < box.Right + 12 && y >= box.Top - 8 && y < box.Bottom + 8)
            << names[k] << " " << x << "," << y;
      }
    // Over 100 navy pixels per cell shows the molecule was drawn at all.
    EXPECT_GT(inked, 100) << names[k];
  }
  TPngImage png;
  png.Assign(&bmp);
  png.SaveToFile(OutPath("chemgrph_boxes.png"));
}

// Drawing with clipping keeps bond ends 4 pixels inside ClipBoundary and draws only the
// labels lying more than 40 pixels inside it.
TEST(ChemGraphPaint, ClippedDrawingStaysInsideTheClipBoundary) {
  struct Raw : TChemGraph {
    // Exposes the protected DrawMolRaw in all-atoms mode.
    void Draw(TCanvas* c) { DrawMolRaw(Qel_chemgrph::dmAllAtoms, 1, 0, 0, true, c); }
  } cg;
  cg.SetSuppressPaint(true);
  cg.SetColorStructure(clNavy);
  TCTab& t = *cg.Structure();
  cstruct_helpers::Build(t, {"O", "N"}, {{1, 2}});
  SetXY(t, 1, 20, 150);   // label too near the left edge
  SetXY(t, 2, 300, 150);  // beyond the right edge
  // Clip area from 10, 10 to 200, 200; bond ends must stay 4 pixels inside it.
  cg.SetClipBoundary(Qel_chemgrph::diLeft, 10);
  cg.SetClipBoundary(Qel_chemgrph::diTop, 10);
  cg.SetClipBoundary(Qel_chemgrph::diRight, 200);
  cg.SetClipBoundary(Qel_chemgrph::diBottom, 200);
  EXPECT_EQ(cg.ClipBoundary(Qel_chemgrph::diRight), 200);
  TBitmap bmp(400, 300);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, 400, 300});
  bmp.Canvas()->Font()->SetSize(10);
  cg.Draw(bmp.Canvas());
  std::vector<TPoint> ink;
  for (Integer y = 0; y < 300; ++y)
    for (Integer x = 0; x < 400; ++x)
      if (bmp.Canvas()->Pixels(x, y) == clNavy) ink.push_back({x, y});
  ASSERT_FALSE(ink.empty());
  const TRect box = BoxOf(ink);
  // Ink one pixel high on row 150 is the bond alone, with neither label drawn.
  EXPECT_EQ(box.Top, 150);
  EXPECT_EQ(box.Bottom, 151);  // no label drawn, only the bond
  // 14 and 196 are the left and right clip limits moved 4 pixels in.
  EXPECT_GE(box.Left, 14);
  EXPECT_LE(box.Right, 196);
}
