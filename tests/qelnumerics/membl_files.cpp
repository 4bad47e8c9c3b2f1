// The learner's XML and binary model files: round trips, the written layout, and the
// refusal of damaged files, which leave the learner as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/plat_exceptions.h"
#include "qelnumerics/Qel_membl.h"
#include "tests/shared/cut_file_helpers.h"

using namespace Qel_membl;
using Qel_datatable::TDataTable;

namespace {

// Creates the output directory if needed; every file is named with the prefix membl_.
std::string OutFile(const std::string& name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return std::string(QEL_TEST_OUT_DIR) + "/membl_" + name;
}

std::string ReadAll(const std::string& fname) {
  std::ifstream in(fname, std::ios::binary);
  // Binary mode keeps CR LF pairs and every byte as written.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, before the next load
// reads the file.
void WriteAll(const std::string& fname, const std::string& bytes) { std::ofstream(fname, std::ios::binary) << bytes; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  // Splits at each LF; text after the last LF is dropped, so a file ending in LF gives all its
  // lines.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return lines;
}

// A learner whose settings and model differ from the defaults everywhere, with texts
// that need escaping and values that are exact in 10 significant digits.
void MakeSample(TMemBasedLearner& L) {
  L.SetComment("Iris <subset> & \"friends\"");
  L.SetModelName("k=5 model");
  L.SetDistMode(mblDistManhattan);
  L.SetScalingMode(mblStandardized);
  L.SetLocalModel(mblLMMajority);
  TDataTable* t = L.ModelData;
  t->Resize(3, 4);
  t->SetComment("table & <comment>");
  // Identifiers are set at indices 1, 2 and 150, the last of the 150 identifier slots that the
  // binary form writes per nominal column.
  t->SetMScaleType(1, Qel_datatable::stNominal);
  t->SetNominalID(1, 1, "setosa");
  t->SetNominalID(1, 2, "<v&c>\"");
  t->SetNominalID(1, 150, "last");
  t->SetMScaleType(2, Qel_datatable::stRatio);
  t->SetColName(1, "species");
  // Leading and trailing spaces survive XML but not the binary form.
  t->SetColName(2, " petal & width ");
  t->SetColName(3, "x\"y");
  // Each value is exact in ten significant digits, so the XML round trip must restore it bit for
  // bit.
  const double values[4][3] = {{1, 0.25, -1.5e-300}, {2, 1.75, 1234567890}, {1, -0.5, 3.5e200}, {2, 2, 0}};
  for (int32_t r = 1; r <= 4; ++r) {
    t->SetRowName(r, "obj <" + std::to_string(r) + ">");
    t->SetRowAttrib(r, -r * 1000);
    for (int32_t c = 1; c <= 3; ++c) {
      t->SetElem(c, r, values[r - 1][c - 1]);
      // Each cell gets its own state, r * 16 + c, so a swap of rows or columns would show.
      t->SetCellState(c, r, static_cast<uint8_t>(r * 16 + c));
    }
  }
  L.SetVarType(1, mblVarTarget);
  L.SetVarType(2, mblVarIndep);
  // A column attribute outside the roles, which must survive both formats unchanged.
  t->SetColAttrib(3, 0x7ABCDEF);
  // Set last because the limit depends on the four rows now present.
  L.SetNumNearestNb(2);
}

// Cells are compared with EXPECT_EQ, so any NaN must be replaced on both sides before this is
// called.
void ExpectSameModel(const TMemBasedLearner& A, const TMemBasedLearner& B) {
  EXPECT_EQ(A.Comment(), B.Comment());
  EXPECT_EQ(A.ModelName(), B.ModelName());
  EXPECT_EQ(A.NumNearestNb(), B.NumNearestNb());
  EXPECT_EQ(A.DistMode(), B.DistMode());
  EXPECT_EQ(A.ScalingMode(), B.ScalingMode());
  EXPECT_EQ(A.LocalModel(), B.LocalModel());
  const TDataTable* a = A.ModelData;
  const TDataTable* b = B.ModelData;
  ASSERT_EQ(a->NrOfColumns(), b->NrOfColumns());
  ASSERT_EQ(a->NrOfRows(), b->NrOfRows());
  EXPECT_EQ(a->Comment(), b->Comment());
  for (int32_t c = 1; c <= a->NrOfColumns(); ++c) {
    EXPECT_EQ(a->GetColName(c), b->GetColName(c));
    EXPECT_EQ(a->GetColAttrib(c), b->GetColAttrib(c));
    EXPECT_EQ(a->GetMScaleType(c), b->GetMScaleType(c));
    for (int32_t k = 1; k <= Qel_datatable::MaxNominalIDs; ++k) EXPECT_EQ(a->GetNominalID(c, k), b->GetNominalID(c, k));
    for (int32_t r = 1; r <= a->NrOfRows(); ++r) {
      EXPECT_EQ(a->GetElem(c, r), b->GetElem(c, r)) << c << "," << r;
      EXPECT_EQ(a->GetCellState(c, r), b->GetCellState(c, r));
    }
  }
  for (int32_t r = 1; r <= a->NrOfRows(); ++r) {
    EXPECT_EQ(a->GetRowName(r), b->GetRowName(r));
    EXPECT_EQ(a->GetRowAttrib(r), b->GetRowAttrib(r));
  }
}

// The items of a binary model file, for crafting files.
struct TBinFile {
  std::string Bytes;
  TBinFile& Int(int32_t v) {
    // Little-endian: byte k takes bits 8k to 8k + 7.
    for (int k = 0; k < 4; ++k) Bytes += static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
    return *this;
  }
  TBinFile& Dbl(double v) {
    char b[8];
    // Doubles are copied in the machine's byte order.
    std::memcpy(b, &v, 8);
    Bytes.append(b, 8);
    return *this;
  }
  TBinFile& Byte(uint8_t v) {
    Bytes += static_cast<char>(v);
    return *this;
  }
  TBinFile& Text(const std::string& s) {
    // The length counts the text alone, not the CR LF that follows it.
    Int(static_cast<int32_t>(s.size()));
    Bytes += s + "\r\n";
    return *this;
  }
  // The learner's part: signature to the local model.
  TBinFile& Head(int32_t NumNb = 1, int32_t Dist = 0, int32_t Scaling = 0, int32_t Local = 0) {
    // Signature, version, data id, comment and model name, then the neighbour count, distance
    // mode, scaling and local model.
    Text("TMemBasedLearner/Numoria").Text("vers=1.000").Text("DataID=crafted").Text("c").Text("m");
    return Int(NumNb).Int(Dist).Int(Scaling).Int(Local);
  }
  // A 1 x Rows interval table after the head.
  TBinFile& Table(int32_t Rows, int32_t Scale = 3) {
    // Empty table comment, one column, Rows rows, 150, then the column's scale; only scales 1 and
    // 2 are followed by 150 identifier lines, the first being a.
    Text("").Int(1).Int(Rows).Int(150).Int(Scale);
    if (Scale == 1 || Scale == 2)
      for (int k = 1; k <= 150; ++k) Bytes += k == 1 ? "a\r\n" : "\r\n";
    Text("col");
    for (int32_t r = 0; r < Rows; ++r) Text("row");
    // One column attribute, then one attribute per row, all 0.
    Int(0);
    for (int32_t r = 0; r < Rows; ++r) Int(0);
    // Row r + 1 holds r, so row 5 holds 4.
    for (int32_t r = 0; r < Rows; ++r) Dbl(r);
    for (int32_t r = 0; r < Rows; ++r) Byte(0);
    return *this;
  }
};

}  // namespace

TEST(MemBasedLearnerFiles, XmlRoundTrip) {
  TMemBasedLearner src;
  MakeSample(src);
  const std::string fname = OutFile("round.xml");
  // The id has quotes, an ampersand and angle brackets, which must come back unescaped.
  src.StoreModelXML(fname, "set \"A\" & <B>");
  TMemBasedLearner dst;
  std::string id;
  ASSERT_EQ(dst.LoadModelXML(fname, id), 0);
  EXPECT_EQ(id, "set \"A\" & <B>");
  ExpectSameModel(src, dst);
  // Not a number and infinities, and values that the ten digits round beyond the range.
  src.ModelData->SetElem(3, 1, std::numeric_limits<double>::quiet_NaN());
  src.ModelData->SetElem(3, 2, -std::numeric_limits<double>::infinity());
  src.ModelData->SetElem(3, 3, std::numeric_limits<double>::max());
  // The smallest positive subnormal Double.
  src.ModelData->SetElem(3, 4, 4.9406564584124654e-324);
  src.StoreModelXML(fname, "");
  ASSERT_EQ(dst.LoadModelXML(fname, id), 0);
  EXPECT_TRUE(std::isnan(dst.ModelData->GetElem(3, 1)));
  EXPECT_EQ(dst.ModelData->GetElem(3, 2), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(dst.ModelData->GetElem(3, 3), std::numeric_limits<double>::max());
  EXPECT_EQ(dst.ModelData->GetElem(3, 4), 4.9406564584124654e-324);
  // Ten significant digits.
  src.ModelData->SetElem(2, 1, 1.0 / 3);
  src.StoreModelXML(fname, "");
  ASSERT_EQ(dst.LoadModelXML(fname, id), 0);
  // 1/3 comes back rounded to ten significant digits.
  EXPECT_DOUBLE_EQ(dst.ModelData->GetElem(2, 1), 0.3333333333);
}

TEST(MemBasedLearnerFiles, XmlLayout) {
  TMemBasedLearner L;
  const std::string fname = OutFile("layout.xml");
  L.StoreModelXML(fname, "abc");
  const std::vector<std::string> lines = Lines(ReadAll(fname));
  // Fourteen lines at least: the thirteen fixed ones checked here and one more.
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\"?>");
  EXPECT_EQ(lines[1], "<membasedlearner sig=\"QELLibSet\" vers=\"1.000\" id=\"abc\">");
  EXPECT_EQ(lines[2], "<!-- TMemBasedLearner / Numoria -->");
  EXPECT_EQ(lines[3], "<comment></comment>");
  EXPECT_EQ(lines[4], "<modelname>undefined</modelname>");
  EXPECT_EQ(lines[5], "<numnnb>3</numnnb>");
  EXPECT_EQ(lines[6], "<distmode>euclidean</distmode>");
  EXPECT_EQ(lines[7], "<scaling>unscaled</scaling>");
  EXPECT_EQ(lines[8], "<locmodel>average</locmodel>");
  EXPECT_EQ(lines[9], "<modeldata>");
  EXPECT_EQ(lines[10], "<datatable sig=\"QELLibSet\" vers=\"1.000\" id=\"MBLModel\">");
  EXPECT_EQ(lines[lines.size() - 3], "</datatable>");
  EXPECT_EQ(lines[lines.size() - 2], "</modeldata>");
  EXPECT_EQ(lines.back(), "</membasedlearner>");
  // The id is overwritten with the stored one.
  std::string id = "old";
  EXPECT_EQ(L.LoadModelXML(fname, id), 0);
  EXPECT_EQ(id, "abc");
}

namespace {

// An XML model file around the given elements; Table adds a sound 1 x 40 model table.
std::string XmlFile(const std::string& Elements, bool Table = true) {
  std::string s = "<?xml version=\"1.0\"?>\n<membasedlearner sig=\"QELLibSet\" vers=\"1.000\" id=\"x\">\n" + Elements;
  if (Table) {
    // The 640 spaces fill the model table's element, and the test needs only its 40 rows.
    s += "<modeldata>\n<datatable id=\"MBLModel\">\n<size cols=\"1\" rows=\"40\" />\n" + std::string(40 * 16, ' ') +
         "</datatable>\n</modeldata>\n";
  }
  return s + "</membasedlearner>\n";
}

}  // namespace

TEST(MemBasedLearnerFiles, XmlSettingsAsRead) {
  const std::string fname = OutFile("settings.xml");
  struct {
    std::string Elements;
    TMBLDistMode Dist;
    // The mode name is read regardless of case; of two distmode elements, mahalanobis then
    // cityblock, Mahalanobis stays. A count of 500 is held to the 40 rows, and " -4 " with spaces
    // gives 1.
    int32_t NumNb;
  } cases[] = {
      {"<distmode>MANHATTAN</distmode>\n", mblDistManhattan, 3},
      {"<distmode>mahalanobis</distmode>\n<distmode>cityblock</distmode>\n", mblDistMahalanobis, 3},
      {"<numnnb>500</numnnb>\n", mblDistEuclid, 40},  // through the setter's limits
      {"<numnnb> -4 </numnnb>\n", mblDistEuclid, 1},
  };
  for (const auto& c : cases) {
    TMemBasedLearner L;
    WriteAll(fname, XmlFile(c.Elements));
    std::string id;
    ASSERT_EQ(L.LoadModelXML(fname, id), 0) << c.Elements;
    EXPECT_EQ(L.DistMode(), c.Dist) << c.Elements;
    EXPECT_EQ(L.NumNearestNb(), c.NumNb) << c.Elements;
    EXPECT_EQ(L.ModelData->NrOfRows(), 40);
  }
}

TEST(MemBasedLearnerFiles, FailedXmlLoadLeavesTheLearner) {
  const std::string fname = OutFile("refused.xml");
  const std::string table = "<modeldata>\n<datatable>\n";
  // A 2 x 2 size followed by 64 spaces of padding.
  const std::string cell = "<size cols=\"2\" rows=\"2\" />\n" + std::string(64, ' ');
  const std::string refused[] = {
      "<?xml?>\n<other>\n",                                       // no root
      XmlFile("<comment>changed</comment>\n", false),             // no model table
      XmlFile("<comment>changed</comment>\n<bogus>1</bogus>\n"),  // unknown element first
      XmlFile(table + "</datatable>\n</modeldata>\n", false),     // no size
      XmlFile(table + "<size cols=\"100\" rows=\"100\" />\n</datatable>\n</modeldata>\n", false),  // too big
      XmlFile(table + "<size cols=\"-1\" rows=\"2\" />\n" + std::string(64, ' ') + "</datatable></modeldata>\n", false),
      XmlFile(table + cell + "<vardef col=\"1\" scale=\"circular\" /></datatable></modeldata>\n", false),
      XmlFile(table + cell + "<vardef col=\"3\" scale=\"nominal\" /></datatable></modeldata>\n", false),
      XmlFile(table + cell +
                  "<vardef col=\"1\" scale=\"nominal\"><idf ord=\"151\">x</idf></vardef>"
                  "</datatable></modeldata>\n",
              false),
      XmlFile(table + cell + "<colnames><col ix=\"0\">a</col></colnames></datatable></modeldata>\n", false),
      XmlFile(table + cell + "<rowattrib><row ix=\"1\">1.5</row></rowattrib></datatable></modeldata>\n", false),
      XmlFile(table + cell +
                  "<datacells><cell col=\"1\" row=\"2\" state=\"256\">1</cell></datacells>"
                  "</datatable></modeldata>\n",
              false),
      XmlFile(table + cell +
                  "<datacells><cell col=\"1\" row=\"2\" state=\"0\">1,5</cell></datacells>"
                  "</datatable></modeldata>\n",
              false),
      XmlFile(table + "<datacells></datacells>" + cell + "</datatable></modeldata>\n", false),  // cells before size
      XmlFile(table + cell + cell + "</datatable></modeldata>\n", false),                       // a second size
  };
  // Two identical samples: after each refusal L must still equal the untouched one.
  TMemBasedLearner L;
  MakeSample(L);
  TMemBasedLearner before;
  MakeSample(before);
  for (const std::string& text : refused) {
    WriteAll(fname, text);
    std::string id;
    EXPECT_EQ(L.LoadModelXML(fname, id), -1) << text;
    ExpectSameModel(L, before);
  }
  // A neighbour count that is no integer raises the platform's conversion error.
  WriteAll(fname, XmlFile("<numnnb>3x</numnnb>\n"));
  std::string id;
  EXPECT_THROW(L.LoadModelXML(fname, id), plat::EConvertError);
  ExpectSameModel(L, before);
  // A missing XML file throws, whereas the binary loader returns -2.
  EXPECT_THROW(L.LoadModelXML(OutFile("missing.xml"), id), plat::EInOutError);
}

TEST(MemBasedLearnerFiles, BinaryRoundTripAndLayout) {
  TMemBasedLearner src;
  MakeSample(src);
  // Names are read by their length prefix, so the CR LF inside one survives.
  src.ModelData->SetColName(2, "a\r\nb");          // names are read by their length
  src.ModelData->SetNominalID(1, 3, "x\r\ny\tz");  // identifier lines lose their line breaks
  // A NaN survives the binary form; both sides are then set to 0 because EXPECT_EQ fails on NaN.
  src.ModelData->SetElem(3, 3, std::numeric_limits<double>::quiet_NaN());
  const std::string fname = OutFile("round.bin");
  src.StoreModelBin(fname, "my id");
  TMemBasedLearner dst;
  std::string id;
  ASSERT_EQ(dst.LoadModelBin(fname, id), 0);
  EXPECT_EQ(id, "my id");
  EXPECT_TRUE(std::isnan(dst.ModelData->GetElem(3, 3)));
  src.ModelData->SetElem(3, 3, 0);
  dst.ModelData->SetElem(3, 3, 0);
  EXPECT_EQ(dst.ModelData->GetNominalID(1, 3), "xy\tz");
  src.ModelData->SetNominalID(1, 3, "xy\tz");
  ExpectSameModel(src, dst);

  // A 2 x 3 table with one nominal column: 150 identifier lines after that column's scale,
  // 6 Doubles and 6 state bytes at the end.
  TMemBasedLearner L;
  L.ModelData->Resize(2, 3);
  L.ModelData->SetMScaleType(2, Qel_datatable::stNominal);
  L.ModelData->SetNominalID(2, 1, "red");
  for (int32_t r = 1; r <= 3; ++r) L.ModelData->SetCellState(1, r, static_cast<uint8_t>(0xA0 + r));
  L.StoreModelBin(fname, "x");
  TBinFile want;
  want.Text("TMemBasedLearner/Numoria").Text("vers=1.000").Text("DataID=x").Text("").Text("undefined");
  // Three neighbours and zero modes, empty table comment, 2 columns, 3 rows, 150, then each
  // column's scale: 3 for column 1, and 1 for column 2, followed by its 150 identifier lines.
  want.Int(3).Int(0).Int(0).Int(0).Text("").Int(2).Int(3).Int(150).Int(3).Int(1);
  want.Bytes += "red\r\n";
  for (int k = 2; k <= 150; ++k) want.Bytes += "\r\n";
  // Default names C-n and R-n.
  want.Text("C-1").Text("C-2").Text("R-1").Text("R-2").Text("R-3");
  // Two column attributes and three row attributes.
  for (int i = 0; i < 5; ++i) want.Int(0);
  for (int i = 0; i < 6; ++i) want.Dbl(0);
  // Cells are written row by row, so column 1's states fall at every second byte.
  for (uint8_t s : {0xA1, 0, 0xA2, 0, 0xA3, 0}) want.Byte(s);
  EXPECT_EQ(ReadAll(fname), want.Bytes);
}

TEST(MemBasedLearnerFiles, StandardizedDistancesUseTheLoadedTable) {
  TMemBasedLearner src;
  src.ModelData->Resize(1, 4);
  for (int32_t r = 1; r <= 4; ++r) src.ModelData->SetElem(1, r, r * 10.0);
  src.SetVarType(1, mblVarIndep);
  src.SetScalingMode(mblStandardized);
  const std::string fname = OutFile("scaled.bin");
  src.StoreModelBin(fname, "");
  TMemBasedLearner dst;
  dst.SetScalingMode(mblStandardized);
  // The distance against the default 1 x 1 table, which the load must replace.
  const double before = dst.CalcDist(Qel_qelbase::TDoubleArray{5}, 1);
  std::string id;
  ASSERT_EQ(dst.LoadModelBin(fname, id), 0);
  EXPECT_NE(dst.CalcDist(Qel_qelbase::TDoubleArray{5}, 1), before);
  EXPECT_DOUBLE_EQ(dst.CalcDist(Qel_qelbase::TDoubleArray{5}, 1), src.CalcDist(Qel_qelbase::TDoubleArray{5}, 1));
  // Column 10, 20, 30, 40: mean 25, sample variance (225 + 25 + 25 + 225) / 3 = 500/3, so the
  // distance from 5 to 10 is 5 / sqrt(500/3).
  EXPECT_NEAR(dst.CalcDist(Qel_qelbase::TDoubleArray{5}, 1), 5 / std::sqrt(500.0 / 3), 1e-12);
}

TEST(MemBasedLearnerFiles, FailedBinaryLoadLeavesTheLearner) {
  TMemBasedLearner L;
  MakeSample(L);
  TMemBasedLearner before;
  MakeSample(before);
  const std::string fname = OutFile("refused.bin");
  std::string id;

  WriteAll(fname, TBinFile().Text("TMemBasedLearner/Other").Bytes);
  // A wrong signature or an empty file gives -1, a missing file -2.
  EXPECT_EQ(L.LoadModelBin(fname, id), -1);
  WriteAll(fname, "");
  EXPECT_EQ(L.LoadModelBin(fname, id), -1);
  EXPECT_EQ(L.LoadModelBin(OutFile("missing.bin"), id), -2);
  ExpectSameModel(L, before);

  // A sound crafted file loads; the neighbour count goes through the setter.
  WriteAll(fname, TBinFile().Head(50).Table(5).Bytes);
  {
    TMemBasedLearner fresh;
    ASSERT_EQ(fresh.LoadModelBin(fname, id), 0);
    EXPECT_EQ(id, "crafted");
    EXPECT_EQ(fresh.NumNearestNb(), 5);
    EXPECT_EQ(fresh.ModelData->GetElem(1, 5), 4);
  }

  // Each file is refused with -2: modes, scales or sizes outside their ranges, text lengths that
  // are negative or longer than the file, and a text without its CR LF.
  const std::string refused[] = {
      TBinFile().Head(3, 3).Table(2).Bytes,         // distance mode outside
      TBinFile().Head(3, 0, 2).Table(2).Bytes,      // scaling outside
      TBinFile().Head(3, 0, 0, -1).Table(2).Bytes,  // local model outside
      TBinFile().Head().Table(2, 5).Bytes,          // scale outside
      TBinFile().Head().Text("").Int(-1).Int(2).Int(150).Bytes,
      TBinFile().Head().Text("").Int(1).Int(0).Int(150).Bytes,
      TBinFile().Head().Text("").Int(1).Int(2).Int(-150).Bytes,
      TBinFile().Head().Text("").Int(2000000000).Int(2000000000).Int(150).Bytes,
      TBinFile().Head().Int(-5).Bytes,  // a negative text length
      TBinFile().Head().Int(-1).Bytes + "\r\n",
      TBinFile().Head().Int(-2).Bytes,
      TBinFile().Head().Int(1000).Bytes + "abc",                           // a text longer than the file
      TBinFile().Text("TMemBasedLearner/Numoria").Int(3).Bytes + "abcXY",  // no CR LF
  };
  for (const std::string& bytes : refused) {
    WriteAll(fname, bytes);
    EXPECT_EQ(L.LoadModelBin(fname, id), -2);
    ExpectSameModel(L, before);
  }

  // Every shorter piece of a sound file is refused.
  const std::string whole = TBinFile().Head().Table(3, 1).Bytes;
  for (size_t n = 0; n < whole.size(); ++n) {
    WriteAll(fname, whole.substr(0, n));
    const int32_t r = L.LoadModelBin(fname, id);
    EXPECT_TRUE(r == -1 || r == -2) << n;
  }
  ExpectSameModel(L, before);
}

namespace {

// Returns a plain result instead of asserting, so the read-back lambdas can report a mismatch as a
// value.
bool SameTable(const TDataTable& a, const TDataTable& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows() || a.Comment() != b.Comment()) return false;
  for (int32_t c = 1; c <= a.NrOfColumns(); ++c) {
    if (a.GetColName(c) != b.GetColName(c) || a.GetColAttrib(c) != b.GetColAttrib(c) ||
        a.GetMScaleType(c) != b.GetMScaleType(c))
      return false;
    for (int32_t k = 1; k <= Qel_datatable::MaxNominalIDs; ++k)
      if (a.GetNominalID(c, k) != b.GetNominalID(c, k)) return false;
    for (int32_t r = 1; r <= a.NrOfRows(); ++r)
      if (a.GetElem(c, r) != b.GetElem(c, r) || a.GetCellState(c, r) != b.GetCellState(c, r)) return false;
  }
  for (int32_t r = 1; r <= a.NrOfRows(); ++r)
    if (a.GetRowName(r) != b.GetRowName(r) || a.GetRowAttrib(r) != b.GetRowAttrib(r)) return false;
  return true;
}

bool SameLearner(const TMemBasedLearner& a, const TMemBasedLearner& b) {
  return a.Comment() == b.Comment() && a.ModelName() == b.ModelName() && a.NumNearestNb() == b.NumNearestNb() &&
         a.DistMode() == b.DistMode() && a.ScalingMode() == b.ScalingMode() && a.LocalModel() == b.LocalModel() &&
         SameTable(*a.ModelData, *b.ModelData);
}

}  // namespace

// Every piece of a written file that stops short of its end is refused: the datatable
// element up to its end tag, the XML model file up to the end of its model data (nothing
// after it is read), the binary model file up to its last byte.
TEST(MemBasedLearnerFiles, CutFilesAreRefused) {
  TMemBasedLearner sample, unpadded;
  MakeSample(sample);
  MakeSample(unpadded);
  // The binary form strips names, so the binary round trip is compared with a name that has no
  // padding.
  unpadded.ModelData->SetColName(2, "petal & width");  // the binary form strips names
  const std::string path = OutFile("cut");
  const auto learnerFormat = [&](const std::string& Name, const TMemBasedLearner& Sample, auto Store, auto Load,
                                 std::string ReadsUpTo = {}) {
    // The pointer lets the by-value lambdas refer to the sample without copying the learner.
    const TMemBasedLearner* sample = &Sample;
    return cut_files::TFormat{Name,
                              [=] {
                                Store(*sample, path);
                                return ReadAll(path);
                              },
                              [=](const std::string& Bytes) {
                                WriteAll(path, Bytes);
                                TMemBasedLearner back;
                                std::string id;
                                bool ok = false;
                                try {
                                  ok = Load(back, path, id) == 0;
                                } catch (const plat::EConvertError&) {  // a neighbour count cut short
                                }
                                // A load counts as a match only with the id cut id and a learner
                                // equal to the sample in every setting and cell.
                                return cut_files::TReadBack{ok, id == "cut id" && SameLearner(back, *sample)};
                              },
                              ReadsUpTo};
  };
  const cut_files::TFormat formats[] = {
      {"datatable element",
       [&] {
         plat::TextFile f;
         plat::AssignFile(f, path);
         plat::Rewrite(f);
         // Writes the sample's table element alone, under the id T that the reader asks for.
         DataTableXML::WriteDataTableXML(sample.ModelData, f, true, "T", 10);
         plat::CloseFile(f);
         return ReadAll(path);
       },
       [&](const std::string& Text) {
         TDataTable back;
         int32_t pos = 1;
         const bool ok = DataTableXML::ReadDataTableXML(&back, Text, "T", pos);
         if (!ok) {
           // A refused table element must leave the read position where it started.
           EXPECT_EQ(pos, 1);
         }
         return cut_files::TReadBack{ok, SameTable(back, *sample.ModelData)};
       }},
      learnerFormat(
          "XML model", sample, [](const TMemBasedLearner& L, const std::string& p) { L.StoreModelXML(p, "cut id"); },
          [](TMemBasedLearner& L, const std::string& p, std::string& id) { return L.LoadModelXML(p, id); },
          "</modeldata>"),
      learnerFormat(
          "binary model", unpadded,
          [](const TMemBasedLearner& L, const std::string& p) { L.StoreModelBin(p, "cut id"); },
          [](TMemBasedLearner& L, const std::string& p, std::string& id) { return L.LoadModelBin(p, id); }),
  };
  // Each format is stored once, cut at every length and read back.
  for (const auto& f : formats) cut_files::ExpectCutFilesRefused(f);
}
