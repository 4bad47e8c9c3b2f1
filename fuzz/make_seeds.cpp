// Writes the seed corpora of the fuzz harnesses with the library's own writers:
//   fuzz_make_seeds <fuzz/corpus folder>
// The corpora are kept in the repository; run this again when a writer changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/plat_compiler.h"
#include "platform/plat_files.h"
#include "platform/plat_graphics.h"
#include "qelcore/Qel_dstruct.h"
#include "qelcore/Qel_htmlsupport.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_charts.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_membl.h"
#include "qelnumerics/Qel_vector.h"

namespace fs = std::filesystem;

namespace {

// The corpus folder, set by main from its one argument before any seed is written; every path that
// Seed builds lies below it.
fs::path Root;

// Creates the harness's folder on every call and returns the file path inside it, so for the root
// "corpus", Seed("grep", "star.txt") gives "corpus/grep/star.txt". Writers and readers use the
// same call, so a seed written under one name can be read back by that name.
std::string Seed(const std::string& Harness, const std::string& Name) {
  fs::create_directories(Root / Harness);
  return (Root / Harness / Name).string();
}

// The temporary stream opens in binary mode, so "\r\n" and zero bytes are written as they stand,
// and any earlier file of that name is replaced.
void WriteBytes(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

std::string ReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of a seed whose last line has no line end, as other tools often write files.
void WithoutLastLineEnd(const std::string& Harness, const std::string& From, const std::string& To) {
  std::string bytes = ReadBytes(Seed(Harness, From));
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  // The seed it copies must already be written, which is why each call comes after the writer of
  // its source.
  WriteBytes(Seed(Harness, To), bytes);
}

std::string Contents(plat::TMemoryStream& s) {
  // Copies the stream's whole memory from its start, whatever its position.
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// The caller owns the vector. Elements are numbered from 1, and the values mix a tiny and a huge
// exponent with a whole number.
Qel_vector::TVector* SampleVector() {
  auto* v = new Qel_vector::TVector();
  v->Resize(5);
  const double values[] = {1.5, -2.25, 2.5e-120, 1e100, 7};
  for (int32_t i = 1; i <= 5; ++i) v->SetVal(i, values[i - 1]);
  return v;
}

void TextSeeds() {
  // ASC files, vector files and streams.
  std::unique_ptr<Qel_vector::TVector> v(SampleVector());
  v->ExportAsASC(Seed("asc_header", "vector.asc"), 4, "exported");
  v->ExportAsASC(Seed("vector_files", "vector.asc"), -2, "scientific");
  v->StoreOnFile(0, 0, 3, Seed("vector_files", "vector.txt"));
  WithoutLastLineEnd("vector_files", "vector.asc", "vector_unended.asc");
  WithoutLastLineEnd("vector_files", "vector.txt", "vector_unended.txt");
  // The call sets s to a stream the caller then deletes; the harness writes a whole vector with
  // the range 1 to NrOfElem.
  plat::TMemoryStream* s = nullptr;
  v->SaveToStream(s, 0, 0);
  WriteBytes(Seed("vector_files", "vector.stream"), Contents(*s));
  delete s;
  // A table header written by hand with "\r\n" line ends and a quoted column name.
  WriteBytes(Seed("asc_header", "names.asc"),
             "table\r\n2\t;nr. of columns\r\n3\t;nr. of rows\r\n"
             "FALSE TRUE FALSE TRUE\t;attributes\r\n\"x\" y\r\n1 2\r\n3 4\r\n5 6\r\n");

  // The curve fit's pairs.
  Qel_math2::TCurveFit fit;
  // Pairs with extreme exponents and a zero, so the written numbers take several forms.
  fit.EnterStatValue(1, 2.5);
  fit.EnterStatValue(-3e-7, 1e200);
  fit.EnterStatValue(4, 0);
  fit.ExportAsASC(Seed("curvefit_asc", "pairs.asc"), "", 6);
  fit.ExportAsASC(Seed("curvefit_asc", "comment.asc"), "two\nlines", 0);
  WithoutLastLineEnd("curvefit_asc", "pairs.asc", "pairs_unended.asc");
  WriteBytes(Seed("curvefit_asc", "names.asc"),
             "fit\r\n2\t;nr. of columns\r\n2\t;nr. of rows\r\n"
             "FALSE TRUE FALSE FALSE\t;attributes\r\n\"x\" y\r\n1 2\r\n3 4\r\n");

  // XML: a text label, and a matrix element.
  Qel_qelbase::TCustomTextLabel label;
  // The caption holds the XML special characters, so the seed shows how the writer escapes them.
  label.SetTxtLblCaption("Peak <A> & \"B\"");
  // The text file is assigned, rewritten, written and closed in this order; it is closed before
  // being read back for the second harness.
  plat::TextFile f;
  plat::AssignFile(f, Seed("text_label", "label.xml"));
  plat::Rewrite(f);
  label.WriteToOpenXMLFile(f, true, "label1", 2);
  plat::CloseFile(f);
  WriteBytes(Seed("xml_tags", "label.xml"), ReadBytes(Seed("text_label", "label.xml")));
  WriteBytes(Seed("xml_tags", "matrix.xml"),
             "<matrix><numcols>2</numcols><numrows>2</numrows><cell ix=\"1\" iy=\"2\">3.5</cell>"
             "<cell ix=\"2\" iy=\"1\">-1e5</cell></matrix>");

  // A feature matrix.
  Qel_dstruct::TFeatureMatrix m;
  m.Resize(2, 3);
  // Feature 1 holds strings, some with line breaks, in the comment and in object 2, so the loader
  // meets values across lines.
  m.SetFeatType(0, 0, Qel_dstruct::fkString);
  m.GetFeatProps(1)->SetFeatName("Colour");
  m.GetFeatProps(1)->SetComment("two\nlines");
  for (int32_t o = 1; o <= 3; ++o) {
    m.SetFeatValStr(1, o, o == 2 ? "multi\nline" : "red");
    m.SetFeatValStr(2, o, std::to_string(o));
  }
  m.Save(Seed("feature_matrix", "matrix.txt"));
  WithoutLastLineEnd("feature_matrix", "matrix.txt", "matrix_unended.txt");

  // Palettes.
  Qel_qelcolors::TColorArray palette;
  palette.SetSize(8);
  palette.StoreOnFile(1, 8, Seed("palette_files", "palette.txt"));
  WithoutLastLineEnd("palette_files", "palette.txt", "palette_unended.txt");

  // Encodings and plain text.
  const std::string sample = "The quick brown fox \x01\x02\xff\xfe jumps";
  // The same sample goes through each encoder, giving one seed per decoder in the decoders
  // harness.
  for (bool base64 : {true, false}) {
    plat::TMemoryStream in, out;
    in.WriteBuffer(sample.data(), static_cast<plat::Int64>(sample.size()));
    in.SetPosition(0);
    if (base64)
      Qel_dstruct::EncodeBase64(&in, &out, true);
    else
      Qel_dstruct::EncodeASCII85(&in, &out, true);
    WriteBytes(Seed("decoders", base64 ? "base64.txt" : "ascii85.txt"), Contents(out));
  }
  // Numbers in several forms: a signed integer, a "$" hex number, a decimal comma with an
  // exponent, an exponent at the double limit followed by a letter, and a ";" separator.
  WriteBytes(Seed("text_scanners", "numbers.txt"), "  -12345 $1aF 3,25E-7 1.5e+308x 0.0001;2");
  WriteBytes(Seed("text_scanners", "url.txt"), Qel_htmlsupport::URLEncode("a b&c=d/\xe4%"));
}

void MatrixSeeds() {
  // The header is reused: the first file is 3 x 2 (6 values); setting NumZ to 2 afterwards makes
  // the second 3 x 2 x 2 (12 values).
  Qel_matrix::TMatFileHeader h;
  h.NumX = 3;
  h.NumY = 2;
  h.DataID = "seed";
  {
    Qel_matrix::TMatFileWriter w(Seed("matrix_files", "matrix.bin"), h);
    for (int i = 0; i < 6; ++i) w.PutDouble(i * 1.5);
    w.Close();
  }
  h.NumZ = 2;
  Qel_matrix::TMatFileWriter w(Seed("matrix_files", "box.bin"), h);
  for (int i = 0; i < 12; ++i) w.PutDouble(-i);
  w.Close();
}

// Learner models in both forms: a small mixed table, and the defaults.
void ModelSeeds() {
  Qel_membl::TMemBasedLearner L;
  // The defaults are stored before any setting changes, so these seeds hold an empty model.
  L.StoreModelXML(Seed("model_files", "empty.xml"), "empty");
  L.StoreModelBin(Seed("model_files", "empty.bin"), "empty");
  L.SetComment("mixed <model> & \"names\"");
  L.SetDistMode(Qel_membl::mblDistManhattan);
  L.SetLocalModel(Qel_membl::mblLMRegress);
  Qel_datatable::TDataTable* t = L.ModelData;
  // Three columns of four rows: column 1 is nominal, and 1 + r % 2 gives 2, 1, 2, 1 for rows 1 to
  // 4, the two IDs set just below.
  t->Resize(3, 4);
  t->SetMScaleType(1, Qel_datatable::stNominal);
  t->SetNominalID(1, 1, "red");
  t->SetNominalID(1, 2, "<blue>");
  t->SetColName(2, "x & y");
  for (int32_t r = 1; r <= 4; ++r) {
    t->SetElem(1, r, 1 + r % 2);
    t->SetElem(2, r, r * 0.5);
    t->SetElem(3, r, -r * 1e10);
    // Each row gets a different cell state, from 1 to 4.
    t->SetCellState(3, r, static_cast<uint8_t>(r));
  }
  L.SetVarType(1, Qel_membl::mblVarTarget);
  L.SetVarType(2, Qel_membl::mblVarIndep);
  L.StoreModelXML(Seed("model_files", "mixed.xml"), "mixed");
  L.StoreModelBin(Seed("model_files", "mixed.bin"), "mixed");
}

// GCC 12 reports -Wrestrict inside std::string when "literal" + a temporary string is
// inlined: a false positive of that compiler, silenced here alone.
QEL_GCC_WARNING_OFF("-Wrestrict")
void ImageSeeds() {
  // One 9 x 5 bitmap is saved under four pixel formats, and each file is named by the format's
  // number.
  plat::TBitmap b(9, 5);
  b.Canvas()->Brush()->SetColor(plat::clRed);
  b.Canvas()->Ellipse(0, 0, 9, 5);
  for (plat::TPixelFormat f : {plat::pf1bit, plat::pf8bit, plat::pf16bit, plat::pf24bit}) {
    b.SetPixelFormat(f);
    plat::TMemoryStream m;
    b.SaveToStream(&m);
    // The leading byte picks the loader in the images harness (Data[0] % 3): 0 selects BMP, and 1
    // and 2 below select PNG and JPEG.
    WriteBytes(Seed("images", "bmp" + std::to_string(f)), std::string(1, '\0') + Contents(m));
  }
  plat::TPngImage png;
  png.Assign(&b);
  plat::TMemoryStream pm;
  png.SaveToStream(&pm);
  WriteBytes(Seed("images", "png"), std::string(1, '\1') + Contents(pm));
  plat::TJPEGImage jpeg;
  jpeg.Assign(&b);
  plat::TMemoryStream jm;
  jpeg.SaveToStream(&jm);
  WriteBytes(Seed("images", "jpeg"), std::string(1, '\2') + Contents(jm));
}
// The warning setting ends after ImageSeeds, so it covers this function alone.
QEL_GCC_WARNING_ON

// Formats the library reads but does not write: small records written out by hand.
void HandWrittenSeeds() {
  const std::string molfile =
      "water\n  hand-made\n\n"
      "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
      "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0\n"
      "    0.9572    0.0000    0.0000 H   0  0  0  0  0  0\n"
      "   -0.2400    0.9266    0.0000 H   0  0  0  0  0  0\n"
      "  1  2  1  0\n  1  3  1  0\nM  END\n";
  WriteBytes(Seed("structure_files", "water.mol"), molfile);
  // Two records, each ended by "$$$$", with data fields after the first.
  WriteBytes(Seed("structure_files", "water.sdf"),
             molfile + "> <CAS_RN>\n7732-18-5\n\n> <MP>\n0\n\n$$$$\n" + molfile + "$$$$\n");
  WriteBytes(Seed("structure_files", "methanol.contab"),
             "/CONTAB 6 2\n Metha\nXnol\n1 6 12 0 0 10.5 20 0.5 1\n 2 1\n2 8 16 3 -1 11 21 1.5 1\n 1 1\n");
  WriteBytes(Seed("structure_files", "ethene.ctabg"),
             "/CTABG 3 2\n#Ethene\n6 12 0 0 1 2 2 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n"
             "6 13 0 0 3 4 0 0 1 0 0 0 0 0 0 0 2 0 0 0 0 0\n");
  // The opening tag is upper case and the closing tag lower case, and the id has surrounding
  // spaces.
  WriteBytes(Seed("replist_check", "replist.xml"),
             "<?xml version=\"1.0\"?>\r\n<REPLIST sig=\"QELLibSet\" id=\" list1 \" version=\"1\">\r\n"
             "  <row>x</row>\r\n</replist>\r\n");
}

// Texts for the harnesses of patterns, dates, formulas, numbers, templates and text
// readers. Harnesses that take two texts read them split at a zero byte.
void TextReaderSeeds() {
  using namespace std::string_literals;
  // The "s" suffix makes a std::string that keeps the embedded zero bytes. After the zero comes
  // the mode byte: 0 means case matters and the search starts at position 1.
  WriteBytes(Seed("grep", "star.txt"), "a*a*b\0\0aaaaaaaaaaaaaaaab"s);
  // Mode 1 sets ignore-case.
  WriteBytes(Seed("grep", "sets.txt"), "^[a-z]+(ab)?c$\0\1xyzabc"s);
  // Mode 2 gives (2 >> 1) & 3 = 1, a start inside the text at 1 + (2 >> 3) % length = 1.
  WriteBytes(Seed("grep", "any.txt"), ".*x.?y+\0\2 hello x yy"s);
  // The literal is split because hex digits after "\x19" would join the escape. Mode 25 sets
  // ignore-case, and (25 >> 1) & 3 = 0 starts at 1.
  WriteBytes(Seed("grep", "escapes.txt"),
             "\\#41[^0-9]*\\.\0\x19"
             "AB12.xy"s);
  WriteBytes(Seed("grep", "error.txt"), "a[b-\0\0ab"s);

  // The byte after the zero picks the language as its value % 5, here 1; the text after it begins
  // with a space.
  WriteBytes(Seed("date_time", "numeric.txt"), "d.M.yyyy H:m\0\1 5.12.2024 7:05"s);
  WriteBytes(Seed("date_time", "names.txt"), "dddd, d. MMMM yyyy HH:mm:ss\0\2Montag, 3. Juni 2025 12:00:00"s);
  // Split so that "07" does not join "\1" into one octal escape.
  WriteBytes(Seed("date_time", "clock.txt"),
             "hh:mm tt 'o''clock'\0\1"
             "07:30 pm o'clock"s);
  // Split for the same reason, so "24" stays text.
  WriteBytes(Seed("date_time", "short.txt"),
             "yy MMM dd\0\3"
             "24 jan 09"s);

  WriteBytes(Seed("chem_text", "glucose.txt"), "C6 H12 O6");
  WriteBytes(Seed("chem_text", "group.txt"), "Ca(O H)2 13C 2 D 16 O 2");
  WriteBytes(Seed("chem_text", "cas.txt"), " 7732-18-5 ");
  WriteBytes(Seed("chem_text", "name.txt"), "2,4-Dinitrophenylhydrazine methyl ethyl ketone");

  WriteBytes(Seed("number_texts", "binary.txt"), "1011011101");
  WriteBytes(Seed("number_texts", "octal.txt"), "7550");
  WriteBytes(Seed("number_texts", "hex.txt"), "3FF0000000000000");
  WriteBytes(Seed("number_texts", "decimal.txt"), "-2147483648");
  // Lines ended by "\r\n", "\n", "\n\r" and "\r", with a comma, an exponent and a word.
  WriteBytes(Seed("number_texts", "lines.txt"), "yes\r\n-1,5E3\n\r 12.25e-2\r");

  // Special tags with parameters, extra spaces, and one left open at the end of the text.
  WriteBytes(Seed("html_template", "page.html"),
             "<html><head><title><#Title lang=en></title></head>\r\n"
             "<body><p>Words and 2 numbers <#body  a=\"b\" ></p><#last");

  WriteBytes(Seed("stream_readers", "lines.txt"),
             "line 1\r\nline 2\n\r-12 3.5e3 ,7\rX\x01\x02\x03\x04\x05\x06\x07\x08");

  // Split because "F" is a hex digit and would join "\x03".
  WriteBytes(Seed("text_files", "lines.txt"),
             "\x03"
             "First line\r\nsecond\nthird\rfourth line");
  WriteBytes(Seed("text_files", "marked.txt"), "\x01\xef\xbb\xbfone\r\n\r\ntwo");

  // Integer vectors: a stream and a vector text file.
  Qel_vector::TIntVector iv;
  iv.SetIntVecSize(5);
  // Written as -2147483647 - 1 because 2147483648 does not fit an int.
  const int32_t values[] = {7, -3, 2147483647, 0, -2147483647 - 1};
  for (int32_t i = 1; i <= 5; ++i) iv.SetVal(i, values[i - 1]);
  plat::TMemoryStream* s = nullptr;
  // Writes elements 2 to 5, so the stream holds part of the vector.
  iv.SaveToStream(s, 2, 5);
  WriteBytes(Seed("int_vector_streams", "vector.stream"), Contents(*s));
  delete s;
  iv.StoreOnFile(1, 5, Seed("int_vector_streams", "vector.txt"));

  // Matrix elements of two, three and four dimensions.
  WriteBytes(Seed("matrix_xml", "matrix.xml"),
             "<matrix><numcols>2</numcols><numrows>3</numrows><cell ix=\"1\" iy=\"2\">3.5</cell>"
             "<!-- skipped --><cell ix=\"2\" iy=\"3\">-1e5</cell></matrix>");
  WriteBytes(Seed("matrix_xml", "box.xml"),
             "<matrix>\r\n<numcols>2</numcols>\r\n<numrows>2</numrows>\r\n<numplanes>2</numplanes>\r\n"
             "<cell ix=\"2\" iy=\"1\" iz=\"2\">7</cell>\r\n</matrix>\r\n");
  // A four-index cell beside an unknown element.
  WriteBytes(Seed("matrix_xml", "block.xml"),
             "<matrix><numcols>3</numcols><numrows>1</numrows><numplanes>2</numplanes>"
             "<numtimeslots>2</numtimeslots><cell ix=\"3\" iy=\"1\" il=\"2\" it=\"2\">1.25E2</cell>"
             "<other/></matrix>");
}

// A 4-D block file of 2 x 2 x 2 layers in 3 time slots, and one whose data stops early.
void Mat4DSeeds() {
  Qel_matrix::TMatFileHeader h;
  h.NumX = 2;
  h.NumY = 2;
  h.NumZ = 2;
  // 2 x 2 x 2 x 3 gives 24 values, all written below.
  h.NumT = 3;
  h.DataID = "block";
  {
    Qel_matrix::TMatFileWriter w(Seed("mat4d_files", "block.bin"), h);
    for (int i = 0; i < 24; ++i) w.PutDouble(i * 0.5 - 3);
    w.Close();
  }
  // A file cut after the records of its first 600 cells: the writer saves only whole files.
  h.NumX = 600;
  h.NumT = 1;
  const std::string shortFile = Seed("mat4d_files", "short.bin");
  {
    Qel_matrix::TMatFileWriter w(shortFile, h);
    for (int i = 0; i < 2400; ++i) w.PutDouble(i < 600 ? i : 0);
    w.Close();
  }
  // Truncates the file to three record sizes.
  fs::resize_file(shortFile, 3 * Qel_matrix::MatFileRecordSize);
}

// Datatable elements: a mixed table behind the XML declaration, and a table of one cell
// with values that are no numbers.
void DataTableSeeds() {
  Qel_datatable::TDataTable t;
  t.Resize(3, 2);
  t.SetComment("mixed <table> & \"names\"");
  t.SetMScaleType(1, Qel_datatable::stNominal);
  t.SetNominalID(1, 1, "red");
  t.SetNominalID(1, 3, "<b&w>");
  t.SetMScaleType(3, Qel_datatable::stRatio);
  t.SetColName(2, " width ");
  t.SetRowName(2, "obj 2");
  t.SetColAttrib(3, -7);
  t.SetRowAttrib(1, 65536);
  for (int32_t c = 1; c <= 3; ++c)
    for (int32_t r = 1; r <= 2; ++r) {
      // For example, column 2 in row 1 gets 2.5 - 0.001 = 2.499. The state c * 16 + r fits a byte:
      // at most 3 * 16 + 2 = 50.
      t.SetElem(c, r, c * 1.25 - r * 1e-3);
      t.SetCellState(c, r, static_cast<uint8_t>(c * 16 + r));
    }
  const auto write = [](const Qel_datatable::TDataTable& Table, const std::string& Path, bool Header) {
    plat::TextFile f;
    plat::AssignFile(f, Path);
    plat::Rewrite(f);
    // The flag chooses whether the XML declaration comes first: yes for the mixed table, no for
    // the one-cell table.
    Qel_membl::DataTableXML::WriteDataTableXML(&Table, f, Header, "T", 10);
    plat::CloseFile(f);
  };
  write(t, Seed("datatable_xml", "mixed.xml"), true);
  t.Resize(1, 1);
  // After the resize, the single cell holds NaN, a value that is no number.
  t.SetElem(1, 1, std::numeric_limits<double>::quiet_NaN());
  write(t, Seed("datatable_xml", "one.xml"), false);
}

}  // namespace

int main(int argc, char** argv) {
  // Without exactly one folder argument, nothing is written and the exit status is 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
    return 2;
  }
  // Root must be set before any seed function, since each one writes through Seed.
  Root = argv[1];
  TextSeeds();
  MatrixSeeds();
  ModelSeeds();
  ImageSeeds();
  HandWrittenSeeds();
  TextReaderSeeds();
  Mat4DSeeds();
  DataTableSeeds();
  return 0;
}
