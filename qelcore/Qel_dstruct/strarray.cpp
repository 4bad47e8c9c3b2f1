/*
 * Keeps a table of short texts, columns 0 to FNCol by rows 1 to FNRow, in which each cell is a
 * 64-bit word: zero for an empty cell, otherwise a 1-based pool number in the high half and a
 * 1-based byte position in the low half. Texts live in fixed pools as a length byte followed by
 * the bytes. They are appended at each pool's first free position and reclaimed only by
 * GarbageCollection or Clear. Display rows reach stored rows through FSortIx, which Sort permutes,
 * CommitSorting applies to the data and a reallocating Resize resets to identity. Most changing
 * methods report through Changed.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/plat_exceptions.h"
#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_dstruct/TStringArray.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_dstruct {

using namespace plat;

namespace {

// Bytes per pool; Place keeps every text, length byte included, inside one pool.
constexpr int32_t PoolSize = 32768;
// The longest text a cell takes, so that its length fits the one prefix byte; SetString cuts
// longer input.
constexpr size_t MaxCellLength = 255;

// Lowers only ASCII A-Z; every other byte, non-ASCII ones included, stays as it is.
uint8_t LowerAZ(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

void LowerInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(LowerAZ(static_cast<uint8_t>(c)));
}

// True for an empty view too, so empty and all-blank cells count alike.
bool AllBlanks(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------

TStringArray::TStringArray(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FRAllocated = FAllocRowsBy;
    // FPoiArray holds columns 0 to FNCol one after another, each FRAllocated words long, hence
    // FNCol + 1 blocks.
    FPoiArray.assign(static_cast<size_t>(FNCol + 1) * static_cast<size_t>(FRAllocated), 0);
    FSortIx.resize(static_cast<size_t>(FRAllocated));
    ResetSortIndex();
    FRowAttrib.assign(static_cast<size_t>(FRAllocated), 0);
    FColAttrib.assign(static_cast<size_t>(FNCol), 0);
    FStgPool.push_back(std::make_unique<TStringPool>());
    // One empty pool; positions are 1-based, so its first free byte is position 1.
    FFirstFree.assign(1, 1);
  } catch (const std::bad_alloc&) {
    throw EQELDStructError("Class TStringArray: failed to initialize (out of memory)");
  }
  ResetFitHints();
}

// Pools are held by unique_ptr and go with the object.
TStringArray::~TStringArray() = default;

void TStringArray::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TStringArray*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  // Copies are made before anything changes, so a failure leaves this table whole.
  std::vector<std::unique_ptr<TStringPool>> pools;
  pools.reserve(src->FStgPool.size());
  for (const auto& p : src->FStgPool) pools.push_back(std::make_unique<TStringPool>(*p));
  std::vector<TCellWord> words = src->FPoiArray;
  std::vector<int32_t> sortIx = src->FSortIx;
  std::vector<uint8_t> rowAttrib = src->FRowAttrib;
  std::vector<uint8_t> colAttrib = src->FColAttrib;
  std::vector<int32_t> firstFree = src->FFirstFree;

  FNCol = src->FNCol;
  FNRow = src->FNRow;
  FAllocRowsBy = src->FAllocRowsBy;
  FRAllocated = src->FRAllocated;
  FStgPool = std::move(pools);
  FPoiArray = std::move(words);
  FSortIx = std::move(sortIx);
  FRowAttrib = std::move(rowAttrib);
  FColAttrib = std::move(colAttrib);
  FFirstFree = std::move(firstFree);
  // Hints index this table's pools and are not copied; zero hints make Place search from the first
  // pool.
  ResetFitHints();
  OnChange = src->OnChange;
  OnBeforeSortExchange = src->OnBeforeSortExchange;
  OnPercentDone = src->OnPercentDone;
}

void TStringArray::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TStringArray*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

void TStringArray::Changed() {
  if (OnChange) OnChange(this);
}

void TStringArray::ResetSortIndex() {
  // Covers the whole allocated length, not just FNRow, so rows added within the allocation already
  // map to themselves.
  for (size_t i = 0; i < FSortIx.size(); ++i) FSortIx[i] = static_cast<int32_t>(i + 1);
}

void TStringArray::ResetFitHints() { FFitHint.fill(0); }

// ---- Counts ---------------------------------------------------------------------------

void TStringArray::SetAllocRowsBy(int32_t v) { FAllocRowsBy = std::max<int32_t>(v, 1); }

void TStringArray::SetNrCols(int32_t Nc) { Resize(Nc, FNRow); }

void TStringArray::SetNrRows(int32_t Nr) { Resize(FNCol, Nr); }

bool TStringArray::Resize(int32_t Nc, int32_t Nr) {
  // An unchanged size returns without calling Changed.
  if (Nc == FNCol && Nr == FNRow) return true;
  // A count below 1 is refused and leaves the table as it was.
  if (Nc <= 0 || Nr <= 0) return false;
  bool ok = true;
  // New arrays are needed when the column count changes, since each column block is FRAllocated
  // long, or when the rows outgrow the allocation.
  if (Nc != FNCol || Nr > FRAllocated) {
    const int64_t step = std::max<int32_t>(FAllocRowsBy, 1);
    // Rounds Nr up to a multiple of the step: Nr 5 with step 4 gives 4 * (4 / 4 + 1) = 8; Nr 8
    // gives 4 * (7 / 4 + 1) = 8.
    const int64_t alloc64 = step * ((static_cast<int64_t>(Nr) - 1) / step + 1);
    const auto alloc = static_cast<int32_t>(std::min<int64_t>(alloc64, std::numeric_limits<int32_t>::max()));
    try {
      const size_t newAlloc = static_cast<size_t>(alloc);
      std::vector<TCellWord> words((static_cast<size_t>(Nc) + 1) * newAlloc, 0);
      std::vector<uint8_t> rowAttrib(newAlloc, 0);
      std::vector<int32_t> sortIx(newAlloc);
      std::vector<uint8_t> colAttrib(static_cast<size_t>(Nc), 0);
      const int32_t keepCols = std::min(Nc, FNCol);
      const auto keepRows = static_cast<size_t>(std::min(Nr, FNRow));
      // Inclusive bound, as column 0 is a column too; rows are copied in stored order and the
      // index is reset below, so a pending sort order is dropped.
      for (int32_t c = 0; c <= keepCols; ++c)
        std::copy_n(FPoiArray.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(c) * FRAllocated), keepRows,
                    words.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(c) * newAlloc));
      std::copy_n(FRowAttrib.begin(), keepRows, rowAttrib.begin());
      std::copy_n(FColAttrib.begin(), keepCols, colAttrib.begin());
      // The swaps come only after every allocation and copy succeeded, so a failure above leaves
      // the old arrays in use.
      FPoiArray.swap(words);
      FRowAttrib.swap(rowAttrib);
      FSortIx.swap(sortIx);
      FColAttrib.swap(colAttrib);
      FRAllocated = alloc;
      ResetSortIndex();
    } catch (const std::bad_alloc&) {
      // On failure the counts stay as they were; Changed is still called and false returned.
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  } else {
    // Rows beyond the count are kept empty, so rows coming back into use start empty.
    for (int32_t p = Nr + 1; p <= FNRow; ++p) {
      // The texts of cleared cells stay in their pools until GarbageCollection.
      for (int32_t c = 0; c <= FNCol; ++c) Word(c, p) = 0;
      FRowAttrib[static_cast<size_t>(p - 1)] = 0;
    }
    ResetSortIndex();
  }
  if (ok) {
    FNCol = Nc;
    FNRow = Nr;
  }
  Changed();
  return ok;
}

// ---- Cells ----------------------------------------------------------------------------

std::string_view TStringArray::CellText(TCellWord w) const {
  if (w == 0) return {};
  // The pool number is 1-based, so pool 1 is FStgPool[0].
  const auto pool = static_cast<size_t>(w >> 32);
  const auto pos = static_cast<size_t>(w & 0xFFFFFFFFu);
  const uint8_t* p = FStgPool[pool - 1]->data() + (pos - 1);
  // p[0] is the length byte and the text follows it: for w = (2 << 32) | 7 the length is byte 6 of
  // FStgPool[1] and the text starts at byte 7.
  return {reinterpret_cast<const char*>(p + 1), p[0]};
}

std::string_view TStringArray::StoredText(int32_t c, int32_t storedRow) const { return CellText(Word(c, storedRow)); }

std::string TStringArray::GetString(int32_t c, int32_t r) const {
  if (!ValidCell(c, r)) return {};
  // Display row r maps to the stored row FSortIx[r - 1].
  return std::string(StoredText(c, FSortIx[static_cast<size_t>(r - 1)]));
}

TStringArray::TCellWord TStringArray::Place(std::string_view s) {
  const size_t len = s.size();
  const auto nPools = static_cast<int32_t>(FStgPool.size());
  // FFitHint[len] is the first pool worth trying for this length; a pool found too full never
  // gains room before Clear or GarbageCollection, which reset the hints.
  int32_t& hint = FFitHint[len];
  for (int32_t k = hint; k < nPools; ++k) {
    const int32_t ff = FFirstFree[static_cast<size_t>(k)];
    // Needs len + 1 bytes from position ff: with ff 1 and len 5 the text takes bytes 0 to 5 and
    // the next free position becomes 7.
    if (PoolSize - ff > static_cast<int32_t>(len)) {
      hint = k;
      uint8_t* dst = FStgPool[static_cast<size_t>(k)]->data() + (ff - 1);
      dst[0] = static_cast<uint8_t>(len);
      std::memcpy(dst + 1, s.data(), len);
      FFirstFree[static_cast<size_t>(k)] = ff + static_cast<int32_t>(len) + 1;
      return (static_cast<TCellWord>(k + 1) << 32) | static_cast<TCellWord>(ff);
    }
  }
  // No pool had room: the new pool, at index nPools, becomes the hint.
  hint = nPools;
  try {
    // Reserving both vectors first lets the two push_backs below succeed together, so pools and
    // free positions stay the same length.
    FStgPool.reserve(FStgPool.size() + 1);
    FFirstFree.reserve(FFirstFree.size() + 1);
    auto pool = std::make_unique<TStringPool>();
    (*pool)[0] = static_cast<uint8_t>(len);
    std::memcpy(pool->data() + 1, s.data(), len);
    FStgPool.push_back(std::move(pool));
    // The length byte and the text fill positions 1 to len + 1.
    FFirstFree.push_back(static_cast<int32_t>(len) + 2);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  return (static_cast<TCellWord>(nPools + 1) << 32) | 1u;
}

void TStringArray::SetString(int32_t c, int32_t r, const std::string& s) {
  if (!ValidCell(c, r)) return;
  // Longer text is cut to 255 bytes, since its length must fit the prefix byte.
  const std::string_view text(s.data(), std::min(s.size(), MaxCellLength));
  TCellWord& w = Word(c, FSortIx[static_cast<size_t>(r - 1)]);
  // A slot at least as long as the new text is reused in place; its unused tail is reclaimed only
  // by GarbageCollection.
  if (w != 0 && CellText(w).size() >= text.size()) {
    uint8_t* dst = FStgPool[static_cast<size_t>(w >> 32) - 1]->data() + ((w & 0xFFFFFFFFu) - 1);
    dst[0] = static_cast<uint8_t>(text.size());
    std::memmove(dst + 1, text.data(), text.size());
  } else {
    // Place() may append a pool; the word is only changed once the text has its place.
    const TCellWord nw = Place(text);
    // The old slot is left behind in its pool, not freed.
    Word(c, FSortIx[static_cast<size_t>(r - 1)]) = nw;
  }
  Changed();
}

void TStringArray::NumericError(int32_t c, int32_t r, std::string_view text) const {
  throw EQELDStructError("Class TStringArray: invalid numeric string: [" + std::to_string(c) + "," + std::to_string(r) +
                         "]: " + std::string(text));
}

double TStringArray::GetAsNumber(int32_t c, int32_t r) const {
  const std::string raw = GetString(c, r);
  // Outer blanks go and a comma reads as decimal point, so " 1,5 " gives 1.5.
  const std::string s = Qel_stringl::ReplaceCharInString(Qel_stringl::StripLTBlanks(raw), ',', '.');
  // An empty or all-blank cell reads as 0 rather than raising.
  if (s.empty()) return 0;
  double v = 0;
  int32_t code = 0;
  Val(s, v, code);
  // A nonzero code from Val, or an infinite or NaN value, raises, quoting the cell's unchanged
  // text.
  if (code != 0 || !std::isfinite(v)) NumericError(c, r, raw);
  return v;
}

int32_t TStringArray::GetAsInteger(int32_t c, int32_t r) const {
  const double v = GetAsNumber(c, r);
  // Values beyond the int32 range are clamped to plus or minus 2147483647 before rounding.
  if (v < -2147483647.0) return -2147483647;
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(Round(v));
}

uint8_t TStringArray::GetRowAttrib(int32_t r) const {
  if (r < 1 || r > FNRow) return 0;
  // Attributes are kept per stored row, so they travel with the row when the sort order changes.
  return FRowAttrib[static_cast<size_t>(FSortIx[static_cast<size_t>(r - 1)] - 1)];
}

void TStringArray::SetRowAttrib(int32_t r, uint8_t b) {
  if (r < 1 || r > FNRow) return;
  FRowAttrib[static_cast<size_t>(FSortIx[static_cast<size_t>(r - 1)] - 1)] = b;
  Changed();
}

uint8_t TStringArray::GetColAttrib(int32_t c) const {
  if (c < 1 || c > FNCol) return 0;
  return FColAttrib[static_cast<size_t>(c - 1)];
}

void TStringArray::SetColAttrib(int32_t c, uint8_t b) {
  if (c < 1 || c > FNCol) return;
  FColAttrib[static_cast<size_t>(c - 1)] = b;
  Changed();
}

int32_t TStringArray::GetSortOrder(int32_t ix) const {
  if (ix < 1 || ix > FNRow) return -1;
  return FSortIx[static_cast<size_t>(ix - 1)];
}

void TStringArray::SetSortOrder(int32_t ix, int32_t position) {
  if (ix < 1 || ix > FNRow || position < 1 || position > FNRow) return;
  // Writes the mapping as given and calls no Changed; nothing keeps the index a permutation, which
  // CommitSorting allows for.
  FSortIx[static_cast<size_t>(ix - 1)] = position;
}

// ---- Sorting --------------------------------------------------------------------------

void TStringArray::BeforeSortExchange(const std::string& InString, std::string& OutString) {
  // Without a handler the key is the input unchanged; a handler may replace OutString.
  OutString = InString;
  if (OnBeforeSortExchange) OnBeforeSortExchange(this, InString, OutString);
}

void TStringArray::Sort(int32_t Col, int32_t ColSec, bool Ascending) {
  if (OnPercentDone) OnPercentDone(this, 0);
  const int32_t N = FNRow;
  // Estimated comparisons of the whole sort, for the progress report.
  int64_t estimate = 0;
  {
    // Replays the gap sequence of combSort: for N 10 the gaps 7, 5, 3, 2, 1 add 3 + 5 + 7 + 8 + 9
    // = 32 comparisons, plus N for one more pass at gap 1, giving 42.
    int64_t g = N;
    do {
      g = static_cast<int64_t>(static_cast<double>(g) / 1.3);
      if (g == 0) g = 1;
      estimate += N - g;
    } while (g != 1);
    estimate += N;
  }
  if (N > 1) {
    // An invalid column yields empty keys everywhere, so all rows compare equal on it.
    const bool colValid = Col >= 0 && Col <= FNCol;
    const bool useSec = ColSec > 0;
    const bool secValid = useSec && ColSec <= FNCol;
    // Only FSortIx is permuted; the stored cells stay in place until CommitSorting.
    int32_t* ix = FSortIx.data();
    int64_t comparisons = 0;
    // The comb sort itself; compare(a, b) orders stored rows a and b by their keys.
    auto combSort = [&](auto&& compare) {
      int32_t gap = N;
      bool exchanged;
      do {
        // Each pass shrinks the gap by the factor 1.3; passes at gap 1 repeat until one makes no
        // exchange.
        gap = static_cast<int32_t>(static_cast<double>(gap) / 1.3);
        if (gap < 1) gap = 1;
        exchanged = false;
        for (int32_t i = 0; i + gap < N; ++i) {
          const int r = compare(ix[i], ix[i + gap]);
          // Descending order exchanges where ascending would keep and the reverse; equal keys are
          // never exchanged.
          if (Ascending ? r > 0 : r < 0) {
            std::swap(ix[i], ix[i + gap]);
            exchanged = true;
          }
        }
        comparisons += N - gap;
        if (OnPercentDone)
          OnPercentDone(this, static_cast<int32_t>(Round(100.0L * static_cast<long double>(comparisons) /
                                                         static_cast<long double>(estimate))));
      } while (gap > 1 || exchanged);
    };

    if (!OnBeforeSortExchange) {
      // Without a handler the keys cannot change during the sort: each is lowered once, and
      // its first eight bytes, packed big-endian, settle most comparisons without touching
      // the text.
      struct TSortKey {
        // The first eight lowered bytes, the first in the top byte, missing ones zero: "ab" gives
        // 0x6162000000000000, so integer order matches byte order.
        uint64_t prefix;
        uint64_t place;  // offset in keyBuf shl 8, or-ed with the length (at most 255)
        size_t Ofs() const { return static_cast<size_t>(place >> 8); }
        size_t Len() const { return static_cast<size_t>(place & 0xFF); }
      };
      std::string keyBuf;
      auto makeKeys = [&](int32_t c, bool valid) {
        // Indexed by stored row, 1 to N; slot 0 stays unused.
        std::vector<TSortKey> keys(static_cast<size_t>(N) + 1, TSortKey{0, 0});
        if (!valid) return keys;
        for (int32_t p = 1; p <= N; ++p) {
          const std::string_view t = StoredText(c, p);
          TSortKey& k = keys[static_cast<size_t>(p)];
          k.place = (static_cast<uint64_t>(keyBuf.size()) << 8) | t.size();
          for (size_t i = 0; i < t.size(); ++i) {
            const uint8_t ch = LowerAZ(static_cast<uint8_t>(t[i]));
            keyBuf.push_back(static_cast<char>(ch));
            if (i < 8) k.prefix |= static_cast<uint64_t>(ch) << (56 - 8 * i);
          }
        }
        return keys;
      };
      const std::vector<TSortKey> primary = makeKeys(Col, colValid);
      const std::vector<TSortKey> secondary = useSec ? makeKeys(ColSec, secValid) : std::vector<TSortKey>();
      // Taken only after both key sets are built, since appending to keyBuf may move its storage.
      const char* buf = keyBuf.data();
      auto compareKeys = [buf](const TSortKey& a, const TSortKey& b) -> int {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        // Equal prefixes with both texts at most eight bytes long leave only the length to decide,
        // shorter first, as for "a" against "a" followed by a zero byte.
        if (a.Len() <= 8 && b.Len() <= 8) return a.Len() == b.Len() ? 0 : (a.Len() < b.Len() ? -1 : 1);
        // Compares the full lowered texts bytewise, as the prefix does.
        return std::string_view(buf + a.Ofs(), a.Len()).compare(std::string_view(buf + b.Ofs(), b.Len()));
      };
      if (useSec)
        combSort([&](int32_t a, int32_t b) {
          const int r = compareKeys(primary[static_cast<size_t>(a)], primary[static_cast<size_t>(b)]);
          return r != 0 ? r : compareKeys(secondary[static_cast<size_t>(a)], secondary[static_cast<size_t>(b)]);
        });
      else
        combSort([&](int32_t a, int32_t b) {
          return compareKeys(primary[static_cast<size_t>(a)], primary[static_cast<size_t>(b)]);
        });
    } else {
      // The handler may return another key at every call: keys are taken afresh for each
      // comparison, a before b.
      auto eventKey = [&](int32_t c, bool valid, int32_t p) {
        // Texts of an invalid column reach the handler as empty strings.
        std::string in = valid ? std::string(StoredText(c, p)) : std::string();
        std::string out;
        BeforeSortExchange(in, out);
        // The handler's result is lowered afterwards, A-Z only, so case never counts.
        LowerInPlace(out);
        return out;
      };
      combSort([&](int32_t a, int32_t b) {
        const std::string ka = eventKey(Col, colValid, a);
        const std::string kb = eventKey(Col, colValid, b);
        // Each comparison calls the handler twice, four times when the primary keys tie and a
        // secondary column is given.
        int r = ka.compare(kb);
        if (r == 0 && useSec) {
          const std::string sa = eventKey(ColSec, secValid, a);
          const std::string sb = eventKey(ColSec, secValid, b);
          r = sa.compare(sb);
        }
        return r;
      });
    }
    // Changed is called only when there were rows to order; OnPercentDone gets 100 either way.
    Changed();
  }
  if (OnPercentDone) OnPercentDone(this, 100);
}

void TStringArray::UnSort() {
  // Drops the pending order; stored data are untouched.
  ResetSortIndex();
  Changed();
}

void TStringArray::CommitSorting() {
  const auto N = static_cast<size_t>(FNRow);
  // A stored row shown at more than one position (the index need not be a permutation)
  // gets its own copy of the texts for every further position, so that no two cells ever
  // share one string. The copies are made before anything moves: a failure to get pool
  // space leaves the table as it was.
  std::vector<uint8_t> seen(N, 0);
  // Each entry pairs a display position with freshly placed words for its row.
  std::vector<std::pair<size_t, std::vector<TCellWord>>> copies;
  for (size_t i = 0; i < N; ++i) {
    const auto p = static_cast<size_t>(FSortIx[i] - 1);
    if (!seen[p]) {
      seen[p] = 1;
      continue;
    }
    std::vector<TCellWord> row(static_cast<size_t>(FNCol) + 1, 0);
    for (int32_t c = 0; c <= FNCol; ++c) {
      const TCellWord w = Word(c, FSortIx[i]);
      if (w != 0) {
        const std::string text(CellText(w));
        row[static_cast<size_t>(c)] = Place(text);
      }
    }
    copies.emplace_back(i, std::move(row));
  }
  std::vector<TCellWord> scratch(N);
  for (int32_t c = 0; c <= FNCol; ++c) {
    TCellWord* col = FPoiArray.data() + static_cast<size_t>(c) * static_cast<size_t>(FRAllocated);
    // Gathers the column in display order, then writes it back over stored rows 1 to N: for
    // FSortIx [3, 1, 2] stored row 1 receives old row 3.
    for (size_t i = 0; i < N; ++i) scratch[i] = col[FSortIx[i] - 1];
    std::copy(scratch.begin(), scratch.end(), col);
  }
  for (const auto& [i, row] : copies)
    for (int32_t c = 0; c <= FNCol; ++c) Word(c, static_cast<int32_t>(i + 1)) = row[static_cast<size_t>(c)];
  std::vector<uint8_t> attrib(N);
  for (size_t i = 0; i < N; ++i) attrib[i] = FRowAttrib[static_cast<size_t>(FSortIx[i] - 1)];
  std::copy(attrib.begin(), attrib.end(), FRowAttrib.begin());
  // Stored order is display order now; Changed is not called.
  ResetSortIndex();
}

// ---- Bulk operations ------------------------------------------------------------------

void TStringArray::Clear() {
  std::fill(FPoiArray.begin(), FPoiArray.end(), 0);
  ResetSortIndex();
  std::fill(FRowAttrib.begin(), FRowAttrib.end(), 0);
  std::fill(FColAttrib.begin(), FColAttrib.end(), 0);
  // The first pool is reused from position 1; every word was zeroed above, so none still refers to
  // its old bytes.
  FStgPool.resize(1);
  FFirstFree.assign(1, 1);
  ResetFitHints();
}

void TStringArray::Fill(const std::string& s) {
  // An empty text empties the table through Clear, which calls no Changed, while a non-empty one
  // reports each cell.
  if (s.empty()) {
    Clear();
    return;
  }
  for (int32_t c = 0; c <= FNCol; ++c)
    for (int32_t r = 1; r <= FNRow; ++r) SetString(c, r, s);
}

void TStringArray::GarbageCollection() {
  // Each pool is rebuilt from position 1 with the strings its cells refer to, in column
  // order and, within a column, in stored-row order. One pass serves all pools when there
  // is memory for all new images at once, else one pass per pool.
  const size_t nPools = FStgPool.size();
  std::vector<std::unique_ptr<TStringPool>> images;
  try {
    // All new images are tried at once; if any allocation fails they are dropped and one pass per
    // pool is made instead.
    images.resize(nPools);
    for (auto& image : images) image = std::make_unique<TStringPool>();
  } catch (const std::bad_alloc&) {
    images.clear();
  }
  // Next free 1-based position in each rebuilt pool; it becomes FFirstFree at the end.
  std::vector<int32_t> next(nPools, 1);
  auto compact = [&](size_t onlyPool, TStringPool* onlyImage) {
    for (int32_t c = 0; c <= FNCol; ++c) {
      TCellWord* col = FPoiArray.data() + static_cast<size_t>(c) * static_cast<size_t>(FRAllocated);
      for (int32_t p = 0; p < FNRow; ++p) {
        TCellWord& w = col[p];
        if (w == 0) continue;
        const auto k = static_cast<size_t>(w >> 32) - 1;
        // In the per-pool pass only cells of the pool being rebuilt are moved.
        if (onlyImage != nullptr && k != onlyPool) continue;
        TStringPool* image = onlyImage != nullptr ? onlyImage : images[k].get();
        // Read from the old pool, which stays in FStgPool until its image replaces it, before the
        // word is rewritten.
        const std::string_view t = CellText(w);
        uint8_t* dst = image->data() + (next[k] - 1);
        dst[0] = static_cast<uint8_t>(t.size());
        std::memcpy(dst + 1, t.data(), t.size());
        // Texts keep their pool number, so each pool's live texts are packed into its own image.
        w = (static_cast<TCellWord>(k + 1) << 32) | static_cast<TCellWord>(next[k]);
        next[k] += static_cast<int32_t>(t.size()) + 1;
      }
    }
  };
  if (!images.empty()) {
    compact(0, nullptr);
    // The old pools are freed when images leaves scope.
    FStgPool.swap(images);
  } else {
    for (size_t k = 0; k < nPools; ++k) {
      auto image = std::make_unique<TStringPool>();
      compact(k, image.get());
      FStgPool[k] = std::move(image);
    }
  }
  FFirstFree = std::move(next);
  ResetFitHints();
}

bool TStringArray::ColumnEmpty(int32_t ACol) const {
  if (ACol < 0 || ACol > FNCol) return true;
  for (int32_t r = 1; r <= FNRow; ++r)
    if (!AllBlanks(StoredText(ACol, FSortIx[static_cast<size_t>(r - 1)]))) return false;
  return true;
}

bool TStringArray::RowEmpty(int32_t ARow) const {
  if (ARow < 1 || ARow > FNRow) return true;
  const int32_t p = FSortIx[static_cast<size_t>(ARow - 1)];
  // Column 0 is not looked at here, though ColumnEmpty accepts it.
  for (int32_t c = 1; c <= FNCol; ++c)
    if (!AllBlanks(StoredText(c, p))) return false;
  return true;
}

// ---- Searching ------------------------------------------------------------------------

bool TStringArray::FindCell(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                            int32_t RowHigh, int32_t& Col, int32_t& row) const {
  return FindCellIntern(FindStr, MatchCase, ColLow, ColHigh, RowLow, RowHigh, Col, row, false);
}

bool TStringArray::FindCellExact(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh,
                                 int32_t RowLow, int32_t RowHigh, int32_t& Col, int32_t& row) const {
  return FindCellIntern(FindStr, MatchCase, ColLow, ColHigh, RowLow, RowHigh, Col, row, true);
}

bool TStringArray::FindCellIntern(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh,
                                  int32_t RowLow, int32_t RowHigh, int32_t& Col, int32_t& row, bool Exact) const {
  std::string what = FindStr;
  if (!MatchCase) LowerInPlace(what);
  // -1 in either column bound searches every column, 0 included; rows need both bounds -1 for the
  // full range.
  if (ColLow == -1 || ColHigh == -1) {
    ColLow = 0;
    ColHigh = FNCol;
  }
  if (RowLow == -1 && RowHigh == -1) {
    RowLow = 1;
    RowHigh = FNRow;
  }
  // Other bounds are clamped into range and a reversed pair is swapped.
  ColLow = std::clamp(ColLow, 0, FNCol);
  ColHigh = std::clamp(ColHigh, 0, FNCol);
  RowLow = std::clamp(RowLow, 1, FNRow);
  RowHigh = std::clamp(RowHigh, 1, FNRow);
  if (ColLow > ColHigh) std::swap(ColLow, ColHigh);
  if (RowLow > RowHigh) std::swap(RowLow, RowHigh);
  // An empty text matches nothing in a substring search but the first empty cell in an exact one.
  if (!Exact && what.empty()) return false;
  std::string cell;
  // Rows are scanned in display order and, within a row, columns left to right; the first hit
  // wins.
  for (int32_t r = RowLow; r <= RowHigh; ++r) {
    const int32_t p = FSortIx[static_cast<size_t>(r - 1)];
    for (int32_t c = ColLow; c <= ColHigh; ++c) {
      cell.assign(StoredText(c, p));
      if (!MatchCase) LowerInPlace(cell);
      const bool hit = Exact ? cell == what : cell.find(what) != std::string::npos;
      if (hit) {
        Col = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

bool TStringArray::FindCellInSortedColumn(const std::string& FindStr, bool MatchCase, int32_t ColIx, int32_t RowLow,
                                          int32_t RowHigh, bool ColIsAscending, int32_t& row) const {
  // The binary search below needs the column's display rows ordered by byte comparison of these
  // same, possibly lowered, texts, as Sort without a handler leaves them for MatchCase false.
  std::string what = FindStr;
  if (!MatchCase) LowerInPlace(what);
  if (RowLow == -1 && RowHigh == -1) {
    RowLow = 1;
    RowHigh = FNRow;
  }
  ColIx = std::clamp(ColIx, 0, FNCol);
  int32_t lo = std::clamp(RowLow, 1, FNRow);
  int32_t hi = std::clamp(RowHigh, 1, FNRow);
  if (lo > hi) std::swap(lo, hi);
  auto textAt = [&](int32_t r) {
    std::string t(StoredText(ColIx, FSortIx[static_cast<size_t>(r - 1)]));
    if (!MatchCase) LowerInPlace(t);
    return t;
  };
  bool hit = false;
  row = (lo + hi) / 2;
  while (!hit && lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    row = mid;
    const std::string t = textAt(mid);
    if (t == what) {
      hit = true;
    } else if ((what < t) == ColIsAscending) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // The last candidate is checked; on a miss row holds that last probed row.
  if (!hit && lo == hi) {
    row = lo;
    hit = textAt(lo) == what;
  }
  // Among equal texts the first display row is returned.
  if (hit)
    while (row > 1 && textAt(row - 1) == what) --row;
  return hit;
}

// ---- Rows and columns -----------------------------------------------------------------

int32_t TStringArray::AddRow() {
  // Returns the new count, or the unchanged one when Resize refused.
  SetNrRows(FNRow + 1);
  return FNRow;
}

void TStringArray::InsertRow(int32_t r) {
  if (r < 1 || r > FNRow) return;
  // Read before Resize, which may reset the sort index.
  const int32_t p = FSortIx[static_cast<size_t>(r - 1)];
  const int32_t oldLast = FNRow;
  if (!Resize(FNCol, FNRow + 1)) return;
  // The sort index is the identity now: display rows are stored rows.
  for (int32_t i = oldLast; i >= p; --i) {
    // Stored rows p to the old last move down by one, last first so none is overwritten before it
    // is copied; texts are copied, not shared.
    for (int32_t c = 0; c <= FNCol; ++c) SetString(c, i + 1, GetString(c, i));
    SetRowAttrib(i + 1, GetRowAttrib(i));
  }
  for (int32_t c = 0; c <= FNCol; ++c) SetString(c, p, std::string());
  SetRowAttrib(p, 0);
  if (p != r) {
    // Stored order, with the new row taken out and shown at r.
    int32_t* ix = FSortIx.data();
    if (p < r)
      std::rotate(ix + (p - 1), ix + p, ix + r);
    else
      std::rotate(ix + (r - 1), ix + (p - 1), ix + p);
  }
}

void TStringArray::RemoveRow(int32_t r) {
  if (r < 1 || r > FNRow) return;
  // The only row is emptied rather than removed, as Resize refuses zero rows.
  if (FNRow == 1) {
    for (int32_t c = 0; c <= FNCol; ++c) SetString(c, 1, std::string());
    SetRowAttrib(1, 0);
    return;
  }
  const int32_t p = FSortIx[static_cast<size_t>(r - 1)];
  // Moving by display row with a sort pending would move the wrong rows: the remaining
  // rows appear in stored order anyway, so the index goes back to identity first.
  ResetSortIndex();
  // Stored rows after p move up by one; the duplicated last row is then dropped by Resize.
  for (int32_t i = p; i < FNRow; ++i) {
    for (int32_t c = 0; c <= FNCol; ++c) SetString(c, i, GetString(c, i + 1));
    SetRowAttrib(i, GetRowAttrib(i + 1));
  }
  Resize(FNCol, FNRow - 1);
}

void TStringArray::CopyRow(int32_t Source, int32_t Target) {
  if (Source < 1 || Source > FNRow || Target < 1 || Target > FNRow) return;
  // Texts are copied, so source and target never share a slot.
  for (int32_t c = 0; c <= FNCol; ++c) SetString(c, Target, GetString(c, Source));
  SetRowAttrib(Target, GetRowAttrib(Source));
}

void TStringArray::InsertColumn(int32_t c) {
  // A new column can only go before columns 1 to FNCol; column 0 never moves.
  if (c < 1 || c > FNCol) return;
  // Changing the column count reallocates in Resize, which also resets the sort index.
  if (!Resize(FNCol + 1, FNRow)) return;
  // Columns c to the old last move right by one, the last first.
  for (int32_t k = FNCol - 1; k >= c; --k) {
    for (int32_t r = 1; r <= FNRow; ++r) SetString(k + 1, r, GetString(k, r));
    SetColAttrib(k + 1, GetColAttrib(k));
  }
  for (int32_t r = 1; r <= FNRow; ++r) SetString(c, r, std::string());
  SetColAttrib(c, 0);
}

void TStringArray::RemoveColumn(int32_t c) {
  if (c < 1 || c > FNCol) return;
  // The only column is emptied rather than removed, as Resize refuses zero columns.
  if (FNCol == 1) {
    for (int32_t r = 1; r <= FNRow; ++r) SetString(1, r, std::string());
    SetColAttrib(1, 0);
    return;
  }
  for (int32_t k = c; k < FNCol; ++k) {
    for (int32_t r = 1; r <= FNRow; ++r) SetString(k, r, GetString(k + 1, r));
    SetColAttrib(k, GetColAttrib(k + 1));
  }
  // Drops the duplicated last column; as a column-count change it also resets the sort index.
  Resize(FNCol - 1, FNRow);
}

}  // namespace Qel_dstruct
