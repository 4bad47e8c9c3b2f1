// Sizes announced by XML elements: a few bytes of counts must not take gigabytes, and the
// elements still read as before when their cells do arrive. Every case that could
// allocate on an announced size runs in a forked child whose peak memory is measured.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_streams.h"
#include "qelcore/Qel_streams.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_membl.h"
#include "tests/shared/child_memory_helpers.h"

using namespace Qel_matrix;

namespace {

// Generous: the sizes below would take gigabytes; the readers take kilobytes.
constexpr int64_t MaxGrowthKiB = 48 * 1024;

struct XmlMatrix : TMatrix {
  using TMatrix::ProcessXmlTag;
  void Begin() { FirstCell = true; }
};
struct XmlIntMatrix : TIntMatrix {
  using TIntMatrix::ProcessXmlTag;
  void Begin() { SetFirstCell(true); }
};
struct XmlMat3D : TMat3D {
  using TMat3D::ProcessXmlTag;
  void Begin() { FirstCell = true; }
};
struct XmlMat4D : TMat4D {
  using TMat4D::ProcessXmlTag;
  void Begin() { FirstCell = true; }
};

// Reads one element (its text from "<matrix>" to "</matrix>") tag by tag as an
// application's reader does: the handler's answers, or "raised" when it raised
// EQELMatrixError.
template <typename M>
std::string ReadElement(M& m, const std::string& Element) {
  plat::TStringStream s(Element);
  const std::span<const std::string> tags(MatXmlTagNames);
  std::string attr, cont, answers;
  try {
    for (int guard = 0; guard < 100 && s.Position() < s.Size(); ++guard) {
      const auto tag = static_cast<TMatXmlTag>(Qel_streams::ReadNextTagInStream(&s, tags, attr, cont));
      if (tag == xmlMatBegin) {
        // The element's children follow in its content.
        m.Begin();
        plat::TStringStream inner(cont + "</matrix>");
        while (inner.Position() < inner.Size()) {
          const auto t = static_cast<TMatXmlTag>(Qel_streams::ReadNextTagInStream(&inner, tags, attr, cont));
          const int32_t r = m.ProcessXmlTag(t, attr, cont);
          answers += std::to_string(r);
          if (r != 0) break;
        }
        return answers;
      }
    }
  } catch (const EQELMatrixError& e) {
    return std::string(e.what()).find("matrix element too large") != std::string::npos ? "raised" : "other error";
  }
  return answers;
}

std::string Counts(const std::vector<std::pair<const char*, int>>& Tags) {
  std::string s;
  for (const auto& [name, n] : Tags) s += "<" + std::string(name) + ">" + std::to_string(n) + "</" + name + ">";
  return s;
}

std::string Element(const std::string& Inner) { return "<matrix>" + Inner + "</matrix>"; }

}  // namespace

// Counts far past any memory: 27000 x 27000 (5.5 GiB of Doubles), 900^3 and 150^4, with no
// cell and with one cell at the far corner.
TEST(XmlSizes, MatrixElementsClaimingHugeSizesAreRefusedCheaply) {
  const std::string flat = Counts({{"numcols", 27000}, {"numrows", 27000}});
  const std::string box = Counts({{"numcols", 900}, {"numrows", 900}, {"numplanes", 900}});
  const std::string block = Counts({{"numcols", 150}, {"numrows", 150}, {"numplanes", 150}, {"numtimeslots", 150}});
  struct Case {
    const char* name;
    std::function<int()> run;
  };
  // Each case returns 0 when the reader refused the element and left the matrix as it was.
  const auto refused = [](auto& m, const std::string& element, int32_t cells) {
    return ReadElement(m, element) == "raised" && m.NrOfColumns() == cells ? 0 : 1;
  };
  const std::vector<Case> cases = {
      {"TMatrix",
       [&] {
         XmlMatrix m;
         return refused(m, Element(flat), 1);
       }},
      {"TMatrix cell",
       [&] {
         XmlMatrix m;
         return refused(m, Element(flat + "<cell ix=\"27000\" iy=\"27000\">1</cell>"), 1);
       }},
      {"TIntMatrix",
       [&] {
         XmlIntMatrix m;
         return refused(m, Element(flat), 1);
       }},
      {"TIntMatrix cell",
       [&] {
         XmlIntMatrix m;
         return refused(m, Element(flat + "<cell ix=\"1\" iy=\"1\">1</cell>"), 1);
       }},
      {"TMat3D",
       [&] {
         XmlMat3D m;
         return refused(m, Element(box), m.NrOfColumns());
       }},
      {"TMat3D cell",
       [&] {
         XmlMat3D m;
         return refused(m, Element(box + "<cell ix=\"900\" iy=\"900\" iz=\"900\">1</cell>"), m.NrOfColumns());
       }},
      {"TMat4D",
       [&] {
         XmlMat4D m;
         return refused(m, Element(block), m.NrOfColumns());
       }},
      {"TMat4D cell",
       [&] {
         XmlMat4D m;
         return refused(m, Element(block + "<cell ix=\"1\" iy=\"1\" il=\"1\" it=\"1\">1</cell>"), m.NrOfColumns());
       }},
      // Counts after the first cell resize at once, and are checked the same way.
      {"TMatrix late count",
       [&] {
         XmlMatrix m;
         return refused(m, Element("<numcols>2</numcols><cell ix=\"1\" iy=\"1\">1</cell>" + flat), 27000);
       }},
      // A sparse Integer matrix allocates nothing for its size: it takes the counts.
      {"sparse TIntMatrix",
       [&] {
         XmlIntMatrix m;
         m.ArrayToSparse(4);
         const std::string answers = ReadElement(m, Element(flat + "<cell ix=\"27000\" iy=\"2\">7</cell>"));
         return answers == "0001" && m.GetVal(27000, 2) == 7 ? 0 : 1;
       }},
  };
  for (const Case& c : cases) {
    const qeltest::TChildResult r = qeltest::RunInChild(c.run, 512);
    EXPECT_TRUE(r.Exited) << c.name;
    EXPECT_EQ(r.Code, 0) << c.name;
    EXPECT_GE(r.GrowthKiB, 0) << c.name;
    EXPECT_LT(r.GrowthKiB, MaxGrowthKiB) << c.name;
  }
}

// Elements whose cells arrive read as they always did: the counts are taken at the first
// cell, cells not given are 0, indexes outside the counts are passed over, and an element
// without cells still leaves the matrix at its counts.
TEST(XmlSizes, MatrixElementsReadWhenTheirCellsArrive) {
  XmlMatrix m;
  EXPECT_EQ(ReadElement(m, Element("<numcols>3</numcols><numrows>2</numrows><cell ix=\"3\" iy=\"2\">2.5</cell>"
                                   "<cell ix=\"4\" iy=\"1\">9</cell><cell iy=\"1\" ix=\"1\">-1e1</cell>")),
            "000001");
  EXPECT_EQ(m.NrOfColumns() * 10 + m.NrOfRows(), 32);
  EXPECT_EQ(m.GetVal(3, 2), 2.5);
  EXPECT_EQ(m.GetVal(1, 1), -10);
  EXPECT_EQ(m.GetVal(2, 1), 0);
  EXPECT_EQ(ReadElement(m, Element("<numrows>4</numrows>")), "01");  // no cells: the count still holds
  EXPECT_EQ(m.NrOfColumns() * 10 + m.NrOfRows(), 34);
  EXPECT_EQ(m.GetVal(3, 2), 2.5);  // cells kept, as Resize keeps them

  XmlIntMatrix im;
  EXPECT_EQ(ReadElement(im, Element("<numrows>3</numrows><numcols>2</numcols><cell ix=\"2\" iy=\"3\">-7</cell>")),
            "0001");
  EXPECT_EQ(im.NrOfColumns() * 10 + im.NrOfRows(), 23);
  EXPECT_EQ(im.GetVal(2, 3), -7);

  XmlMat3D b;
  EXPECT_EQ(ReadElement(b, Element("<numcols>2</numcols><numrows>3</numrows><numplanes>4</numplanes>"
                                   "<numplanes>0</numplanes><cell ix=\"2\" iy=\"3\" iz=\"4\">1.25</cell>")),
            "000001");
  EXPECT_EQ(b.NrOfColumns() * 100 + b.NrOfRows() * 10 + b.NrOfLayers(), 234);
  EXPECT_EQ(b.GetVal(2, 3, 4), 1.25);
  EXPECT_EQ(b.GetVal(1, 1, 1), 0);

  XmlMat4D d;
  EXPECT_EQ(ReadElement(d, Element("<numcols>2</numcols><numrows>2</numrows><numplanes>3</numplanes>"
                                   "<numtimeslots>2</numtimeslots><cell ix=\"1\" iy=\"2\" il=\"3\" it=\"2\">4</cell>")),
            "000001");
  EXPECT_EQ(d.NrOfColumns() * 1000 + d.NrOfRows() * 100 + d.NrOfLayers() * 10 + d.NrOfTimeSlots(), 2232);
  EXPECT_EQ(d.GetVal(1, 2, 3, 2), 4);
}

TEST(XmlSizes, MatrixCellLimitIsSettable) {
  const int64_t saved = MatXmlCellLimit();
  EXPECT_EQ(saved, int64_t{1} << 20);
  SetMatXmlCellLimit(12);
  XmlMatrix m;
  EXPECT_EQ(ReadElement(m, Element("<numcols>3</numcols><numrows>4</numrows><cell ix=\"3\" iy=\"4\">1</cell>")),
            "0001");
  EXPECT_EQ(m.GetVal(3, 4), 1);
  XmlMat3D b;
  EXPECT_EQ(ReadElement(b, Element("<numcols>13</numcols><cell ix=\"1\" iy=\"1\" iz=\"1\">1</cell>")), "raised");
  EXPECT_EQ(b.NrOfColumns(), 1);
  SetMatXmlCellLimit(0);
  EXPECT_EQ(MatXmlCellLimit(), 1);
  SetMatXmlCellLimit(saved);
}

// ---- The data table element ---------------------------------------------------------------

namespace {

using Qel_datatable::TDataTable;
using Qel_membl::DataTableXML::ReadDataTableXML;

std::string WrittenTable(const TDataTable& Table, bool Header = false) {
  const std::string name = std::string(QEL_TEST_OUT_DIR) + "/xml_sizes_table.xml";
  plat::TextFile f;
  plat::AssignFile(f, name);
  plat::Rewrite(f);
  Qel_membl::DataTableXML::WriteDataTableXML(&Table, f, Header, "T", 10);
  plat::CloseFile(f);
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A datatable element announcing Cols x Rows whose text is padded to about Bytes by a comment.
std::string ClaimingTable(int32_t Cols, int32_t Rows, size_t Bytes) {
  return "<datatable id=\"T\">\n<size cols=\"" + std::to_string(Cols) + "\" rows=\"" + std::to_string(Rows) +
         "\" />\n<comment>" + std::string(Bytes, 'z') + "</comment>\n</datatable>\n";
}

}  // namespace

// A column costs its 150 identifier slots, about 4.8 KB, whatever its text: the size of
// an element is taken only when the table fits 64 bytes per byte of the element, so that
// 256 KiB of text can no longer ask for 16384 columns (80 MB).
TEST(XmlSizes, DataTableSizeFollowsItsText) {
  const size_t bytes = 256 << 10;
  const struct {
    int32_t cols, rows;
    bool taken;
    int64_t maxGrowthMiB;
  } cases[] = {
      {16384, 1, false, 16},                       // as many cells as 16 bytes each allow
      {1, 16384, true, 16},                        // rows are cheap
      {128, 128, true, 16},  {3000, 1, true, 40},  // about 14.5 MB of columns, within 64 bytes per byte
      {3600, 1, false, 16},
  };
  for (const auto& c : cases) {
    const std::string text = ClaimingTable(c.cols, c.rows, bytes);
    const auto r = qeltest::RunInChild(
        [&] {
          TDataTable t;
          int32_t pos = 1;
          const bool ok = ReadDataTableXML(&t, text, "T", pos);
          const bool sized = t.NrOfColumns() == c.cols && t.NrOfRows() == c.rows;
          return ok == c.taken && sized == c.taken ? 0 : 1;
        },
        512);
    EXPECT_TRUE(r.Exited) << c.cols << " x " << c.rows;
    EXPECT_EQ(r.Code, 0) << c.cols << " x " << c.rows;
    EXPECT_GE(r.GrowthKiB, 0);
    EXPECT_LT(r.GrowthKiB, c.maxGrowthMiB * 1024) << c.cols << " x " << c.rows;
  }
}

// The writer's own elements stay readable, the one-row tables whose columns cost the most
// per byte of text included.
TEST(XmlSizes, WrittenDataTablesReadBack) {
  for (const auto& [cols, rows] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {9, 1}, {400, 1}, {2, 50}}) {
    TDataTable t;
    t.Resize(cols, rows);
    for (int32_t c = 1; c <= cols; ++c)
      for (int32_t r = 1; r <= rows; ++r) t.SetElem(c, r, c * 0.5 - r);
    const std::string text = WrittenTable(t);
    TDataTable back;
    int32_t pos = 1;
    ASSERT_TRUE(ReadDataTableXML(&back, text, "T", pos)) << cols << " x " << rows;
    EXPECT_EQ(back.NrOfColumns(), cols);
    EXPECT_EQ(back.NrOfRows(), rows);
    EXPECT_EQ(back.GetElem(cols, rows), cols * 0.5 - rows);
  }
}

// The element is found behind an XML declaration, comments (which may hold tags) and
// blank space, as the writer's own header puts it.
TEST(XmlSizes, DataTablesReadBehindADeclarationAndComments) {
  TDataTable t;
  t.Resize(3, 2);
  for (int32_t c = 1; c <= 3; ++c)
    for (int32_t r = 1; r <= 2; ++r) t.SetElem(c, r, c * 10 + r);
  t.SetColName(2, "a<b");
  const std::string element = WrittenTable(t);
  const std::vector<std::string> texts = {
      WrittenTable(t, true),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <datatable id=\"T\"> in a comment -->\n \t\r\n" + element,
      "<!DOCTYPE datatable>\n<?qel note?>" + element,
  };
  for (const std::string& text : texts) {
    TDataTable back;
    int32_t pos = 1;
    ASSERT_TRUE(ReadDataTableXML(&back, text, "T", pos)) << text.substr(0, 80);
    EXPECT_EQ(back.NrOfColumns() * 10 + back.NrOfRows(), 32);
    EXPECT_EQ(back.GetElem(3, 2), 32);
    EXPECT_EQ(back.GetColName(2), "a<b");
    EXPECT_EQ(static_cast<size_t>(pos), text.find("</datatable>") + 13) << "past the end tag";
  }
}

// Reading holds the text once: beside the table it builds (measured by building the same
// table cell by cell), the reader takes at most half the text's size again; it took about
// five times the text.
TEST(XmlSizes, DataTableReadingTakesLittleBesideTheText) {
  const int32_t cols = 20, rows = 5000;
  TDataTable t;
  t.Resize(cols, rows);
  for (int32_t c = 1; c <= cols; ++c)
    for (int32_t r = 1; r <= rows; ++r) t.SetElem(c, r, (c * 7919 + r) * 0.001);
  const std::string text = WrittenTable(t, true);
  const auto built = qeltest::RunInChild([&] {
    TDataTable same;
    same.Resize(cols, rows);
    for (int32_t c = 1; c <= cols; ++c)
      for (int32_t r = 1; r <= rows; ++r) {
        same.SetElem(c, r, t.GetElem(c, r));
        same.SetCellState(c, r, 1);
      }
    return 0;
  });
  const auto read = qeltest::RunInChild([&] {
    TDataTable back;
    int32_t pos = 1;
    return ReadDataTableXML(&back, text, "T", pos) && back.GetElem(cols, rows) == t.GetElem(cols, rows) ? 0 : 1;
  });
  EXPECT_TRUE(read.Exited);
  EXPECT_EQ(read.Code, 0);
  EXPECT_LT(read.GrowthKiB, built.GrowthKiB + static_cast<int64_t>(text.size() / 2048))
      << "text " << text.size() / 1024 << " KiB";
}

// A genuine element of 50 x 50 x 50 x 50 cells (6.25e6, beyond MatXmlCellLimit) reads,
// its tags handed over one by one as a reader does.
TEST(XmlSizes, LargeMatrixElementsReadWhenTheirCellsArrive) {
  const int32_t n = 50;
  XmlMat4D d;
  d.Begin();
  for (TMatXmlTag tag : {xmlMatNumCols, xmlMatNumRows, xmlMatNumLayers, xmlMatNumTimeSlots})
    ASSERT_EQ(d.ProcessXmlTag(tag, "", std::to_string(n)), 0);
  // The tag texts are written into the same strings each time: 6.25e6 cells.
  std::string attr, content;
  char buf[64];
  for (int32_t t = 1; t <= n; ++t)
    for (int32_t l = 1; l <= n; ++l)
      for (int32_t y = 1; y <= n; ++y)
        for (int32_t x = 1; x <= n; ++x) {
          attr.assign(buf, static_cast<size_t>(
                               std::snprintf(buf, sizeof buf, "ix=\"%d\" iy=\"%d\" il=\"%d\" it=\"%d\"", x, y, l, t)));
          content.assign(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%d", x + y + l + t)));
          d.ProcessXmlTag(xmlMatCell, attr, content);
        }
  EXPECT_EQ(d.ProcessXmlTag(xmlMatEnd, "", ""), 1);
  ASSERT_EQ(d.NrOfColumns() * 1000 + d.NrOfRows() * 100 + d.NrOfLayers() * 10 + d.NrOfTimeSlots(), 55550);
  EXPECT_EQ(d.GetVal(1, 1, 1, 1), 4);
  EXPECT_EQ(d.GetVal(50, 49, 2, 50), 151);
  EXPECT_EQ(d.GetVal(50, 50, 50, 50), 200);
}

// Beyond MatXmlCellLimit the counts must be borne out by the cells given: a tenth of the
// cells is too few, a third reads (the cells not given are 0), the first cells too, which
// waited until the counts were borne out.
TEST(XmlSizes, MatrixCountsBeyondTheLimitFollowTheCellsGiven) {
  const int64_t saved = MatXmlCellLimit();
  SetMatXmlCellLimit(1000);
  for (const auto& [every, taken] : std::vector<std::pair<int32_t, bool>>{{10, false}, {3, true}}) {
    XmlMatrix m;
    m.Begin();
    m.ProcessXmlTag(xmlMatNumCols, "", "100");
    m.ProcessXmlTag(xmlMatNumRows, "", "100");
    for (int32_t k = 0; k < 100 * 100; k += every)
      m.ProcessXmlTag(xmlMatCell,
                      "ix=\"" + std::to_string(k % 100 + 1) + "\" iy=\"" + std::to_string(k / 100 + 1) + "\"", "1");
    if (!taken) {
      EXPECT_THROW(m.ProcessXmlTag(xmlMatEnd, "", ""), EQELMatrixError);
      EXPECT_EQ(m.NrOfColumns(), 1) << "the matrix stays as it was";
      continue;
    }
    EXPECT_EQ(m.ProcessXmlTag(xmlMatEnd, "", ""), 1);
    EXPECT_EQ(m.NrOfColumns() * 1000 + m.NrOfRows(), 100100);
    EXPECT_EQ(m.GetVal(1, 1) + m.GetVal(2, 1) + m.GetVal(4, 1) + m.GetVal(100, 100), 3);
  }
  SetMatXmlCellLimit(saved);
}
