// TMemBasedLearner: the binary model file.
#include <new>

#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_membl.h"

namespace Qel_membl {

using Qel_datatable::TDataTable;
using Qel_datatable::TMScaleType;

namespace {

const std::string Signature = "TMemBasedLearner/Numoria";
const std::string VersionRecord = "vers=1.000";
const std::string DataIDKey = "DataID=";

// Bytes a column, a row and a cell take at the least: a scale, an empty name and an
// attribute; an empty name and an attribute; a value and a state.
constexpr int64_t MinColumnBytes = 4 + 6 + 4;
constexpr int64_t MinRowBytes = 6 + 4;
constexpr int64_t MinCellBytes = 8 + 1;

// An identifier as its line holds it: the line reader drops the bytes below the blank
// other than TAB, so the writer leaves them out, lest a line break inside an identifier
// shift every later line.
std::string IdentifierLine(const std::string& ID) {
  std::string s;
  for (char ch : ID)
    if (static_cast<unsigned char>(ch) >= ' ' || ch == '\t') s += ch;
  return s;
}

bool IsCategorical(TMScaleType Scale) { return Scale == Qel_datatable::stNominal || Scale == Qel_datatable::stOrdinal; }

// Thrown by the reader when the file does not hold what the layout asks for.
struct EBadModelFile {};

// Reads the items of a model file held in memory, checking each against the bytes left.
class TModelReader {
 public:
  explicit TModelReader(plat::TMemoryStream& Stream) : FStream(Stream), FSize(Stream.Size()) {}

  int64_t Left() { return FSize - FStream.Position(); }
  void Need(int64_t Bytes) {
    if (Bytes < 0 || Bytes > Left()) throw EBadModelFile{};
  }
  int32_t Integer() {
    bool error = false;
    const int32_t v = Qel_streams::ReadLongintFromStream(&FStream, error);
    if (error) throw EBadModelFile{};
    return v;
  }
  double Double() {
    bool error = false;
    const double v = Qel_streams::ReadDoubleFromStream(&FStream, error);
    if (error) throw EBadModelFile{};
    return v;
  }
  uint8_t Byte() {
    uint8_t b = 0;
    if (FStream.Read(&b, 1) != 1) throw EBadModelFile{};
    return b;
  }
  // A text record: its length, that many bytes, CR LF.
  std::string Text() {
    const int32_t n = Integer();
    if (n < 0) throw EBadModelFile{};
    Need(static_cast<int64_t>(n) + 2);
    std::string s(static_cast<size_t>(n), '\0');
    if (n > 0) FStream.ReadBuffer(s.data(), n);
    LineEnd();
    return s;
  }
  // A line without length: the bytes up to CR LF, those below the blank other than TAB
  // dropped.
  std::string Line() {
    std::string s;
    for (;;) {
      const uint8_t b = Byte();
      if (b == '\r') {
        if (Byte() != '\n') throw EBadModelFile{};
        return s;
      }
      if (b >= ' ' || b == '\t') s += static_cast<char>(b);
    }
  }
  // An Integer that must lie in Low..High.
  int32_t Ordinal(int32_t Low, int32_t High) {
    const int32_t v = Integer();
    if (v < Low || v > High) throw EBadModelFile{};
    return v;
  }

 private:
  void LineEnd() {
    if (Byte() != '\r' || Byte() != '\n') throw EBadModelFile{};
  }

  plat::TMemoryStream& FStream;
  int64_t FSize;
};

void ReadModelTable(TModelReader& R, TDataTable* T) {
  T->SetFComment(R.Text());
  const int32_t cols = R.Integer(), rows = R.Integer(), slots = R.Integer();
  if (cols < 1 || rows < 1 || slots < 0) throw EBadModelFile{};
  const int64_t left = R.Left();
  if (cols > left / MinColumnBytes || rows > left / MinRowBytes ||
      static_cast<int64_t>(cols) > left / MinCellBytes / rows)
    throw EBadModelFile{};
  R.Need(MinColumnBytes * cols + MinRowBytes * rows + MinCellBytes * cols * rows);
  T->Resize(cols, rows);
  for (int32_t c = 1; c <= cols; ++c) {
    const auto scale = static_cast<TMScaleType>(R.Ordinal(Qel_datatable::stUnknown, Qel_datatable::stRatio));
    T->SetMScaleType(c, scale);
    if (!IsCategorical(scale)) continue;
    for (int32_t k = 1; k <= slots; ++k) {
      const std::string id = R.Line();
      if (k <= Qel_datatable::MaxNominalIDs) T->SetNominalID(c, k, id);
    }
  }
  for (int32_t c = 1; c <= cols; ++c) T->SetColName(c, R.Text());
  for (int32_t r = 1; r <= rows; ++r) T->SetRowName(r, R.Text());
  for (int32_t c = 1; c <= cols; ++c) T->SetColAttrib(c, R.Integer());
  for (int32_t r = 1; r <= rows; ++r) T->SetRowAttrib(r, R.Integer());
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= cols; ++c) T->SetElem(c, r, R.Double());
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= cols; ++c) T->SetCellState(c, r, R.Byte());
}

}  // namespace

void TMemBasedLearner::StoreModelBin(const std::string& FName, const std::string& DataID) const {
  Qel_streams::TMixedFStream f(FName, plat::fmCreate);
  auto text = [&f](const std::string& s) {
    f.WriteInteger(static_cast<int32_t>(s.size()));
    f.WriteLn(s);
  };
  const TDataTable* t = ModelData;
  const int32_t cols = t->NrOfColumns(), rows = t->NrOfRows();
  text(Signature);
  text(VersionRecord);
  text(DataIDKey + DataID);
  text(FComment);
  text(FModelName);
  f.WriteInteger(FNumNearestNb);
  f.WriteInteger(FDistMode);
  f.WriteInteger(FScalingMode);
  f.WriteInteger(FLocModel);
  text(t->Comment());
  f.WriteInteger(cols);
  f.WriteInteger(rows);
  f.WriteInteger(Qel_datatable::MaxNominalIDs);
  for (int32_t c = 1; c <= cols; ++c) {
    f.WriteInteger(t->GetMScaleType(c));
    if (IsCategorical(t->GetMScaleType(c)))
      for (int32_t k = 1; k <= Qel_datatable::MaxNominalIDs; ++k) f.WriteLn(IdentifierLine(t->GetNominalID(c, k)));
  }
  for (int32_t c = 1; c <= cols; ++c) text(Qel_stringl::StripLTBlanks(t->GetColName(c)));
  for (int32_t r = 1; r <= rows; ++r) text(Qel_stringl::StripLTBlanks(t->GetRowName(r)));
  for (int32_t c = 1; c <= cols; ++c) f.WriteInteger(t->GetColAttrib(c));
  for (int32_t r = 1; r <= rows; ++r) f.WriteInteger(t->GetRowAttrib(r));
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= cols; ++c) f.WriteDouble(t->GetElem(c, r));
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= cols; ++c) f.WriteByte(t->GetCellState(c, r));
  f.Commit();
}

int32_t TMemBasedLearner::LoadModelBin(const std::string& FName, std::string& DataId) {
  DataId.clear();
  plat::TMemoryStream bytes;
  try {
    Qel_streams::TMixedFStream f(FName, plat::fmOpenRead);
    bytes.LoadFromStream(&f);
  } catch (const plat::Exception&) {
    return -2;
  }
  TModelReader reader(bytes);
  try {
    if (reader.Text() != Signature) return -1;
  } catch (const EBadModelFile&) {
    return -1;
  }
  // The file is read into a learner of its own; this one takes it over only when the
  // whole file was sound.
  try {
    TMemBasedLearner loaded;
    reader.Text();  // the version, not compared
    std::string id = reader.Text();
    const size_t key = plat::LowerCase(id).find("dataid=");
    if (key != std::string::npos) id.erase(key, DataIDKey.size());
    DataId = id;
    loaded.FComment = reader.Text();
    loaded.FModelName = reader.Text();
    loaded.FNumNearestNb = reader.Integer();
    loaded.FDistMode = static_cast<TMBLDistMode>(reader.Ordinal(mblDistEuclid, mblDistMahalanobis));
    loaded.FScalingMode = static_cast<TMBLScalingMode>(reader.Ordinal(mblUnscaled, mblStandardized));
    loaded.FLocModel = static_cast<TMBLLocalModel>(reader.Ordinal(mblLMAverage, mblLMRegress));
    ReadModelTable(reader, loaded.ModelData);
    AdoptLoaded(loaded);
  } catch (const EBadModelFile&) {
    return -2;
  } catch (const plat::Exception&) {
    return -2;
  } catch (const std::bad_alloc&) {
    return -2;
  }
  return 0;
}

}  // namespace Qel_membl
