// TDataTable: construction, ownership of the matrix, resizing, cells and states, names,
// attributes, scales and nominal identifiers, events.
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_datatable/internal/detail.h"
#include "qelnumerics/Qel_matrix.h"

using namespace plat;
using namespace Qel_datatable::internal;
using Qel_matrix::TMatrix;
using Qel_qelbase::ComponentMessage;

namespace Qel_datatable {

namespace {

// The table's handlers on its matrix, as types of their own, so that the table can tell
// them from handlers someone else has put there.
struct TChangeHook {
  // The table this hook forwards to; RemoveOwnHandlers compares it to recognise the table's own
  // hooks.
  TDataTable* Table;
  // A change in the matrix reaches the table's OnChange through DataHasChanged.
  void operator()(TObject* Sender) const { Table->DataHasChanged(Sender); }
};
struct TSortHook {
  TDataTable* Table;
  void operator()(TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                  int32_t last) const {
    // Forwards each exchange a matrix sort makes, so the table can move its own per-row or
    // per-column data along.
    Table->ExchangeDuringSort(Sender, ExchgWhat, index1, index2, first, last);
  }
};

// Column 3 is named "C-3" and row 3 "R-3".
std::string DefaultColName(int32_t c) { return "C-" + std::to_string(c); }
std::string DefaultRowName(int32_t r) { return "R-" + std::to_string(r); }

void ResetVType(TVTypeSpec& vtype) {
  // A fresh column is interval-scaled, and every identifier slot is emptied.
  vtype.MScaleType = stInterval;
  for (auto& id : vtype.IDs) id.clear();
}

}  // namespace

// ---- Construction, destruction, matrix handlers ----------------------------------------

TDataTable::TDataTable(TComponent* AOwner) : TComponent(AOwner) {
  try {
    auto mat = std::make_unique<TMatrix>(nullptr);
    // A table starts as 1x1 with zero value and state, and never becomes smaller: ResizeTable
    // rejects sizes below 1.
    mat->Resize(1, 1);
    mat->Fill(0);
    FRowAtt.assign(1, 0);
    FColAtt.assign(1, 0);
    FVType.resize(1);
    FCState.assign(1, 0);
    FColName.assign(1, DefaultColName(1));
    FRowName.assign(1, DefaultRowName(1));
    // The matrix is released from the unique_ptr only after every assignment has succeeded, so a
    // throw above frees it.
    NumericData = mat.release();
  } catch (const std::bad_alloc&) {
    throw EQELDataTableError(ComponentMessage(this, "failed to initialize (out of memory)"));
  } catch (const Qel_matrix::EQELMatrixError&) {
    // A matrix error during setup is reported as the same out-of-memory table error.
    throw EQELDataTableError(ComponentMessage(this, "failed to initialize (out of memory)"));
  }
  InstallMatrixHandlers();
}

TDataTable::~TDataTable() {
  if (!NumericData) return;
  // A matrix given by AssignAnotherDataMatrix is not deleted; only this table's hooks are removed,
  // so the application keeps a usable matrix.
  if (FExtMatAssigned)
    RemoveOwnHandlers(NumericData);
  else
    delete NumericData;
  NumericData = nullptr;
}

void TDataTable::InstallMatrixHandlers() {
  // While a pause is in force, the change hook stays off; the sort hook is always installed.
  if (FMatHandlerPauses > 0)
    NumericData->OnChange = nullptr;
  else
    NumericData->OnChange = TChangeHook{this};
  NumericData->OnSortExchange = TSortHook{this};
}

void TDataTable::PauseMatrixHandler() {
  if (FMatHandlerPauses++ == 0) NumericData->OnChange = nullptr;
}

void TDataTable::ResumeMatrixHandler() {
  if (--FMatHandlerPauses == 0) NumericData->OnChange = TChangeHook{this};
}

void TDataTable::RemoveOwnHandlers(TMatrix* Mat) {
  // Handlers the application has put on the matrix since stay where they are.
  if (const auto* h = Mat->OnChange.target<TChangeHook>(); h && h->Table == this) Mat->OnChange = nullptr;
  if (const auto* h = Mat->OnSortExchange.target<TSortHook>(); h && h->Table == this) Mat->OnSortExchange = nullptr;
}

void TDataTable::RaiseOutOfMemory() const {
  throw EQELDataTableError(ComponentMessage(this, "not enough memory on heap"));
}

// ---- Events ----------------------------------------------------------------------------

void TDataTable::ChangedData() {
  if (OnChange) OnChange(this);
}
void TDataTable::ChangedSetup() {
  if (OnChangeSetup) OnChangeSetup(this);
}
void TDataTable::ChangedNames() {
  if (OnChangeNames) OnChangeNames(this);
}
void TDataTable::ChangedAttrib() {
  if (OnChangeAttrib) OnChangeAttrib(this);
}
void TDataTable::ChangedCellStates() {
  if (OnChangeCellState) OnChangeCellState(this);
}
// The table passes itself as sender, not the object that reported progress.
void TDataTable::PercDone(TObject*, int32_t PercentDone) {
  if (OnPercentDone) OnPercentDone(this, PercentDone);
}
// This is the path by which matrix changes raise the table's OnChange.
void TDataTable::DataHasChanged(TObject*) { ChangedData(); }

// ---- Copies ----------------------------------------------------------------------------

void TDataTable::Assign(TPersistent* Source) {
  // A source that is not a table goes to the base class.
  auto* src = dynamic_cast<TDataTable*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  // Self-assignment returns at once; the moves below would otherwise empty this table's arrays.
  if (src == this) return;
  // Copies first, so that a failure leaves this table as it was.
  std::string comment;
  std::vector<int32_t> rowAtt, colAtt;
  std::vector<TVTypeSpec> vType;
  std::vector<uint8_t> states;
  std::vector<TDTNameStr> colName, rowName;
  try {
    comment = src->FComment;
    rowAtt = src->FRowAtt;
    colAtt = src->FColAtt;
    vType = src->FVType;
    states = src->FCState;
    colName = src->FColName;
    rowName = src->FRowName;
  } catch (const std::bad_alloc&) {
    // bad_alloc during the copies becomes the table's error before anything has been changed.
    RaiseOutOfMemory();
  }
  {
    TMatrixHandlerPause pause(*this);
    NumericData->Assign(src->NumericData);
    // Assign brought the source matrix's handlers (the source table's) along.
    InstallMatrixHandlers();
  }
  // Only moves remain from here, so the table is not left half-assigned.
  FComment = std::move(comment);
  FRowAtt = std::move(rowAtt);
  FColAtt = std::move(colAtt);
  FVType = std::move(vType);
  FCState = std::move(states);
  FColName = std::move(colName);
  FRowName = std::move(rowName);
  FNrOfCols = src->FNrOfCols;
  FNrOfRows = src->FNrOfRows;
  FSortIncludeHd = src->FSortIncludeHd;
  // The handlers are shared: afterwards both tables notify the same handlers.
  OnChange = src->OnChange;
  OnChangeSetup = src->OnChangeSetup;
  OnChangeNames = src->OnChangeNames;
  OnChangeCellState = src->OnChangeCellState;
  OnChangeAttrib = src->OnChangeAttrib;
  OnPercentDone = src->OnPercentDone;
  OnResize = src->OnResize;
  OnSortExchange = src->OnSortExchange;
}

void TDataTable::AssignTo(TPersistent* Dest) {
  // Assigning to another table is carried out by that table's Assign.
  if (auto* dst = dynamic_cast<TDataTable*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

void TDataTable::AssignAnotherDataMatrix(TMatrix* NewDMat) {
  // A null matrix or one with no rows or columns is ignored.
  if (!NewDMat || NewDMat->NrOfColumns() < 1 || NewDMat->NrOfRows() < 1) return;
  const int32_t oldCols = FNrOfCols;
  const int32_t oldRows = FNrOfRows;
  {
    TSilencedEvent<TNotifyEvent> quietChange(OnChange);
    TSilencedEvent<TNotifyEvent> quietSetup(OnChangeSetup);
    // The matrix being left is not resized: it is freed, or it is the application's.
    if (NewDMat != NumericData) ResizeTable(NewDMat->NrOfColumns(), NewDMat->NrOfRows(), false);
    // Passing the current matrix again skips the swap, so only the hooks are reinstalled and the
    // scales reset.
    if (NewDMat != NumericData) {
      if (FExtMatAssigned)
        RemoveOwnHandlers(NumericData);
      else
        delete NumericData;
      NumericData = NewDMat;
      // From now on the destructor only detaches hooks; it no longer deletes the matrix.
      FExtMatAssigned = true;
    }
    InstallMatrixHandlers();
    // Every column becomes interval-scaled. Identifier slots stay, hidden until a column is made
    // categorical again.
    for (auto& vtype : FVType) vtype.MScaleType = stInterval;
    // OnResize fires even when the size did not change.
    if (OnResize) OnResize(this, oldCols, oldRows, FNrOfCols, FNrOfRows);
  }
  // These fire after both silencers have restored OnChange and OnChangeSetup.
  ChangedData();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
}

// ---- Size ------------------------------------------------------------------------------

void TDataTable::SetNrCols(int32_t Nc) { ResizeTable(Nc, FNrOfRows, true); }
void TDataTable::SetNrRows(int32_t Nr) { ResizeTable(FNrOfCols, Nr, true); }
void TDataTable::Resize(int32_t NrCols, int32_t NrRows) { ResizeTable(NrCols, NrRows, true); }

void TDataTable::ResizeTable(int32_t NrCols, int32_t NrRows, bool WithMatrix) {
  // Sizes below 1 are ignored. The same size returns at once, without OnResize.
  if (NrCols < 1 || NrRows < 1) return;
  if (NrCols == FNrOfCols && NrRows == FNrOfRows) return;
  const int32_t oldCols = FNrOfCols;
  const int32_t oldRows = FNrOfRows;
  const auto nc = static_cast<size_t>(NrCols);
  const auto nr = static_cast<size_t>(NrRows);
  // Everything that can fail happens before the first change: memory is reserved, the
  // states are rebuilt aside, then the matrix is resized.
  std::vector<uint8_t> states;
  try {
    FRowAtt.reserve(nr);
    FRowName.reserve(nr);
    FColAtt.reserve(nc);
    FColName.reserve(nc);
    FVType.reserve(nc);
    // FCState is stored column by column (c * rows + r). When the row count is unchanged, a plain
    // resize adds or drops whole columns. Otherwise each kept column is copied to its new offset:
    // 2x3 to 2x2 copies two states from offsets 0 and 3 to offsets 0 and 2.
    if (NrRows == oldRows) {
      FCState.reserve(nc * nr);
    } else {
      states.assign(nc * nr, 0);
      const auto keepRows = static_cast<size_t>(std::min(oldRows, NrRows));
      for (size_t c = 0; c < std::min(nc, static_cast<size_t>(oldCols)); ++c)
        std::copy_n(FCState.begin() + static_cast<std::ptrdiff_t>(c * static_cast<size_t>(oldRows)), keepRows,
                    states.begin() + static_cast<std::ptrdiff_t>(c * nr));
    }
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  } catch (const std::length_error&) {
    // An nc * nr too large for a vector surfaces as length_error and is reported as out of memory.
    RaiseOutOfMemory();
  }
  // AssignAnotherDataMatrix passes false, because there the matrix already has the new shape.
  if (WithMatrix) {
    TMatrixHandlerPause pause(*this);
    NumericData->Resize(NrCols, NrRows);
  }
  if (NrRows == oldRows)
    FCState.resize(nc * nr, 0);
  else
    FCState.swap(states);
  FRowAtt.resize(nr, 0);
  FColAtt.resize(nc, 0);
  FRowName.resize(nr);
  FColName.resize(nc);
  FVType.resize(nc);
  // Only new rows and columns get default names; new columns are also reset to interval scale
  // without identifiers. Existing ones keep theirs.
  for (int32_t r = oldRows + 1; r <= NrRows; ++r) FRowName[static_cast<size_t>(r - 1)] = DefaultRowName(r);
  for (int32_t c = oldCols + 1; c <= NrCols; ++c) {
    FColName[static_cast<size_t>(c - 1)] = DefaultColName(c);
    ResetVType(FVType[static_cast<size_t>(c - 1)]);
  }
  // The counts change last, so OnResize sees the table at its new size.
  FNrOfCols = NrCols;
  FNrOfRows = NrRows;
  if (OnResize) OnResize(this, oldCols, oldRows, NrCols, NrRows);
}

void TDataTable::Clear() {
  // The size is kept; names, scales, attributes, states, comment and values return to their
  // defaults.
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    FColName[static_cast<size_t>(c - 1)] = DefaultColName(c);
    ResetVType(FVType[static_cast<size_t>(c - 1)]);
  }
  for (int32_t r = 1; r <= FNrOfRows; ++r) FRowName[static_cast<size_t>(r - 1)] = DefaultRowName(r);
  std::fill(FColAtt.begin(), FColAtt.end(), 0);
  std::fill(FRowAtt.begin(), FRowAtt.end(), 0);
  std::fill(FCState.begin(), FCState.end(), uint8_t{0});
  FComment.clear();
  NumericData->Fill(0);
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  ChangedSetup();
}

void TDataTable::MakeValidColRange(int32_t& Low, int32_t& High) const {
  // 0, 0 means the whole range. Otherwise both ends are clamped and ordered: (7, 0) in 5 columns
  // becomes 5 and 1, then 1..5.
  if (Low == 0 && High == 0) {
    Low = 1;
    High = FNrOfCols;
    return;
  }
  Low = std::clamp(Low, 1, FNrOfCols);
  High = std::clamp(High, 1, FNrOfCols);
  if (High < Low) std::swap(Low, High);
}

void TDataTable::MakeValidRowRange(int32_t& Low, int32_t& High) const {
  if (Low == 0 && High == 0) {
    Low = 1;
    High = FNrOfRows;
    return;
  }
  Low = std::clamp(Low, 1, FNrOfRows);
  High = std::clamp(High, 1, FNrOfRows);
  if (High < Low) std::swap(Low, High);
}

// ---- Cells and states ------------------------------------------------------------------

bool TDataTable::IsCategorical(int32_t ACol) const {
  // Nominal or ordinal scale; a column outside the table is not categorical.
  return ColInTable(ACol) && IsCategoricalScale(FVType[static_cast<size_t>(ACol - 1)].MScaleType);
}

bool TDataTable::IsNumericColumn(int32_t ACol) const {
  return ColInTable(ACol) && IsNumericScale(FVType[static_cast<size_t>(ACol - 1)].MScaleType);
}

double TDataTable::GetElem(int32_t ACol, int32_t ARow) const {
  // Outside the table, 0. Categorical values are rounded by nearbyint, which under the default
  // rounding mode sends halves to even: 2.5 gives 2 and 3.5 gives 4.
  if (!InTable(ACol, ARow)) return 0;
  const double v = StoredValue(ACol, ARow);
  return IsCategorical(ACol) ? RoundHalfEven(v) : v;
}

void TDataTable::SetElem(int32_t ACol, int32_t ARow, double Value) {
  if (!InTable(ACol, ARow)) return;
  // The value is stored as given, and every call fires ChangedData.
  NumericData->SetVal(ACol, ARow, Value);
  ChangedData();
}

TNominalIDStr TDataTable::GetElemNominal(int32_t ACol, int32_t ARow) const {
  if (!InTable(ACol, ARow) || !IsCategorical(ACol)) return {};
  const double v = RoundHalfEven(StoredValue(ACol, ARow));
  // Ordinals 1..MaxNominalIDs return their slot, which may be empty. Any other rounded value, such
  // as 0 or -3, comes back as its text from strff, cut to MaxNominalIDLength.
  if (v >= 1 && v <= MaxNominalIDs) return FVType[static_cast<size_t>(ACol - 1)].IDs[static_cast<size_t>(v) - 1];
  return CutText(Qel_stringl::strff(v, 1, 0), MaxNominalIDLength);
}

void TDataTable::SetElemNominal(int32_t ACol, int32_t ARow, const TNominalIDStr& Value) {
  if (!InTable(ACol, ARow)) return;
  const TNominalIDStr id = CutText(Value, MaxNominalIDLength);
  // The lookup ignores case. An unknown identifier takes the first empty slot, and a full set of
  // slots throws. The cell stores the 1-based ordinal.
  int32_t ord = OrdinalOfNominalID(ACol, id, true);
  if (ord == 0) {
    auto& ids = FVType[static_cast<size_t>(ACol - 1)].IDs;
    const auto freeSlot = std::find_if(ids.begin(), ids.end(), [](const TNominalIDStr& s) { return s.empty(); });
    if (freeSlot == ids.end())
      throw EQELDataTableError(ComponentMessage(this, "number of available nominal values exceeded"));
    *freeSlot = id;
    ord = static_cast<int32_t>(freeSlot - ids.begin()) + 1;
  }
  SetElem(ACol, ARow, ord);
}

uint8_t TDataTable::GetCellState(int32_t ACol, int32_t ARow) const {
  return InTable(ACol, ARow) ? FCState[CellIndex(ACol, ARow)] : uint8_t{0};
}

void TDataTable::SetCellState(int32_t ACol, int32_t ARow, uint8_t Value) {
  if (!InTable(ACol, ARow)) return;
  uint8_t& state = FCState[CellIndex(ACol, ARow)];
  // An unchanged state fires no event.
  if (state == Value) return;
  state = Value;
  ChangedCellStates();
}

bool TDataTable::GetIsNumber(int32_t ACol, int32_t ARow) const {
  // A number cell has both low bits, 0 and 1, clear.
  return InTable(ACol, ARow) && IsNumberState(FCState[CellIndex(ACol, ARow)]);
}

bool TDataTable::GetIsEmpty(int32_t ACol, int32_t ARow) const { return (GetCellState(ACol, ARow) & csEmpty) != 0; }

void TDataTable::SetIsEmpty(int32_t ACol, int32_t ARow, bool Value) {
  const uint8_t state = GetCellState(ACol, ARow);
  // ChangedData fires on every call, and ChangedCellStates only when the state actually changed.
  SetCellState(ACol, ARow, Value ? uint8_t(state | csEmpty) : uint8_t(state & ~csEmpty));
  ChangedData();
}

bool TDataTable::GetIsImputed(int32_t ACol, int32_t ARow) const { return (GetCellState(ACol, ARow) & csImputed) != 0; }

void TDataTable::SetIsImputed(int32_t ACol, int32_t ARow, bool Value) {
  const uint8_t state = GetCellState(ACol, ARow);
  SetCellState(ACol, ARow, Value ? uint8_t(state | csImputed) : uint8_t(state & ~csImputed));
  ChangedData();
}

bool TDataTable::IsConstantColumn(int32_t ColIx) const {
  if (!ColInTable(ColIx)) return false;
  // Raw values are compared exactly, so a one-row column is constant. A NaN in a column of more
  // than one row makes it non-constant, because NaN != NaN.
  const double first = StoredValue(ColIx, 1);
  for (int32_t r = 2; r <= FNrOfRows; ++r)
    if (StoredValue(ColIx, r) != first) return false;
  return true;
}

bool TDataTable::IfRowHasCellState(int32_t Row, uint8_t CellState) const {
  if (!RowInTable(Row)) return false;
  uint8_t acc = 0;
  // The states are ORed first, so the result is true when any cell has any bit of CellState.
  for (int32_t c = 1; c <= FNrOfCols; ++c) acc |= FCState[CellIndex(c, Row)];
  return (acc & CellState) != 0;
}

bool TDataTable::IfColHasCellState(int32_t Col, uint8_t CellState) const {
  if (!ColInTable(Col)) return false;
  // A column's states lie contiguously from CellIndex(Col, 1), in the layout ResizeTable builds.
  const auto begin = FCState.begin() + static_cast<std::ptrdiff_t>(CellIndex(Col, 1));
  uint8_t acc = 0;
  for (auto it = begin; it != begin + FNrOfRows; ++it) acc |= *it;
  return (acc & CellState) != 0;
}

bool TDataTable::IfAnyCellHasCellState(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                       uint8_t CellState) const {
  // Through MakeValid*Range, 0, 0 pairs cover the whole table and out-of-range bounds are clamped.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  uint8_t acc = 0;
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) acc |= FCState[CellIndex(c, r)];
  return (acc & CellState) != 0;
}

int32_t TDataTable::CountMarkedCellsInRow(int32_t Row, uint8_t StateMask) const {
  if (!RowInTable(Row)) return 0;
  int32_t n = 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    if (FCState[CellIndex(c, Row)] & StateMask) ++n;
  return n;
}

int32_t TDataTable::CountMarkedCellsInColumn(int32_t Col, uint8_t StateMask) const {
  if (!ColInTable(Col)) return 0;
  int32_t n = 0;
  for (int32_t r = 1; r <= FNrOfRows; ++r)
    if (FCState[CellIndex(Col, r)] & StateMask) ++n;
  return n;
}

void TDataTable::SetAllCellStates(uint8_t CellState) {
  std::fill(FCState.begin(), FCState.end(), CellState);
  ChangedCellStates();
}

void TDataTable::UnmarkAllCells() {
  // Both marks are cleared; the other state bits are kept.
  for (auto& s : FCState) s = static_cast<uint8_t>(s & ~(csMarkA | csMarkB));
  ChangedCellStates();
}

void TDataTable::InvertCellStates(uint8_t StateMask) {
  // XOR toggles exactly the StateMask bits of every cell.
  for (auto& s : FCState) s = static_cast<uint8_t>(s ^ StateMask);
  ChangedCellStates();
}

void TDataTable::ExchangeMarkings() {
  // Keeps the six low bits and shifts csMarkA's bit up one place and csMarkB's bit down one.
  for (auto& s : FCState) s = static_cast<uint8_t>((s & 0x3F) | ((s & csMarkA) << 1) | ((s & csMarkB) >> 1));
  ChangedCellStates();
}

// ---- Names, attributes, comment --------------------------------------------------------

TDTNameStr TDataTable::GetColName(int32_t ColNr) const {
  // Outside the table, an empty name.
  return ColInTable(ColNr) ? FColName[static_cast<size_t>(ColNr - 1)] : TDTNameStr{};
}

TDTNameStr TDataTable::GetRowName(int32_t RowNr) const {
  return RowInTable(RowNr) ? FRowName[static_cast<size_t>(RowNr - 1)] : TDTNameStr{};
}

void TDataTable::SetColName(int32_t ColNr, const TDTNameStr& HLine) {
  if (!ColInTable(ColNr)) return;
  // Longer names are cut to MaxDTNameLength.
  FColName[static_cast<size_t>(ColNr - 1)] = CutText(HLine, MaxDTNameLength);
  ChangedNames();
}

void TDataTable::SetRowName(int32_t RowNr, const TDTNameStr& HLine) {
  if (!RowInTable(RowNr)) return;
  FRowName[static_cast<size_t>(RowNr - 1)] = CutText(HLine, MaxDTNameLength);
  ChangedNames();
}

namespace {
int32_t LongestName(const std::vector<TDTNameStr>& names) {
  size_t n = 0;
  // The longest size() among the names, or 0 for an empty list.
  for (const auto& s : names) n = std::max(n, s.size());
  return static_cast<int32_t>(n);
}

// Position (1-based) of the first name equal to ID once both are trimmed of blanks and
// upper-cased; 0 when none.
int32_t FindName(const std::vector<TDTNameStr>& names, const std::string& ID) {
  const std::string key = UpperCase(Qel_stringl::StripLTBlanks(ID));
  for (size_t i = 0; i < names.size(); ++i)
    if (UpperCase(Qel_stringl::StripLTBlanks(names[i])) == key) return static_cast<int32_t>(i) + 1;
  return 0;
}
}  // namespace

int32_t TDataTable::MaxColNameLength() const { return LongestName(FColName); }
int32_t TDataTable::MaxRowNameLength() const { return LongestName(FRowName); }
int32_t TDataTable::FindColIndex(const std::string& ColID) const { return FindName(FColName, ColID); }
int32_t TDataTable::FindRowIndex(const std::string& RowID) const { return FindName(FRowName, RowID); }

int32_t TDataTable::GetColAttrib(int32_t ColNr) const {
  // Outside the table, attribute 0.
  return ColInTable(ColNr) ? FColAtt[static_cast<size_t>(ColNr - 1)] : 0;
}

int32_t TDataTable::GetRowAttrib(int32_t RowNr) const {
  return RowInTable(RowNr) ? FRowAtt[static_cast<size_t>(RowNr - 1)] : 0;
}

void TDataTable::SetColAttrib(int32_t ColNr, int32_t Attrib) {
  if (!ColInTable(ColNr)) return;
  FColAtt[static_cast<size_t>(ColNr - 1)] = Attrib;
  ChangedAttrib();
}

void TDataTable::SetRowAttrib(int32_t RowNr, int32_t Attrib) {
  if (!RowInTable(RowNr)) return;
  FRowAtt[static_cast<size_t>(RowNr - 1)] = Attrib;
  ChangedAttrib();
}

namespace {
void MaskAttributes(std::vector<int32_t>& atts, int32_t Attrib, uint32_t Mask) {
  for (auto& a : atts)
    a = static_cast<int32_t>((static_cast<uint32_t>(a) & ~Mask) | (static_cast<uint32_t>(Attrib) & Mask));
}
}  // namespace

void TDataTable::SetColAttributes(int32_t Attrib) {
  // Every column gets Attrib whole, unlike the masked overload.
  std::fill(FColAtt.begin(), FColAtt.end(), Attrib);
  ChangedAttrib();
}

void TDataTable::SetColAttributes(int32_t Attrib, uint32_t Mask) {
  MaskAttributes(FColAtt, Attrib, Mask);
  ChangedAttrib();
}

void TDataTable::SetRowAttributes(int32_t Attrib) {
  std::fill(FRowAtt.begin(), FRowAtt.end(), Attrib);
  ChangedAttrib();
}

void TDataTable::SetRowAttributes(int32_t Attrib, uint32_t Mask) {
  MaskAttributes(FRowAtt, Attrib, Mask);
  ChangedAttrib();
}

void TDataTable::SetFComment(const std::string& Value) {
  // Control characters are stripped before storing.
  FComment = Qel_stringl::RemoveControlChars(Value);
  ChangedSetup();
}

// ---- Scales and nominal identifiers ----------------------------------------------------

TMScaleType TDataTable::GetMScaleType(int32_t ColNr) const {
  // Outside the table, stUnknown.
  return ColInTable(ColNr) ? FVType[static_cast<size_t>(ColNr - 1)].MScaleType : stUnknown;
}

void TDataTable::SetMScaleType(int32_t ColNr, TMScaleType AMScaleType) {
  if (!ColInTable(ColNr)) return;
  // Identifier slots are untouched, so they return when the column is made categorical again.
  FVType[static_cast<size_t>(ColNr - 1)].MScaleType = AMScaleType;
  ChangedSetup();
}

int32_t TDataTable::OrdinalOfNominalID(int32_t Col, const TNominalIDStr& ID, bool IgnoreCase) const {
  // A non-categorical column or an empty ID gives 0.
  if (!IsCategorical(Col) || ID.empty()) return 0;
  // The key is cut like stored identifiers, so an over-long ID matches its truncated stored form.
  const TNominalIDStr key = IgnoreCase ? LowerCase(CutText(ID, MaxNominalIDLength)) : CutText(ID, MaxNominalIDLength);
  const auto& ids = FVType[static_cast<size_t>(Col - 1)].IDs;
  for (size_t k = 0; k < ids.size(); ++k) {
    // The length test skips mismatches cheaply, and empty slots never match.
    if (ids[k].size() != key.size() || ids[k].empty()) continue;
    if ((IgnoreCase ? LowerCase(ids[k]) : ids[k]) == key) return static_cast<int32_t>(k) + 1;
  }
  return 0;
}

int32_t TDataTable::AddNominalID(int32_t Col, const TNominalIDStr& MScaleID) {
  if (!ColInTable(Col)) return 0;
  const TNominalIDStr id = CutText(MScaleID, MaxNominalIDLength);
  // A known identifier returns its existing ordinal.
  if (const int32_t ord = OrdinalOfNominalID(Col, id, true); ord > 0) return ord;
  auto& vtype = FVType[static_cast<size_t>(Col - 1)];
  const auto freeSlot =
      std::find_if(vtype.IDs.begin(), vtype.IDs.end(), [](const TNominalIDStr& s) { return s.empty(); });
  // 0 when every slot is taken.
  if (freeSlot == vtype.IDs.end()) return 0;
  *freeSlot = id;
  // Adding an identifier makes the column nominal, also when it was ordinal.
  vtype.MScaleType = stNominal;
  ChangedSetup();
  return static_cast<int32_t>(freeSlot - vtype.IDs.begin()) + 1;
}

TNominalIDStr TDataTable::GetNominalID(int32_t ColIx, int32_t OrdVal) const {
  // A non-categorical column or an ordinal outside 1..MaxNominalIDs gives an empty string, even
  // when a hidden slot has text.
  if (!IsCategorical(ColIx) || OrdVal < 1 || OrdVal > MaxNominalIDs) return {};
  return FVType[static_cast<size_t>(ColIx - 1)].IDs[static_cast<size_t>(OrdVal - 1)];
}

void TDataTable::SetNominalID(int32_t ColIx, int32_t OrdVal, const TNominalIDStr& MScaleID) {
  if (!ColInTable(ColIx) || OrdVal < 1 || OrdVal > MaxNominalIDs) return;
  auto& vtype = FVType[static_cast<size_t>(ColIx - 1)];
  auto& slot = vtype.IDs[static_cast<size_t>(OrdVal - 1)];
  // An empty string always clears the slot. A non-empty one is stored only in a categorical
  // column, yet the setup event fires either way.
  if (MScaleID.empty())
    slot.clear();
  else if (IsCategoricalScale(vtype.MScaleType))
    slot = CutText(MScaleID, MaxNominalIDLength);
  ChangedSetup();
}

void TDataTable::ClearNominalIDs(int32_t Col) {
  if (!ColInTable(Col)) return;
  // The scale is left as it is.
  for (auto& id : FVType[static_cast<size_t>(Col - 1)].IDs) id.clear();
  ChangedSetup();
}

int32_t TDataTable::CountNominalIDs(int32_t Col) const {
  if (!ColInTable(Col)) return 0;
  const auto& ids = FVType[static_cast<size_t>(Col - 1)].IDs;
  // Counts filled slots whatever the scale, hidden ones included.
  return static_cast<int32_t>(std::count_if(ids.begin(), ids.end(), [](const auto& s) { return !s.empty(); }));
}

Qel_qelbase::TIntArray TDataTable::ListOfCategorialVars() const {
  Qel_qelbase::TIntArray list;
  // Collects the 1-based indices of nominal and ordinal columns, in ascending order.
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    if (IsCategorical(c)) list.push_back(c);
  return list;
}

}  // namespace Qel_datatable
