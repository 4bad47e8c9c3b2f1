// Every routine that saves a whole file keeps the user's old file when the save fails
// part-way (here: a file size limit, as a full disk would) and reports the failure; a
// save that succeeds gives the new bytes with the old file's permission bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/shared/size_limit_helpers.h"
#include "platform/plat_classes.h"
#include "platform/plat_streams.h"
#include "qelcore/Qel_dstruct.h"
#include "qelcore/Qel_htmlsupport.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_membl.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_vector.h"

namespace fs = std::filesystem;

namespace {

// A save of the named file; false (or an exception) when it reported a failure.
using SaveFn = std::function<bool(const std::string&)>;

// Each writer's default byte limit. The later check that a successful save writes more than this
// proves that the limit really cut the failed save short.
constexpr rlim_t kLimit = 256;  // bytes a save may write before it fails

// One save routine under test, the file name it saves to, and the size limit under which it must
// fail.
struct Writer {
  const char* Name;
  const char* File;  // the name saved to (the picture routine picks its format by the extension)
  SaveFn Save;
  // Overridable per entry. The matrix writer's 900 Doubles alone take 7200 bytes, so a limit of
  // 6000 still stops it before its end.
  rlim_t Limit = kLimit;
};

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string Slurp(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Folds both ways of reporting failure, a false return or a std::exception, into false. Any other
// exception type still propagates.
bool Succeeds(const SaveFn& Save, const std::string& Path) {
  try {
    return Save(Path);
  } catch (const std::exception&) {
    return false;
  }
}

// Each source holds enough data that its save exceeds the limit. The objects are held by
// shared_ptr and captured by copy, so they outlive this function inside the returned lambdas.
std::vector<Writer> Writers() {
  using namespace Qel_vector;
  auto vec = std::make_shared<TVector>();
  vec->SetNrOfElem(1000);
  for (int32_t i = 1; i <= 1000; ++i) vec->SetVal(i, i * 4938.271605);
  auto ivec = std::make_shared<TIntVector>();
  ivec->SetNrOfElem(1000);
  for (int32_t i = 1; i <= 1000; ++i) ivec->SetVal(i, i * 7919);
  auto colors = std::make_shared<Qel_qelcolors::TColorArray>();
  colors->Resize(300);
  for (int32_t i = 1; i <= 300; ++i) colors->SetColorElem(i, static_cast<plat::TColor>(i * 40503));
  auto features = std::make_shared<Qel_dstruct::TFeatureMatrix>();
  features->Resize(4, 50);
  for (int32_t f = 1; f <= 4; ++f) features->SetFeatType(f, f, Qel_dstruct::fkString);
  for (int32_t f = 1; f <= 4; ++f)
    for (int32_t o = 1; o <= 50; ++o) features->SetFeatVal(f, o, std::to_string(f * 1000 + o));
  auto learner = std::make_shared<Qel_membl::TMemBasedLearner>();
  learner->ModelData->Resize(3, 40);
  for (int32_t c = 1; c <= 3; ++c)
    for (int32_t r = 1; r <= 40; ++r) learner->ModelData->SetElem(c, r, c * 0.5 + r);
  auto fit = std::make_shared<Qel_math2::TCurveFit>();
  for (int i = 1; i <= 100; ++i) fit->EnterStatValue(i, i * 1.5 + 2);
  // Pixel values are reduced modulo 256, so each fits in 0..255.
  Qel_qelbase::TInt2DArray image(40, Qel_qelbase::TIntArray(40));
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) image[x][y] = (x * 7919 + y * 104729) % 256;
  auto list = std::make_shared<plat::TStringList>();
  for (int i = 0; i < 200; ++i) list->Add("line " + std::to_string(i));
  auto html = std::make_shared<Qel_htmlsupport::THtmlProducer>();
  // The 2000-byte padding keeps the written HTML well above the limit.
  html->SetTemplate("<html>" + std::string(2000, 'h') + "<#tag></html>");
  html->Convert();

  // This writer reports failure only by throwing, so reaching the end means success.
  auto matrix = [](const std::string& f) {
    Qel_matrix::TMatFileWriter w(f, {30, 30, 0, 0, "m", Qel_matrix::MatFileFormatDouble});
    for (int i = 0; i < 900; ++i) w.PutDouble(i * 0.25);
    w.Close();
    return true;
  };

  // Entries whose routine returns nothing use the comma operator to yield true, so only an
  // exception counts as failure there. The three SaveArrayAsImg entries differ only in the
  // extension and format argument.
  return {
      {"TVector::StoreOnFile", "user.dat", [=](const std::string& f) { return vec->StoreOnFile(1, 1000, 7, f); }},
      {"TVector::ExportAsASC", "user.dat", [=](const std::string& f) { return vec->ExportAsASC(f, 7, "c") == 0; }},
      {"TIntVector::StoreOnFile", "user.dat", [=](const std::string& f) { return ivec->StoreOnFile(1, 1000, f); }},
      {"TIntVector::ExportAsASC", "user.dat", [=](const std::string& f) { return ivec->ExportAsASC(f, "c") == 0; }},
      {"TColorArray::StoreOnFile", "user.dat", [=](const std::string& f) { return colors->StoreOnFile(1, 300, f); }},
      {"TFeatureMatrix::Save", "user.dat", [=](const std::string& f) { return features->Save(f), true; }},
      {"TMemBasedLearner::StoreModelXML", "user.dat",
       [=](const std::string& f) { return learner->StoreModelXML(f, "id"), true; }},
      {"TMemBasedLearner::StoreModelBin", "user.dat",
       [=](const std::string& f) { return learner->StoreModelBin(f, "id"), true; }},
      {"TMatFileWriter", "user.dat", matrix},
      {"TMatFileWriter, cut in the cells", "user.dat", matrix, 6000},
      {"TCurveFit::ExportAsASC", "user.dat", [=](const std::string& f) { return fit->ExportAsASC(f, "c", 6).empty(); }},
      {"SaveArrayAsImg", "user.bmp",
       [=](const std::string& f) { return Qel_openarrays::SaveArrayAsImg(f, image, 1) == 0; }},
      {"SaveArrayAsImg", "user.png",
       [=](const std::string& f) { return Qel_openarrays::SaveArrayAsImg(f, image, 2) == 0; }},
      {"SaveArrayAsImg", "user.jpg",
       [=](const std::string& f) { return Qel_openarrays::SaveArrayAsImg(f, image, 2) == 0; }},
      {"TStrings::SaveToFile", "user.dat", [=](const std::string& f) { return list->SaveToFile(f), true; }},
      {"TMemoryStream::SaveToFile", "user.dat",
       [](const std::string& f) {
         // 5000 bytes exceed both the default limit and the 6000-byte matrix case's needs for a
         // cut.
         plat::TMemoryStream s;
         const std::string bytes(5000, 'm');
         s.WriteBuffer(bytes.data(), static_cast<plat::Int64>(bytes.size()));
         s.SaveToFile(f);
         return true;
       }},
      {"THtmlProducer::WriteConvertedHTMLToFile", "user.dat",
       [=](const std::string& f) { return html->WriteConvertedHTMLToFile(f), true; }},
  };
}

}  // namespace

// For each writer, it first saves under a size limit and expects a reported failure, an untouched
// old file and no stray files. It then saves without a limit and expects new content, the old mode
// and still only the one file.
TEST(SafeSaving, EveryWriterKeepsTheOldFileWhenASaveFails) {
  const fs::path root = fs::path(QEL_TEST_OUT_DIR) / "safe_saving";
  fs::remove_all(root);
  // The old content is far larger than any limit, so a partly overwritten file cannot compare
  // equal to it.
  const std::string old(30791, 'o');
  int index = 0;
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(std::string(w.Name) + " to " + w.File);
    const fs::path dir = root / std::to_string(++index);
    fs::create_directories(dir);
    const std::string path = (dir / w.File).string();
    // The old file gets mode 0640 so the later mode check can tell whether the save kept it.
    std::ofstream(path, std::ios::binary) << old;
    ::chmod(path.c_str(), 0640);
    // The directory listing expected after each save: the target file alone.
    const std::vector<std::string> only{w.File};

    {
      // The limit is scoped to this block, so it is lifted again before the unrestricted save
      // below.
      save_test::FileSizeLimit limit(w.Limit);
      EXPECT_FALSE(Succeeds(w.Save, path)) << "the failure is reported";
    }
    EXPECT_TRUE(Slurp(path) == old) << "the old file is kept byte for byte";
    EXPECT_EQ(save_test::FolderEntries(dir.string()), only) << "no temporary file is left";

    EXPECT_TRUE(Succeeds(w.Save, path));
    const std::string fresh = Slurp(path);
    // If the new file were no longer than the limit, the failure above would not have come from
    // the cut.
    EXPECT_GT(fresh.size(), w.Limit) << "the limit must cut the save short";
    EXPECT_NE(fresh, old);
    EXPECT_EQ(save_test::ModeOf(path), 0640u) << "the permission bits are kept";
    EXPECT_EQ(save_test::FolderEntries(dir.string()), only);
  }
}
