// Binary matrix files (header record, checks, positioning, the four-dimensional layer
// readers) and the matrix XML tag handlers of TMatrix and TMat3D.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "qelcore/Qel_streams.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/shared/cut_file_helpers.h"

using namespace Qel_matrix;
using Qel_qelbase::TDouble2DArray;

namespace {

std::string OutFile(const std::string& name) { return std::string(QEL_TEST_OUT_DIR) + "/matrix_files_" + name; }

// Writes a Format 1 file whose element e holds Value(e), for the cells the header announces.
void WriteDoubles(const std::string& fname, const TMatFileHeader& h, const std::function<double(int64_t)>& Value) {
  TMatFileWriter w(fname, h);
  const int64_t n = MatFileCellCount(h);
  for (int64_t e = 0; e < n; ++e) w.PutDouble(Value(e));
  w.Close();
}

std::vector<uint8_t> FileBytes(const std::string& fname) {
  std::ifstream in(fname, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A header record of the given counts followed by DataRecords records of zeros, written
// byte by byte, so that any count can be crafted.
void CraftFile(const std::string& fname, int32_t nx, int32_t ny, int32_t nz, int32_t nt, int32_t format,
               int DataRecords, size_t Bytes = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(MatFileRecordSize) * (1 + DataRecords), 0);
  const int32_t fields[] = {nx, ny, nz, nt};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(fields[i]) >> (8 * k));
  for (int k = 0; k < 4; ++k) bytes[272 + k] = static_cast<uint8_t>(static_cast<uint32_t>(format) >> (8 * k));
  if (Bytes != 0) bytes.resize(Bytes);
  std::ofstream(fname, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Exposes the tag handlers, as a reader of matrix elements derived from the classes would.
class XmlMatrix : public TMatrix {
 public:
  using TMatrix::FirstCell;
  using TMatrix::ProcessXmlTag;
};
class XmlMat3D : public TMat3D {
 public:
  using TMat3D::FirstCell;
  using TMat3D::ProcessXmlTag;
};

}  // namespace

// ---- Header record ------------------------------------------------------------------------

TEST(MatrixFiles, HeaderOfEveryAcceptedShapeReadsBack) {
  struct Case {
    TMatFileHeader h;
    int dims;
  } cases[] = {
      {{3, 2, 0, 0, "two", MatFileFormatDouble}, 2},  {{0, 5, 0, 0, "", MatFileFormatDouble}, 2},
      {{3, 2, 0, 0, "int", MatFileFormatInteger}, 2}, {{2, 3, 4, 0, "box", MatFileFormatDouble}, 3},
      {{2, 2, 1, 3, "4d", MatFileFormatDouble}, 4},
  };
  for (const Case& c : cases) {
    const std::string f = OutFile("shape.bin");
    {
      TMatFileWriter w(f, c.h);
      for (int64_t e = 0; e < MatFileCellCount(c.h); ++e)
        c.h.Format == MatFileFormatDouble ? w.PutDouble(e + 0.5) : w.PutInteger(static_cast<int32_t>(e));
    }  // closed by the destructor
    EXPECT_EQ(plat::FileSize(f) % MatFileRecordSize, 0);
    TMatFileHeader back;
    EXPECT_TRUE(ReadMatFileHeader(f, c.dims, c.h.Format, back)) << c.h.DataID;
    EXPECT_EQ(back.NumX, c.h.NumX);
    EXPECT_EQ(back.NumY, c.h.NumY);
    EXPECT_EQ(back.NumZ, c.h.NumZ);
    EXPECT_EQ(back.NumT, c.h.NumT);
    EXPECT_EQ(back.DataID, c.h.DataID);
    EXPECT_EQ(back.Format, c.h.Format);
    // Valid for its own class only.
    for (int dims = 2; dims <= 4; ++dims)
      for (int32_t format : {MatFileFormatDouble, MatFileFormatInteger})
        EXPECT_EQ(ReadMatFileHeader(f, dims, format, back), dims == c.dims && format == c.h.Format)
            << c.h.DataID << " as " << dims << "/" << format;
    // The Doubles lie where the layout puts them.
    if (c.h.Format == MatFileFormatDouble && MatFileCellCount(c.h) > 0) {
      TMatFileReader r(f);
      const int64_t last = MatFileCellCount(c.h) - 1;
      r.Seek(last);
      EXPECT_EQ(r.NextDouble(), last + 0.5);
      r.Seek(0);
      EXPECT_EQ(r.NextDouble(), 0.5);
      EXPECT_EQ(r.NextDouble(), 1.5);
    }
  }
}

// A writer given fewer or more cells than its header announces saves nothing: Close raises,
// naming both counts, the destructor stays silent, and the old file stays byte for byte,
// with nothing left beside it.
TEST(MatrixFiles, WriterRefusesAFileShortOfItsCells) {
  const std::filesystem::path folder = OutFile("counts");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string f = (folder / "old.bin").string();
  const std::string old = "the old file";
  struct Case {
    TMatFileHeader h;
    int64_t written;
    const char* announced;
  } cases[] = {
      {{1000, 1000, 0, 0, "big", MatFileFormatDouble}, 3, "1000000"},
      {{2, 2, 0, 0, "more", MatFileFormatDouble}, 5, "4"},
      {{3, 2, 2, 0, "none", MatFileFormatInteger}, 0, "12"},
      {{3, 1, 1, 700, "one short", MatFileFormatDouble}, 2099, "2100"},
  };
  for (const Case& c : cases) {
    for (const bool closed : {true, false}) {
      SCOPED_TRACE(std::string(c.h.DataID) + (closed ? ", closed" : ", destroyed"));
      std::ofstream(f, std::ios::binary) << old;
      try {
        TMatFileWriter w(f, c.h);
        for (int64_t e = 0; e < c.written; ++e) c.h.Format == MatFileFormatDouble ? w.PutDouble(1.5) : w.PutInteger(7);
        if (closed) {
          w.Close();
          ADD_FAILURE() << "Close did not raise";
        }
      } catch (const EQELMatrixError& e) {
        const std::string said = e.what();
        EXPECT_TRUE(closed) << said;
        EXPECT_NE(said.find(std::string("announces ") + c.announced + " cells"), std::string::npos) << said;
        EXPECT_NE(said.find(std::to_string(c.written) + " were written"), std::string::npos) << said;
        EXPECT_NE(said.find(f), std::string::npos) << said;
      }
      const std::vector<uint8_t> bytes = FileBytes(f);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
  }
  // Counts that give no cell count are refused before anything is written.
  EXPECT_THROW(TMatFileWriter(f, {-1, 2, 0, 0, "", MatFileFormatDouble}), EQELMatrixError);
  const std::vector<uint8_t> bytes = FileBytes(f);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
  std::filesystem::remove_all(folder);
}

TEST(MatrixFiles, ClassHeaderReaders) {
  const std::string f = OutFile("classes.bin");
  WriteDoubles(f, {3, 2, 0, 0, "plane", MatFileFormatDouble}, [](int64_t e) { return double(e); });
  TMatrix m;
  TMat3D b;
  int32_t nc = -1, nr = -1, nl = -1, nt = -1, format = -1;
  std::string id;
  EXPECT_TRUE(m.ReadBinaryHeader(f, nc, nr, id, format));
  EXPECT_EQ(nc, 3);
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(id, "plane");
  EXPECT_EQ(format, 1);
  // Not a box: the fields come back all the same.
  EXPECT_FALSE(b.ReadBinaryHeader(f, nc, nr, nl, nt, id, format));
  EXPECT_EQ(nl, 0);
  EXPECT_EQ(nt, 0);
  EXPECT_EQ(m.NrOfColumns(), 1);  // the matrices do not change
  EXPECT_EQ(b.NrOfColumns(), 1);

  WriteDoubles(f, {4, 3, 2, 0, "box", MatFileFormatDouble}, [](int64_t e) { return double(e); });
  EXPECT_TRUE(b.ReadBinaryHeader(f, nc, nr, nl, nt, id, format));
  EXPECT_EQ(nc * 100 + nr * 10 + nl, 432);
  EXPECT_EQ(id, "box");
  EXPECT_FALSE(m.ReadBinaryHeader(f, nc, nr, id, format));

  CraftFile(f, 3, 2, 0, 0, MatFileFormatInteger, 1);
  EXPECT_FALSE(m.ReadBinaryHeader(f, nc, nr, id, format));
  EXPECT_EQ(format, 2);
}

TEST(MatrixFiles, DataIDFillsItsBytesAndIsCut) {
  const std::string f = OutFile("dataid.bin");
  for (size_t len : {size_t{255}, size_t{300}}) {
    std::string id(len, 'a');
    id[0] = 'Z';
    WriteDoubles(f, {1, 1, 0, 0, id, MatFileFormatDouble}, [](int64_t) { return 1.0; });
    const std::vector<uint8_t> bytes = FileBytes(f);
    ASSERT_EQ(bytes.size(), 2u * MatFileRecordSize);
    EXPECT_EQ(bytes[16], 255);
    EXPECT_EQ(bytes[17], 'Z');
    EXPECT_EQ(bytes[271], 'a');
    EXPECT_EQ(bytes[272], 1);  // Format right after
    TMatrix m;
    int32_t nc, nr, format;
    std::string back;
    EXPECT_TRUE(m.ReadBinaryHeader(f, nc, nr, back, format));
    EXPECT_EQ(back, id.substr(0, 255));
  }
}

// Crafted headers: each is refused without allocating or seeking on its word.
TEST(MatrixFiles, BadHeadersAreRefused) {
  const std::string f = OutFile("bad.bin");
  const int32_t big = 2147483647;
  struct Case {
    const char* what;
    int32_t nx, ny, nz, nt;
    int dims, records;
  } cases[] = {
      {"negative columns", -3, 2, 0, 0, 2, 1},
      {"negative rows", 3, -2, 0, 0, 2, 1},
      {"negative layers", 2, 2, -1, 0, 3, 1},
      {"layers in a plane", 3, 2, 1, 0, 2, 1},
      {"time slots in a box", 2, 2, 2, 1, 3, 1},
      {"no layers in a box", 2, 2, 0, 0, 3, 1},
      {"no slots in a 4-D file", 2, 2, 2, 0, 4, 1},
      {"data missing", 32, 32, 0, 0, 2, 1},  // 1024 cells need 2 data records
      {"huge", big, big, 0, 0, 2, 1},
      {"overflowing", big, big, big, big, 4, 1},
      {"overflowing box", big, big, 4, 0, 3, 1},
  };
  for (const Case& c : cases) {
    CraftFile(f, c.nx, c.ny, c.nz, c.nt, MatFileFormatDouble, c.records);
    TMatFileHeader h;
    EXPECT_FALSE(ReadMatFileHeader(f, c.dims, MatFileFormatDouble, h)) << c.what;
    EXPECT_EQ(h.NumX, c.nx) << c.what;  // the fields come back as they are
  }
  // Just enough data records.
  CraftFile(f, 32, 32, 0, 0, MatFileFormatDouble, 2);
  TMatFileHeader h;
  EXPECT_TRUE(ReadMatFileHeader(f, 2, MatFileFormatDouble, h));
  CraftFile(f, 32, 32, 0, 0, MatFileFormatInteger, 1);  // Integers: 1024 a record
  EXPECT_TRUE(ReadMatFileHeader(f, 2, MatFileFormatInteger, h));
  CraftFile(f, 1, 1, 0, 0, 7, 1);
  EXPECT_FALSE(ReadMatFileHeader(f, 2, 7, h));
}

TEST(MatrixFiles, UnreadableFilesRaise) {
  TMatrix m;
  int32_t nc = 7, nr = 7, format = 7;
  std::string id = "kept";
  EXPECT_THROW(m.ReadBinaryHeader(OutFile("missing.bin"), nc, nr, id, format), plat::EInOutError);
  const std::string f = OutFile("short.bin");
  CraftFile(f, 1, 1, 0, 0, 1, 0, 100);  // less than one record
  EXPECT_THROW(m.ReadBinaryHeader(f, nc, nr, id, format), plat::EInOutError);
  EXPECT_EQ(nc + nr + format, 21);
  EXPECT_EQ(id, "kept");
  // No file stays open: the failed reader can be followed by removing the file.
  EXPECT_TRUE(plat::DeleteFile(f));
}

// ---- Layers of four-dimensional files ---------------------------------------------------------------

TEST(MatrixFiles, Read4DLayerPositionsAcrossRecords) {
  const std::string f = OutFile("layers.bin");
  // 10 x 20 cells a layer, 4 layers, 2 slots; element e holds e.
  WriteDoubles(f, {10, 20, 4, 2, "vol", MatFileFormatDouble}, [](int64_t e) { return double(e); });
  TDouble2DArray data;
  // Layer 4 of slot 1 starts at element 600: record 2, position 88.
  ASSERT_EQ(Read4DLayer(f, 4, 1, data), 0);
  ASSERT_EQ(data.size(), 10u);
  ASSERT_EQ(data[0].size(), 20u);
  EXPECT_EQ(data[0][0], 600);
  EXPECT_EQ(data[9][0], 609);
  EXPECT_EQ(data[3][19], 600 + 19 * 10 + 3);
  // Layer 3 runs over the end of record 1.
  ASSERT_EQ(Read4DLayer(f, 3, 1, data), 0);
  EXPECT_EQ(data[1][11], 400 + 11 * 10 + 1);
  ASSERT_EQ(Read4DLayer(f, 2, 2, data), 0);
  EXPECT_EQ(data[9][19], 800 + 200 + 199);

  ASSERT_EQ(Read4DLayerAndAccumulate(f, 2, 2, data), 0);
  ASSERT_EQ(Read4DLayerAndAccumulate(f, 2, 2, data), 0);
  EXPECT_EQ(data[9][19], 3 * 1199);
  EXPECT_EQ(data[0][0], 3 * 1000);
}

TEST(MatrixFiles, Read4DLayerStatusCodes) {
  const std::string f = OutFile("codes.bin");
  WriteDoubles(f, {2, 2, 1, 3, "", MatFileFormatDouble}, [](int64_t e) { return double(e); });
  const TDouble2DArray kept{{7}};
  TDouble2DArray data = kept;
  struct Case {
    int32_t layer, slot, status;
  } cases[] = {{1, 0, -1}, {1, 4, -1}, {0, 1, -2}, {2, 4, -2}, {1, 3, 0}};
  for (const Case& c : cases) {
    data = kept;
    EXPECT_EQ(Read4DLayer(f, c.layer, c.slot, data), c.status) << c.layer << "/" << c.slot;
    if (c.status != 0) {
      EXPECT_EQ(data, kept);
    }
  }
  EXPECT_EQ(data, (TDouble2DArray{{8, 10}, {9, 11}}));

  data = kept;
  EXPECT_EQ(Read4DLayer(OutFile("missing.bin"), 1, 1, data), -3);
  // Bad counts: -3 before anything is allocated, whatever the header claims.
  for (auto [nx, ny, records] : std::vector<std::tuple<int32_t, int32_t, int>>{
           {-2, 2, 2}, {2, -2, 2}, {2147483647, 2147483647, 2}, {2147483647, 0, 2}, {0, 2147483647, 2}, {2, 2, 0}}) {
    CraftFile(f, nx, ny, 1, 1, MatFileFormatDouble, records);
    EXPECT_EQ(Read4DLayer(f, 1, 1, data), -3) << nx << " x " << ny;
    EXPECT_EQ(data, kept);
  }
  // Slot count overflowing with the others.
  CraftFile(f, 65536, 65536, 65536, 65536, MatFileFormatDouble, 2);
  EXPECT_EQ(Read4DLayer(f, 1, 1, data), -3);
}

TEST(MatrixFiles, Read4DLayerAndAccumulateStatusCodes) {
  const std::string f = OutFile("acc.bin");
  WriteDoubles(f, {2, 3, 2, 2, "", MatFileFormatDouble}, [](int64_t e) { return double(e); });
  const TDouble2DArray zeros(2, std::vector<double>(3, 0.0));
  TDouble2DArray ragged = zeros;
  ragged[1].resize(1);  // first sub-array fits, the second is short
  struct Case {
    const char* what;
    int32_t layer, slot;
    TDouble2DArray data;
    int32_t status;
  } cases[] = {
      {"layer", 3, 1, zeros, -1},
      {"slot", 1, 0, zeros, -2},
      {"layer and slot", 0, 3, zeros, -2},
      {"columns", 1, 1, TDouble2DArray(3, std::vector<double>(3, 0.0)), -3},
      {"rows", 1, 1, TDouble2DArray(2, std::vector<double>(2, 0.0)), -3},
      {"ragged", 1, 1, ragged, -3},
      {"empty", 1, 1, {}, -3},
      {"all wrong", 9, 9, {}, -3},
      {"fits", 2, 2, zeros, 0},
  };
  for (Case& c : cases) {
    const TDouble2DArray before = c.data;
    EXPECT_EQ(Read4DLayerAndAccumulate(f, c.layer, c.slot, c.data), c.status) << c.what;
    if (c.status != 0) {
      EXPECT_EQ(c.data, before) << c.what;
    }
  }
  EXPECT_EQ(cases[8].data, (TDouble2DArray{{18, 20, 22}, {19, 21, 23}}));

  TDouble2DArray data = zeros;
  EXPECT_EQ(Read4DLayerAndAccumulate(OutFile("missing.bin"), 1, 1, data), -4);
  CraftFile(f, 2, 3, 1, 1, MatFileFormatDouble, 0);  // the layer is not in the file
  EXPECT_EQ(Read4DLayerAndAccumulate(f, 1, 1, data), -4);
  EXPECT_EQ(data, zeros);
}

// ---- XML tags -----------------------------------------------------------------------------------

TEST(MatrixFiles, TagTable) {
  const char* names[] = {"numcols", "numrows", "numplanes", "numtimeslots", "cell", "matrix", "/matrix", "invalidtag"};
  ASSERT_EQ(MatXmlTagNames.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(MatXmlTagNames[i], names[i]);
  EXPECT_EQ(MatXmlTagNames[xmlMatNumLayers], "numplanes");
  EXPECT_EQ(MatXmlTagNames[xmlInvalid], "invalidtag");
}

TEST(MatrixFiles, MatrixTags) {
  XmlMatrix m;
  int changes = 0;
  m.OnChange = [&](plat::TObject*) { ++changes; };
  m.FirstCell = true;
  EXPECT_EQ(m.ProcessXmlTag(xmlMatBegin, "", ""), 0);
  EXPECT_EQ(m.ProcessXmlTag(xmlMatNumCols, "", "12"), 0);
  EXPECT_EQ(m.ProcessXmlTag(xmlMatNumRows, "", " 4 "), 0);
  EXPECT_EQ(m.ProcessXmlTag(xmlMatNumLayers, "", "9"), 0);  // not a dimension of a matrix
  EXPECT_EQ(m.ProcessXmlTag(xmlMatNumTimeSlots, "", "9"), 0);
  // The counts wait for the first cell.
  EXPECT_EQ(m.NrOfColumns() * 100 + m.NrOfRows(), 101);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(m.FirstCell);

  EXPECT_EQ(m.ProcessXmlTag(xmlMatCell, "ix=\"2\" iy=\"3\"", "1.5E2"), 0);
  EXPECT_FALSE(m.FirstCell);
  EXPECT_EQ(m.NrOfColumns() * 100 + m.NrOfRows(), 1204);
  EXPECT_EQ(m.GetVal(2, 3), 150);
  EXPECT_EQ(changes, 2);  // one resize, one SetVal
  EXPECT_EQ(m.ProcessXmlTag(xmlMatCell, "iy=\"4\"  ix=\"12\"", "-2.5e-1"), 0);
  EXPECT_EQ(m.GetVal(12, 4), -0.25);
  // Outside the matrix, or an index missing: ignored.
  const std::string before = m.CRCofData();
  EXPECT_EQ(m.ProcessXmlTag(xmlMatCell, "ix=\"13\" iy=\"1\"", "5"), 0);
  EXPECT_EQ(m.ProcessXmlTag(xmlMatCell, "iy=\"1\"  123", "5"), 0);
  EXPECT_EQ(m.CRCofData(), before);

  EXPECT_EQ(m.ProcessXmlTag(xmlMatEnd, "", ""), 1);
  EXPECT_EQ(m.ProcessXmlTag(xmlInvalid, "", ""), -1);
  // Growing keeps the cells; a negative count gives 0, as Resize does.
  EXPECT_EQ(m.ProcessXmlTag(xmlMatNumRows, "", "6"), 0);
  EXPECT_EQ(m.GetVal(2, 3), 150);
  EXPECT_EQ(m.ProcessXmlTag(xmlMatNumCols, "", "-5"), 0);
  EXPECT_EQ(m.NrOfColumns(), 0);
}

TEST(MatrixFiles, BoxTags) {
  XmlMat3D b;
  b.FirstCell = true;
  EXPECT_EQ(b.ProcessXmlTag(xmlMatNumCols, "", "3"), 0);
  EXPECT_EQ(b.ProcessXmlTag(xmlMatNumRows, "", "2"), 0);
  EXPECT_EQ(b.ProcessXmlTag(xmlMatNumLayers, "", "4"), 0);
  EXPECT_EQ(b.ProcessXmlTag(xmlMatNumTimeSlots, "", "5"), 0);
  EXPECT_EQ(b.ProcessXmlTag(xmlMatNumLayers, "", "0"), 0);  // refused as Resize refuses it
  EXPECT_EQ(b.NrOfColumns() * 100 + b.NrOfRows() * 10 + b.NrOfLayers(), 111);
  EXPECT_EQ(b.ProcessXmlTag(xmlMatCell, "ix=\"3\" iy=\"1\" iz=\"4\"", "7.25"), 0);
  EXPECT_FALSE(b.FirstCell);
  EXPECT_EQ(b.NrOfColumns() * 100 + b.NrOfRows() * 10 + b.NrOfLayers(), 324);
  EXPECT_EQ(b.GetVal(3, 1, 4), 7.25);
  // The layer of a 4-D cell is il, not iz.
  EXPECT_EQ(b.ProcessXmlTag(xmlMatCell, "ix=\"1\" iy=\"1\" il=\"1\"", "9"), 0);
  EXPECT_EQ(b.GetVal(1, 1, 1), 0);
  EXPECT_EQ(b.ProcessXmlTag(xmlMatEnd, "", ""), 1);
  EXPECT_EQ(b.ProcessXmlTag(xmlInvalid, "", ""), -1);
}

// A whole element read tag by tag with the library's tag reader and the tag table.
TEST(MatrixFiles, ElementReadThroughTheTagReader) {
  plat::TStringStream s(
      "<matrix>\n<numcols>2</numcols>\n<numrows>3</numrows>\n"
      "<cell ix=\"1\" iy=\"1\">1.5</cell>\n<!-- a comment -->\n<cell ix=\"2\" iy=\"3\">-4e2</cell>\n"
      "<other>x</other>\n</matrix>\n");
  std::string attr, cont;
  const std::span<const std::string> tags(MatXmlTagNames);
  ASSERT_EQ(Qel_streams::ReadNextTagInStream(&s, tags, attr, cont), xmlMatBegin);
  // The element's content, tag by tag, then the end tag.
  plat::TStringStream inner(cont + "</matrix>");
  XmlMatrix m;
  m.FirstCell = true;
  std::vector<int32_t> results;
  for (int guard = 0; guard < 20; ++guard) {
    const auto tag = static_cast<TMatXmlTag>(Qel_streams::ReadNextTagInStream(&inner, tags, attr, cont));
    results.push_back(m.ProcessXmlTag(tag, attr, cont));
    if (results.back() != 0) break;
  }
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, -1}));  // stops at the unknown tag
  EXPECT_EQ(m.NrOfColumns() * 10 + m.NrOfRows(), 23);
  EXPECT_EQ(m.GetVal(1, 1), 1.5);
  EXPECT_EQ(m.GetVal(2, 3), -400);
}

// The Integer matrix reads headers of Format 2 files and its own XML tags.
namespace {
class TIntTagReader : public Qel_matrix::TIntMatrix {
 public:
  using TIntMatrix::ProcessXmlTag;
};
}  // namespace

TEST(MatrixFiles, IntegerMatrixHeadersAndTags) {
  const std::string f = OutFile("int.bin");
  Qel_matrix::TMatFileHeader h;
  h.NumX = 2;
  h.NumY = 3;
  h.DataID = "counts";
  h.Format = Qel_matrix::MatFileFormatInteger;
  {
    Qel_matrix::TMatFileWriter w(f, h);
    for (int32_t i = 0; i < 6; ++i) w.PutInteger(-i);
    w.Close();
  }
  Qel_matrix::TIntMatrix im;
  Qel_matrix::TMatrix m;
  int32_t nc = 0, nr = 0, format = 0;
  std::string id;
  EXPECT_TRUE(im.ReadBinaryHeader(f, nc, nr, id, format));
  EXPECT_EQ(nc, 2);
  EXPECT_EQ(nr, 3);
  EXPECT_EQ(id, "counts");
  EXPECT_EQ(format, 2);
  EXPECT_FALSE(m.ReadBinaryHeader(f, nc, nr, id, format));  // a Double matrix refuses Format 2

  TIntTagReader r;
  r.SetFirstCell(true);
  EXPECT_EQ(r.ProcessXmlTag(Qel_matrix::xmlMatNumCols, "", "3"), 0);
  EXPECT_EQ(r.ProcessXmlTag(Qel_matrix::xmlMatNumRows, "", "2"), 0);
  EXPECT_EQ(r.ProcessXmlTag(Qel_matrix::xmlMatCell, "ix=\"3\" iy=\"2\"", "-17"), 0);
  EXPECT_FALSE(r.FirstCell());
  EXPECT_EQ(r.NrOfColumns(), 3);
  EXPECT_EQ(r.GetVal(3, 2), -17);
  EXPECT_EQ(r.ProcessXmlTag(Qel_matrix::xmlMatEnd, "", ""), 1);
}

// Every proper prefix of a written file is refused by each reader: the header readers say
// the file does not hold its data (or raise when not even the header is there), the block
// and layer readers raise or give their failure codes. Files are whole records, so a cut
// inside the padding of the last record counts too.
TEST(MatrixFiles, CutFilesAreRefused) {
  const std::string path = OutFile("cut.bin");
  const auto value = [](int64_t e) { return e * 1.5 - 4; };
  // Writes a file of the counts, Format 1 or 2, cell e holding value(e).
  const auto writer = [&](int32_t nx, int32_t ny, int32_t nz, int32_t nt, int32_t format) {
    return [=] {
      TMatFileHeader h;
      h.NumX = nx;
      h.NumY = ny;
      h.NumZ = nz;
      h.NumT = nt;
      h.DataID = "cut";
      h.Format = format;
      TMatFileWriter w(path, h);
      for (int64_t e = 0; e < MatFileCellCount(h); ++e)
        format == MatFileFormatDouble ? w.PutDouble(value(e)) : w.PutInteger(static_cast<int32_t>(e) - 3);
      w.Close();
      return cut_files::ReadBytes(path);
    };
  };
  // Runs Read on the bytes written to the file; an input/output error is a refusal.
  const auto reading = [&](std::function<cut_files::TReadBack()> Read) {
    return [=](const std::string& Bytes) {
      cut_files::WriteBytes(path, Bytes);
      try {
        return Read();
      } catch (const plat::EInOutError&) {
        return cut_files::TReadBack{};
      }
    };
  };
  const auto header = [&]<typename M>(std::type_identity<M>, int Dims) {
    return reading([=] {
      M m;
      int32_t n[4] = {-1, -1, -1, -1}, format = 0;
      std::string id;
      bool ok;
      if constexpr (requires { m.NrOfLayers(); })
        ok = m.ReadBinaryHeader(path, n[0], n[1], n[2], n[3], id, format);
      else
        ok = m.ReadBinaryHeader(path, n[0], n[1], id, format);
      return cut_files::TReadBack{ok, id == "cut" && n[0] == 3 && n[1] == 2 && (Dims < 3 || n[2] == 2)};
    });
  };
  const int64_t blockCells = 3 * 2 * 2 * 2;
  const cut_files::TFormat formats[] = {
      {"matrix header", writer(3, 2, 0, 0, MatFileFormatDouble), header(std::type_identity<TMatrix>(), 2)},
      {"Integer matrix header", writer(3, 2, 0, 0, MatFileFormatInteger), header(std::type_identity<TIntMatrix>(), 2)},
      {"box header", writer(3, 2, 2, 0, MatFileFormatDouble), header(std::type_identity<TMat3D>(), 3)},
      {"block", writer(3, 2, 2, 2, MatFileFormatDouble), reading([&] {
         TMat4D m;
         std::vector<double> seen;
         m.OnReadElement = [&](plat::TObject*, int32_t, int32_t, int32_t, int32_t, double v) { seen.push_back(v); };
         const bool ok = m.ReadBinary(path, 0, 0) == 0;
         bool same = static_cast<int64_t>(seen.size()) == blockCells;
         for (size_t e = 0; same && e < seen.size(); ++e) same = seen[e] == value(static_cast<int64_t>(e));
         return cut_files::TReadBack{ok, same};
       })},
      {"last layer of a block", writer(3, 2, 2, 2, MatFileFormatDouble), reading([&] {
         TMat4D m;
         m.Resize(3, 2, 2, 2);
         const bool ok = m.ReadLayer(path, 2, 2) == 0;
         return cut_files::TReadBack{ok, m.GetVal(3, 2, 2, 2) == value(blockCells - 1)};
       })},
      {"last layer as an array", writer(3, 2, 2, 2, MatFileFormatDouble), reading([&] {
         TDouble2DArray data;
         const bool ok = Read4DLayer(path, 2, 2, data) == 0;
         return cut_files::TReadBack{ok,
                                     data.size() == 3 && data[2].size() == 2 && data[2][1] == value(blockCells - 1)};
       })},
  };
  for (const auto& f : formats) cut_files::ExpectCutFilesRefused(f);
}
