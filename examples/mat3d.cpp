// A box of Doubles, the binary matrix files of 4096-byte records, the matrix XML tags and
// complex numbers.
#include <cstdio>

#include "platform/plat_random.h"
#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

using namespace Qel_matrix;

namespace {

// An application's reader of matrix elements: the tag handler is for classes that read.
class TXmlBox : public TMat3D {
 public:
  // Sets FirstCell on the begin tag before ProcessXmlTag sees it, so each element starts with the
  // flag set; every tag is then handled by ProcessXmlTag and its result is returned unchanged.
  int32_t Tag(TMatXmlTag tag, const std::string& attributes, const std::string& content) {
    if (tag == xmlMatBegin) FirstCell = true;
    return ProcessXmlTag(tag, attributes, content);
  }
};

std::string Num(double x, int width, int decimals) { return Qel_stringl::strff(x, width, decimals); }

}  // namespace

int main() {
  // A 4 x 3 x 5 box: a smooth field plus noise from a fixed seed.
  TMat3D box;
  box.SetName("Field");
  box.Resize(4, 3, 5);
  // Setting the seed before the fill makes the noise, and so every number printed below, the same
  // on each run.
  plat::RandSeed = 2024;
  box.FillRandomGauss(0, 0.05);
  // Adds a plane to the noise: cell (2, 1, 3) gets 2 + 0.5 + 0.75 = 3.25, so before noise the
  // values run from 1.75 at (1, 1, 1) to 6.75 at (4, 3, 5).
  for (int x = 1; x <= 4; ++x)
    for (int y = 1; y <= 3; ++y)
      for (int z = 1; z <= 5; ++z) box.SetVal(x, y, z, box.GetVal(x, y, z) + x + 0.5 * y + 0.25 * z);
  double lo, hi, mean, variance;
  box.MinMax(0, 0, 0, 0, 0, 0, lo, hi);
  box.MeanVar(0, 0, 0, 0, 0, 0, mean, variance);
  std::printf("box %s, %d x %d x %d: min %s max %s mean %s variance %s median %s\n", box.Name().c_str(),
              box.NrOfColumns(), box.NrOfRows(), box.NrOfLayers(), Num(lo, 6, 3).c_str(), Num(hi, 6, 3).c_str(),
              Num(mean, 6, 3).c_str(), Num(variance, 6, 3).c_str(),
              Num(box.Percentile(50, 0, 0, 0, 0, 0, 0), 6, 3).c_str());
  int32_t cx, cy, cz;
  // Before noise, the cells (2, 3, 2), (3, 1, 2) and (2, 2, 4) all equal 4 exactly, so the seeded
  // noise decides which one is reported.
  box.Find(0, 0, 0, 0, 0, 0, 4.0, cx, cy, cz);
  std::printf("cell nearest to 4: (%d, %d, %d) = %s\n", cx, cy, cz, Num(box.GetVal(cx, cy, cz), 6, 3).c_str());

  TMatrix layer;
  box.CopyLayerToMatrix(&layer, 0, 0, 0, 0, 3);
  std::printf("layer 3 as a %d x %d matrix:\n", layer.NrOfColumns(), layer.NrOfRows());
  for (int r = 1; r <= layer.NrOfRows(); ++r) {
    for (int c = 1; c <= layer.NrOfColumns(); ++c) std::printf(" %s", Num(layer.GetVal(c, r), 7, 3).c_str());
    std::printf("\n");
  }

  // The box as a binary matrix file: header record, then the cells column fastest.
  const std::string fname = "mat3d_field.bin";
  {
    TMatFileHeader header;
    header.NumX = box.NrOfColumns();
    header.NumY = box.NrOfRows();
    header.NumZ = box.NrOfLayers();
    header.DataID = "field of example mat3d";
    TMatFileWriter writer(fname, header);
    // Putting z outermost and x innermost writes the cells in the order that the Seek offset below
    // is computed for.
    for (int z = 1; z <= header.NumZ; ++z)
      for (int y = 1; y <= header.NumY; ++y)
        for (int x = 1; x <= header.NumX; ++x) writer.PutDouble(box.GetVal(x, y, z));
    writer.Close();
  }
  int32_t nc, nr, nl, nt, format;
  std::string id;
  const bool fits = box.ReadBinaryHeader(fname, nc, nr, nl, nt, id, format);
  std::printf("%s: %lld bytes, header %d x %d x %d, %d slots, format %d, \"%s\", a TMat3D file: %s\n", fname.c_str(),
              static_cast<long long>(plat::FileSize(fname)), nc, nr, nl, nt, format, id.c_str(), fits ? "yes" : "no");
  TMatFileReader reader(fname);
  // With nc = 4 and nr = 3, (3 - 1) * 12 + (1 - 1) * 4 + (2 - 1) = 25 values come before cell (2,
  // 1, 3), which equals 2 * nc * nr + 1.
  reader.Seek(2 * nc * nr + 1);  // cell (2, 1, 3)
  std::printf("cell (2, 1, 3) read back: %s\n", Num(reader.NextDouble(), 7, 3).c_str());

  // A matrix element, one tag at a time.
  TXmlBox fromXml;
  const struct {
    TMatXmlTag tag;
    const char* attributes;
    const char* content;
  } tags[] = {{xmlMatBegin, "", ""},
              {xmlMatNumCols, "", "2"},
              {xmlMatNumRows, "", "2"},
              {xmlMatNumLayers, "", "2"},
              {xmlMatCell, "ix=\"2\" iy=\"1\" iz=\"2\"", "1.5E2"},
              {xmlMatEnd, "", ""}};
  for (const auto& t : tags) {
    // Feeding stops as soon as Tag returns 1; the cell content 1.5E2 is printed as 150.0.
    if (fromXml.Tag(t.tag, t.attributes, t.content) == 1) break;
  }
  std::printf("from XML: %d x %d x %d, cell (2, 1, 2) = %s\n", fromXml.NrOfColumns(), fromXml.NrOfRows(),
              fromXml.NrOfLayers(), Num(fromXml.GetVal(2, 1, 2), 5, 1).c_str());

  // Complex numbers in extended precision.
  using namespace Qel_complex;
  const TComplex a = Cpx(3, 4), b = Cpx(1, -2);
  // (3 + 4i) / (1 - 2i) = (3 + 4i)(1 + 2i) / 5 = (-5 + 10i) / 5 = -1 + 2i.
  const TComplex q = CpxDiv(a, b);
  // |3 + 4i| = 5 and arg = atan2(4, 3), about 0.927295 rad.
  const TComplexPolar p = ConvertRectToPolar(a);
  std::printf("(3 + 4i) / (1 - 2i) = %s + %si; |3 + 4i| = %s, arg = %s rad\n", Num(double(q.re), 1, 3).c_str(),
              Num(double(q.im), 1, 3).c_str(), Num(double(p.r), 1, 3).c_str(), Num(double(p.phi), 1, 6).c_str());
  try {
    // The quotient is discarded; only an EQELComplexError is caught here, and any other exception
    // leaves main.
    CpxDiv(a, COMPLEX_0);
  } catch (const EQELComplexError& e) {
    std::printf("dividing by 0 + 0i: %s\n", e.what());
  }
  return 0;
}
