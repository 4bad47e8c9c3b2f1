// Vector components: binary streams, vector text files and ASC data files.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_streams.h"
#include "qelcore/Qel_streams.h"
#include "qelnumerics/Qel_vector.h"
#include "tests/qelnumerics/vector_helpers.h"
#include "tests/shared/cut_file_helpers.h"
#include "tests/shared/extended80_helpers.h"

using namespace Qel_vector;
using namespace vector_test;

namespace {

std::string TempPath(const std::string& Name) {
  // Each call makes sure the output directory exists, so any test may run first. The vector_
  // prefix keeps these names apart from other files there.
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return std::string(QEL_TEST_OUT_DIR) + "/vector_" + Name;
}

std::string MakeFile(const std::string& Name, const std::string& Bytes) {
  const std::string path = TempPath(Name);
  // Binary mode and truncation write exactly the given bytes, so LF or CR LF line ends reach the
  // reader unchanged and an older file of that name is replaced.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Bytes;
  return path;
}

std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> FileLines(const std::string& Path) {
  std::vector<std::string> lines;
  const std::string bytes = FileBytes(Path);
  size_t start = 0;
  // Lines are split on CR LF only, so a bare LF stays inside a line, and bytes after the last CR
  // LF fail the check below. Each caller therefore also tests that the writer ends every line with
  // CR LF.
  for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(bytes.substr(start, at - start));
  EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
  return lines;
}

// A memory stream holding the given index and element fields of a TVector stream.
std::unique_ptr<plat::TMemoryStream> RealStream(const std::vector<long double>& fields) {
  auto s = std::make_unique<plat::TMemoryStream>();
  // Fields go in stream order: low index, high index, then the elements. The stream is rewound so
  // LoadFromStream reads from its start.
  for (long double f : fields) Qel_streams::WriteExtendedToStream(s.get(), f);
  s->SetPosition(0);
  return s;
}

std::unique_ptr<plat::TMemoryStream> IntStream(const std::vector<int32_t>& fields) {
  auto s = std::make_unique<plat::TMemoryStream>();
  for (int32_t f : fields) Qel_streams::WriteLongintToStream(s.get(), f);
  s->SetPosition(0);
  return s;
}

}  // namespace

// ---- Streams ----

TEST(VectorStreams, LayoutAndRoundTrip) {
  TVector v;
  Load(v, std::vector<double>{1.5, -2, 1e-300});
  plat::TMemoryStream* stream = nullptr;
  // A null pointer makes SaveToStream create a memory stream, which this test then owns. Two
  // indexes and three elements at ten bytes each give 50 bytes.
  v.SaveToStream(stream, 0, 0);
  std::unique_ptr<plat::TMemoryStream> owned(stream);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 50);
  const auto* bytes = static_cast<const uint8_t*>(stream->Memory());
  // The indexes as 10-byte extended numbers, the same bytes on every processor: 1 and 3.
  EXPECT_EQ(qel_test::ExtendedHex(bytes), "3FFF8000000000000000");
  EXPECT_EQ(qel_test::ExtendedHex(bytes + 10), "4000C000000000000000");

  TVector back;
  stream->SetPosition(0);
  // Loading with true sizes the fresh vector from the stream's indexes.
  EXPECT_TRUE(back.LoadFromStream(stream, true));
  EXPECT_EQ(Elems(back), Elems(v));
  EXPECT_FALSE(back.IsEmpty());

  TIntVector iv;
  Load(iv, std::vector<int32_t>{7, -8, 9});
  plat::TMemoryStream* istream = nullptr;
  // The reversed range 3,2 is taken as 2..3: two indexes and two elements at four bytes each make
  // 16 bytes. Elements load back at their own positions, so position 1 stays 0.
  iv.SaveToStream(istream, 3, 2);
  std::unique_ptr<plat::TMemoryStream> iowned(istream);
  EXPECT_EQ(istream->Size(), 16);
  TIntVector iback;
  istream->SetPosition(0);
  EXPECT_TRUE(iback.LoadFromStream(istream, true));
  EXPECT_EQ(Elems(iback), (std::vector<int32_t>{0, -8, 9}));  // absolute positions
}

TEST(VectorStreams, FileStreams) {
  const std::string path = TempPath("stream.bin");
  TIntVector v;
  Load(v, std::vector<int32_t>{1, 2, 3});
  {
    // Deleting the stream closes the file before its size is read. Two indexes and three integers
    // of four bytes each make 20.
    auto* out = new plat::TFileStream(path, plat::fmCreate);
    v.SaveToStream(out, 0, 0);
    delete out;
  }
  EXPECT_EQ(std::filesystem::file_size(path), 20u);
  auto* in = new plat::TFileStream(path, plat::fmOpenRead);
  TIntVector back;
  EXPECT_TRUE(back.LoadFromStream(in, true));
  delete in;
  EXPECT_EQ(Elems(back), (std::vector<int32_t>{1, 2, 3}));

  plat::TFileStream* none = nullptr;
  // A null file stream makes saving throw EQELVectorError instead of creating a stream, while
  // loading from null returns false.
  EXPECT_THROW(v.SaveToStream(none, 0, 0), EQELVectorError);
  EXPECT_FALSE(back.LoadFromStream(static_cast<plat::TFileStream*>(nullptr), true));
}

TEST(VectorStreams, SizeChecksWithoutAdjusting) {
  TVector v;
  v.Resize(3);
  ChangeCounter changes(v);
  // With false the vector keeps its size: indexes 2..3 fit in three elements, so element 1 stays
  // 0.
  EXPECT_TRUE(v.LoadFromStream(RealStream({2, 3, 20, 30}).get(), false));
  EXPECT_EQ(Elems(v), (std::vector<double>{0, 20, 30}));

  TVector two;
  two.Resize(2);
  ChangeCounter twoChanges(two);
  // Index 3 does not fit in two elements, so loading returns false and leaves the values
  // untouched. One change event still fires and the empty flag stays set.
  EXPECT_FALSE(two.LoadFromStream(RealStream({2, 3, 20, 30}).get(), false));
  EXPECT_EQ(Elems(two), (std::vector<double>{0, 0}));
  EXPECT_EQ(twoChanges.count, 1);
  EXPECT_TRUE(two.IsEmpty());
}

TEST(VectorStreams, DamagedStreams) {
  TVector v;
  Load(v, std::vector<double>{5, 5});
  ChangeCounter changes(v);
  // Unreadable indexes: nothing changes, nothing fires.
  for (const auto& fields : {std::vector<long double>{}, std::vector<long double>{1},
                             std::vector<long double>{1, std::numeric_limits<long double>::quiet_NaN()},
                             std::vector<long double>{1, 1e30L}}) {
    // The cases are an empty stream, a missing high index, a NaN index and an index beyond the
    // integer range.
    EXPECT_FALSE(v.LoadFromStream(RealStream(fields).get(), true));
  }
  EXPECT_FALSE(v.LoadFromStream(static_cast<plat::TMemoryStream*>(nullptr), true));
  EXPECT_EQ(changes.count, 0);

  // A high index the stream cannot back is refused before the vector grows.
  EXPECT_FALSE(v.LoadFromStream(RealStream({1, 2147483647.0L, 9}).get(), true));
  // Only one element follows the high index 2147483647, so the vector keeps its two elements.
  EXPECT_EQ(v.NrOfElem(), 2);
  TIntVector iv;
  // A range from the lowest to the highest integer is refused too, and so is a reversed range
  // whose high index is near the top.
  EXPECT_FALSE(iv.LoadFromStream(IntStream({-2147483647 - 1, 2147483647}).get(), true));
  EXPECT_FALSE(iv.LoadFromStream(IntStream({2147483647, 2147483646}).get(), true));
  // Few values at far positions would leave a billion elements unfilled.
  EXPECT_FALSE(iv.LoadFromStream(IntStream({999999998, 1000000000, 1, 2, 3}).get(), true));
  EXPECT_EQ(iv.NrOfElem(), 1);
  // A short gap before the low index is fine, and so is an empty range.
  EXPECT_TRUE(iv.LoadFromStream(IntStream({3, 4, 7, 8}).get(), true));
  EXPECT_EQ(Elems(iv), (std::vector<int32_t>{0, 0, 7, 8}));
  // A low index above the high one reads no values, yet the vector takes the high index, 6, as its
  // size.
  EXPECT_TRUE(iv.LoadFromStream(IntStream({9, 6}).get(), true));
  EXPECT_EQ(iv.NrOfElem(), 6);

  // A truncated element list keeps what came before it.
  Load(v, std::vector<double>{5, 5, 5});
  auto cut = RealStream({1, 3, 7, 8});
  // Indexes 1..3 promise three values but only 7 and 8 follow. Those two overwrite the first two
  // elements, the third keeps 5, and the load reports failure.
  EXPECT_FALSE(v.LoadFromStream(cut.get(), false));
  EXPECT_EQ(Elems(v), (std::vector<double>{7, 8, 5}));
}

// ---- Vector text files ----

TEST(VectorTextFiles, RealPrecisions) {
  TVector v;
  Load(v, std::vector<double>{1.5, -2.25, 3, 4.125, 5});
  const std::string path = TempPath("real.txt");

  // The first line holds the stored index range, here the whole vector since both bounds are 0.
  // Precision -2 writes a sign column, seventeen decimals and a four-digit exponent, 26 characters
  // in all.
  ASSERT_TRUE(v.StoreOnFile(0, 0, -2, path));
  std::vector<std::string> lines = FileLines(path);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "1 5");
  EXPECT_EQ(lines[1].size(), 26u);
  EXPECT_EQ(lines[1], " 1.50000000000000000E+0000");

  // Precision -1 writes four decimals in scientific form.
  ASSERT_TRUE(v.StoreOnFile(0, 0, -1, path));
  EXPECT_EQ(FileLines(path)[2], "-2.2500E+0000");

  // The range 5,2 is taken as 2..5, and a positive precision gives that many fixed decimals.
  ASSERT_TRUE(v.StoreOnFile(5, 2, 3, path));
  EXPECT_EQ(FileLines(path), (std::vector<std::string>{"2 5", "-2.250", "3.000", "4.125", "5.000"}));
  // Precision -7 writes -2.25, in neither scientific form.
  ASSERT_TRUE(v.StoreOnFile(2, 2, -7, path));
  EXPECT_EQ(FileLines(path), (std::vector<std::string>{"2 2", "-2.25"}));
  ASSERT_TRUE(v.StoreOnFile(1, 1, 99, path));
  EXPECT_EQ(FileLines(path)[1].size(), 22u);  // twenty decimals

  TVector back;
  ASSERT_TRUE(v.StoreOnFile(0, 0, -2, path));
  // The seventeen-decimal form reads back as the same doubles.
  EXPECT_TRUE(back.LoadFromFile(path, true));
  EXPECT_EQ(Elems(back), Elems(v));
}

TEST(VectorTextFiles, IntegerRanges) {
  TIntVector v;
  Load(v, std::vector<int32_t>{10, -20, 30});
  const std::string path = TempPath("int.txt");
  ASSERT_TRUE(v.StoreOnFile(0, 0, path));
  EXPECT_EQ(FileLines(path), (std::vector<std::string>{"1 0"}));
  // The bounds 9,-4 are swapped to -4..9 and then clamped to 1..3.
  ASSERT_TRUE(v.StoreOnFile(9, -4, path));
  EXPECT_EQ(FileLines(path), (std::vector<std::string>{"1 3", "10", "-20", "30"}));

  TIntVector back;
  ChangeCounter changes(back);
  // The file's range 2..3 sizes the fresh vector to three and leaves element 1 at 0. Then 2.5
  // rounds to 2 and -3.5 to -4.
  EXPECT_TRUE(back.LoadFromFile(MakeFile("int_in.txt", "2 3\n2.5\n-3.5\n"), true));
  EXPECT_EQ(Elems(back), (std::vector<int32_t>{0, 2, -4}));  // halves to even
  EXPECT_EQ(changes.count, 1 + 2 + 1);                       // resize, two values, end
}

TEST(VectorTextFiles, LoadFromFileFailures) {
  TVector v;
  v.Resize(2);
  ChangeCounter changes(v);
  const std::string three = MakeFile("three.txt", "1 3\r\n1\r\n2\r\n3\r\n");
  // Even this refused load fires one change event.
  EXPECT_FALSE(v.LoadFromFile(three, false));  // too short, nothing read
  EXPECT_EQ(Elems(v), (std::vector<double>{0, 0}));
  EXPECT_EQ(changes.count, 1);

  changes.count = 0;
  EXPECT_FALSE(v.LoadFromFile(TempPath("missing.txt"), true));
  EXPECT_FALSE(v.LoadFromFile(MakeFile("noindex.txt", "one two\n"), true));
  // An index line that promises more values than the file can hold allocates nothing.
  EXPECT_FALSE(v.LoadFromFile(MakeFile("huge.txt", "1 2000000000\n1\n2\n"), true));
  // Reversed indexes near two billion are refused the same way, and so is a range far above the
  // three values that follow.
  EXPECT_FALSE(v.LoadFromFile(MakeFile("reversed.txt", "2000000001 2000000000\n"), true));
  EXPECT_FALSE(v.LoadFromFile(MakeFile("far.txt", "999999998 1000000000\n1\n2\n3\n"), true));
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(v.NrOfElem(), 2);
  // A sub-range stored from a longer vector loads into a fresh one.
  TVector fresh;
  EXPECT_TRUE(fresh.LoadFromFile(MakeFile("subrange.txt", "3 4\n7\n8\n"), true));
  EXPECT_EQ(Elems(fresh), (std::vector<double>{0, 0, 7, 8}));

  // An unreadable value is skipped and reported.
  Load(v, std::vector<double>{9, 9, 9});
  // The unreadable second value leaves element 2 at 9, while elements 1 and 3 are read.
  EXPECT_FALSE(v.LoadFromFile(MakeFile("bad.txt", "1 3\n1\nx\n3\n"), false));
  EXPECT_EQ(Elems(v), (std::vector<double>{1, 9, 3}));
  // Only one of three promised values follows: element 1 becomes 4 and the rest keep their values.
  EXPECT_FALSE(v.LoadFromFile(MakeFile("short.txt", "1 3\n4\n"), false));
  EXPECT_EQ(Elems(v), (std::vector<double>{4, 9, 3}));
}

TEST(VectorTextFiles, StoreOnFileReportsWriteFailures) {
  TVector v;
  // StoreOnFile returns false for a missing directory and, where /dev/full exists, for a device
  // whose writes fail. The same holds for both vector kinds.
  EXPECT_FALSE(v.StoreOnFile(0, 0, 2, TempPath("no_such_dir/x.txt")));
  if (std::filesystem::exists("/dev/full")) {
    v.Resize(10000);
    EXPECT_FALSE(v.StoreOnFile(0, 0, 2, "/dev/full"));
    TIntVector iv;
    EXPECT_FALSE(iv.StoreOnFile(0, 0, "/dev/full"));
  }
}

TEST(VectorTextFiles, AutoDetectCountsLinesWithDigits) {
  TVector v;
  // Three lines hold digits, so the vector gets three elements. The blank line is passed over, but
  // abc is not.
  const std::string path = MakeFile("auto.txt", "1.5\n2.5\n\nabc\n3.5\n");
  ChangeCounter changes(v);
  // The text line takes the third position's turn, as values are read in order.
  EXPECT_FALSE(v.LoadFromFile(path, true, true));
  EXPECT_EQ(Elems(v), (std::vector<double>{1.5, 2.5, 0}));
  EXPECT_GT(changes.count, 0);

  TVector w;
  // CR LF ends, a blank line, spaces around a value and a last line with no line end all read
  // correctly.
  EXPECT_TRUE(w.LoadFromFile(MakeFile("auto2.txt", "1\r\n\r\n 2 \r\n3"), true, true));
  EXPECT_EQ(Elems(w), (std::vector<double>{1, 2, 3}));
  // A stored file read this way yields its index line as two values.
  ASSERT_TRUE(w.StoreOnFile(0, 0, 1, TempPath("auto3.txt")));
  TVector x;
  EXPECT_TRUE(x.LoadFromFile(TempPath("auto3.txt"), true, true));
  EXPECT_EQ(Elems(x), (std::vector<double>{1, 3, 1, 2}));
  EXPECT_FALSE(x.LoadFromFile(TempPath("missing.txt"), true, true));
}

// ---- ASC data files ----

TEST(VectorASC, ExportWritesTheHeaderAndValues) {
  TVector v;
  Load(v, std::vector<double>{1.5, -2});
  const std::string path = TempPath("export.asc");
  // With no comment, the first line names the class and path. A one-column header follows with the
  // row count and four FALSE flags, then the values, right-aligned in twelve characters with three
  // decimals.
  ASSERT_EQ(v.ExportAsASC(path, 3, ""), 0);
  EXPECT_EQ(FileLines(path), (std::vector<std::string>{
                                 "Exported by QEL TVector component: " + path,
                                 "1\t;nr. of columns",
                                 "2\t;nr. of rows",
                                 "FALSE FALSE FALSE FALSE\t;row attributes, column names, row names, nominal variables",
                                 "       1.500",
                                 "      -2.000",
                             }));
  // Line breaks in the comment become spaces.
  ASSERT_EQ(v.ExportAsASC(path, 1, "a\nb\rc"), 0);
  EXPECT_EQ(FileLines(path)[0], "a b c");

  TIntVector iv;
  Load(iv, std::vector<int32_t>{-7, 12});
  // The integer form takes no precision and writes values without padding.
  ASSERT_EQ(iv.ExportAsASC(path, ""), 0);
  const std::vector<std::string> lines = FileLines(path);
  EXPECT_EQ(lines[0], "Exported by QEL TIntVector component: " + path);
  EXPECT_EQ(lines[4], "-7");
  EXPECT_EQ(lines[5], "12");

  // A path that cannot be written gives -1.
  EXPECT_EQ(v.ExportAsASC(TempPath("no_such_dir/x.asc"), 2, "c"), -1);
}

TEST(VectorASC, ImportRoundTripsWhatExportWrote) {
  TVector v;
  Load(v, std::vector<double>{1.25, -3.5, 1e5, 0.001});
  const std::string path = TempPath("roundtrip.asc");
  ASSERT_EQ(v.ExportAsASC(path, 4, "my data"), 0);
  TVector back;
  std::string comment;
  // Status 0 means success; the comment line is handed back and the fresh vector is sized to the
  // row count.
  EXPECT_EQ(back.ImportASC(path, comment), 0);
  EXPECT_EQ(comment, "my data");
  EXPECT_EQ(Elems(back), Elems(v));
  EXPECT_FALSE(back.IsEmpty());

  // Scientific precision: exponents of three digits read back too.
  TVector sci;
  Load(sci, std::vector<double>{1.5, 2.5e-120, 7, 1e100, -3e-300});
  // Values in this form are compared with a relative tolerance of 1e-5, not exactly.
  ASSERT_EQ(sci.ExportAsASC(path, -2, ""), 0);
  EXPECT_EQ(back.ImportASC(path, comment), 0);
  ASSERT_EQ(back.NrOfElem(), 5);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_NEAR(back.GetVal(i), sci.GetVal(i), std::fabs(sci.GetVal(i)) * 1e-5) << i;

  TIntVector iv, iback;
  Load(iv, std::vector<int32_t>{2147483647, -5});
  // The largest 32-bit integer survives the round trip.
  ASSERT_EQ(iv.ExportAsASC(path, ""), 0);
  EXPECT_EQ(iback.ImportASC(path, comment), 0);
  EXPECT_EQ(Elems(iback), Elems(iv));
}

TEST(VectorASC, ImportStatuses) {
  const std::string head = "c\r\n1\t;nr. of columns\r\n";
  struct Case {
    std::string name, text;
    int32_t status;
    std::vector<double> elems;  // expected afterwards; the vector starts as {9, 9}
  };
  // More than one column gives -7 before the rows are read, zero rows gives -2, and a bad value or
  // attribute gives -6 or -5. On failure the vector ends at the failing row, which keeps its old
  // value, or 0 if the row is new. Upper-case NAN and ### read as 0, but lower-case nan fails. A
  // huge row count allocates only as far as the values found. The TRUE flags, in order, add a row
  // attribute, a column-name line and row names, and quoted names may hold spaces.
  for (const Case& c : std::vector<Case>{
           {"two_cols", "c\n2\t;nr. of columns\n3\t;nr. of rows\nFALSE FALSE FALSE\t;x\n1 2\n", -7, {9, 9}},
           {"two_cols_bad_rows", "c\n2\t;nr. of columns\nx\t;nr. of rows\n", -7, {9, 9}},
           {"bad_rows", head + "0\t;nr. of rows\nFALSE FALSE FALSE\t;x\n", -2, {9, 9}},
           {"bad_value", head + "4\t;nr. of rows\nFALSE FALSE FALSE FALSE\t;x\n1\n2\nabc\n4\n", -6, {1, 2, 0}},
           {"nan", head + "3\t;nr. of rows\nFALSE FALSE FALSE\t;x\nNAN\n###\n 7 \n", 0, {0, 0, 7}},
           {"nan_case", head + "2\t;nr. of rows\nFALSE FALSE FALSE\t;x\nnan\n1\n", -6, {9}},
           {"short", head + "3\t;nr. of rows\nFALSE FALSE FALSE\t;x\n5\n", -6, {5, 9}},
           {"huge_count", head + "2000000000\t;nr. of rows\nFALSE FALSE FALSE\t;x\n5\n6\n7\n", -6, {5, 6, 7, 0}},
           {"attrib", head + "2\t;nr. of rows\nTRUE FALSE FALSE\t;x\n1.5 8\n2.5 9\n", 0, {8, 9}},
           {"bad_attrib", head + "2\t;nr. of rows\nTRUE FALSE FALSE\t;x\n1.5 8\nq 9\n", -5, {8, 9}},
           {"names",
            head + "3\t;nr. of rows\nFALSE TRUE TRUE\t;x\n\"the values\"\nr1 4\n\"row two\"\t5\nr3 6\n",
            0,
            {4, 5, 6}},
           {"all",
            head + "2\t;nr. of rows\ntrue true true false\t;x\nval\n1 \"a b\" 3.25\n2 b -1e2\n",
            0,
            {3.25, -100}},
       }) {
    TVector v;
    Load(v, std::vector<double>{9, 9});
    std::string comment;
    EXPECT_EQ(v.ImportASC(MakeFile(c.name + ".asc", c.text), comment), c.status) << c.name;
    EXPECT_EQ(Elems(v), c.elems) << c.name;
  }
  TVector v;
  std::string comment;
  // A missing file gives -8.
  EXPECT_EQ(v.ImportASC(TempPath("missing.asc"), comment), -8);
}

// A value of a file is the double nearest to its text, whichever reader reads it: read
// through an 80-bit value first, some 16-digit texts came out one unit off and the text
// just below the midpoint above the largest double came out infinite.
TEST(VectorASC, ImportReadsTheSameDoubleAsTheTextFile) {
  const std::vector<std::string> texts = {"-11505.0423100987",          "5.923999067351341e+04",
                                          "-5.518481752949570e+04",     "9007199254740993.0000000001",
                                          "1.79769313486231580793e308", "-1.79769313486231580793e308"};
  // Hexadecimal literals give the exact doubles expected. 2^53 is 9007199254740992 and doubles
  // there are two apart, so 9007199254740993 is a midpoint, and the trailing fraction lifts it to
  // ...994.
  const std::vector<double> want = {-0x1.678856a6ad51bp+13, 0x1.cecffb398f0a3p+15,  -0x1.af21a29339df1p+15,
                                    9007199254740994.0,     1.7976931348623157e308, -1.7976931348623157e308};
  std::string asc = "c\r\n1\t;nr. of columns\r\n" + std::to_string(texts.size()) +
                    "\t;nr. of rows\r\nFALSE FALSE FALSE FALSE\t;x\r\n";
  std::string text = "1 " + std::to_string(texts.size()) + "\r\n";
  for (const std::string& t : texts) {
    asc += t + "\r\n";
    text += t + "\r\n";
  }
  TVector fromASC, fromText;
  std::string comment;
  ASSERT_EQ(fromASC.ImportASC(MakeFile("nearest.asc", asc), comment), 0);
  ASSERT_TRUE(fromText.LoadFromFile(MakeFile("nearest.txt", text), true));
  EXPECT_EQ(Elems(fromASC), want);
  EXPECT_EQ(Elems(fromText), want);
}

TEST(VectorASC, IntegerImportRounds) {
  TIntVector v;
  std::string comment;
  const std::string head = "c\n1\t;nr. of columns\n3\t;nr. of rows\nFALSE FALSE FALSE\t;x\n";
  // Halves round to even: 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2.
  EXPECT_EQ(v.ImportASC(MakeFile("int.asc", head + "0.5\n1.5\n-2.5\n"), comment), 0);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{0, 2, -2}));
  // 3e9 exceeds the 32-bit range, so row 2 fails with -6. The vector ends there, and row 2 keeps
  // the 2 left by the previous import.
  EXPECT_EQ(v.ImportASC(MakeFile("int_big.asc", head + "1\n3e9\n2\n"), comment), -6);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{1, 2}));
}

// ---- Files cut short ----

namespace {

template <typename V>
bool SameVector(const V& a, const V& b) {
  return Elems(a) == Elems(b);
}

// A text format of the vector V: Save writes Sample to a path, Load reads a path into a
// fresh vector and tells whether it succeeded. The text formats have no end mark: a file
// whose last line lacks its line end reads whole, and one cut inside its last value may
// read that value shorter.
template <typename V>
cut_files::TFormat VectorFileFormat(const std::string& Name, const V& Sample,
                                    std::function<void(const V&, const std::string&)> Save,
                                    std::function<bool(V&, const std::string&)> Load) {
  // Each format gets its own file name, so formats do not overwrite one another.
  const std::string path = TempPath("cut_" + Name);
  // The lambdas capture a pointer rather than a copy, so Sample must outlive the returned format.
  const V* sample = &Sample;
  return {Name,
          [=] {
            Save(*sample, path);
            return cut_files::ReadBytes(path);
          },
          [=](const std::string& Bytes) {
            // The possibly cut bytes are written back and read into a fresh vector. The result
            // pairs whether loading succeeded with whether every element came back.
            cut_files::WriteBytes(path, Bytes);
            V back;
            const bool ok = Load(back, path);
            return cut_files::TReadBack{ok, SameVector(back, *sample)};
          },
          {},
          {},
          /*UnendedLastLine=*/true};
}

template <typename V>
cut_files::TFormat VectorStreamFormat(const std::string& Name, const V& Sample) {
  const V* sample = &Sample;
  return {Name,
          [=] {
            plat::TMemoryStream* s = nullptr;
            // SaveToStream creates the memory stream from the null pointer, and its bytes are
            // copied out before it is deleted.
            sample->SaveToStream(s, 0, 0);
            const std::string bytes(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
            delete s;
            return bytes;
          },
          [=](const std::string& Bytes) {
            plat::TMemoryStream s;
            if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), static_cast<plat::Int64>(Bytes.size()));
            s.SetPosition(0);
            V back;
            const bool ok = back.LoadFromStream(&s, true);
            return cut_files::TReadBack{ok, SameVector(back, *sample)};
          }};
}

}  // namespace

TEST(VectorFiles, CutFilesAreRefused) {
  // Values that the forms below write exactly.
  TVector v, sci;
  Load(v, std::vector<double>{1.5, -2.25, 7, 1234.5, 0.125});
  Load(sci, std::vector<double>{1.5, -2.25, 2.5e-120, 1e100, 7});
  TIntVector iv;
  Load(iv, std::vector<int32_t>{12, -345, 6789, 0, 2147483647});
  // storeReal turns a precision into a saver that stores the whole vector.
  const auto storeReal = [](int32_t Precision) {
    return [Precision](const TVector& x, const std::string& p) { ASSERT_TRUE(x.StoreOnFile(0, 0, Precision, p)); };
  };
  const auto loadText = [](auto& x, const std::string& p) { return x.LoadFromFile(p, true); };
  const auto importASC = [](auto& x, const std::string& p) {
    std::string comment;
    try {
      // Only status 0 counts as a successful read.
      return x.ImportASC(p, comment) == 0;
    } catch (const plat::EInOutError&) {  // the header's lines cut off
      return false;
    }
  };
  // The integer text saver passes 1..NrOfElem because bounds of 0,0 write an empty range for
  // integer vectors.
  const cut_files::TFormat formats[] = {
      VectorFileFormat<TVector>("text_fixed", v, storeReal(3), loadText),
      VectorFileFormat<TVector>("text_scientific", sci, storeReal(-2), loadText),
      VectorFileFormat<TVector>("text_short_scientific", sci, storeReal(-1), loadText),
      VectorFileFormat<TIntVector>(
          "int_text", iv,
          [](const TIntVector& x, const std::string& p) { ASSERT_TRUE(x.StoreOnFile(1, x.NrOfElem(), p)); }, loadText),
      VectorFileFormat<TVector>(
          "asc", v, [](const TVector& x, const std::string& p) { ASSERT_EQ(x.ExportAsASC(p, 4, "values"), 0); },
          importASC),
      VectorFileFormat<TVector>(
          "asc_scientific", sci, [](const TVector& x, const std::string& p) { ASSERT_EQ(x.ExportAsASC(p, -2, ""), 0); },
          importASC),
      VectorFileFormat<TIntVector>(
          "int_asc", iv, [](const TIntVector& x, const std::string& p) { ASSERT_EQ(x.ExportAsASC(p, "ints"), 0); },
          importASC),
      VectorStreamFormat<TVector>("stream", sci),
      VectorStreamFormat<TIntVector>("int_stream", iv),
  };
  for (const auto& f : formats) cut_files::ExpectCutFilesRefused(f);
}
