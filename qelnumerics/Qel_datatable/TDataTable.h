// TDataTable: a rectangular table of Double cells for statistical data. Per cell a state
// byte, per column a scale of measurement with up to 150 nominal identifiers, names and
// Integer attributes for every row and column, a free comment and eight change events.
// Included by qelnumerics/Qel_datatable.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_datatable/types.h"
#include "qelnumerics/Qel_matrix.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {
class TVector;
}

namespace Qel_datatable {

namespace internal {
struct TCellSelection;
}

// Indexes are 1-based, column before row. Reads outside the table give 0, an empty text
// or stUnknown; writes outside are ignored and fire nothing (unless said otherwise). A
// table always has at least one column and one row.
//
// The values live in NumericData, a TMatrix that the table creates and owns, or one the
// application lends it (AssignAnotherDataMatrix). Either way the table hangs its own
// handlers on the matrix's OnChange (forwarded to the table's OnChange) and
// OnSortExchange (which keeps states and headers in step with a sorting matrix).
//
// Range arguments of the statistics come as (LowCol, LowRow, HighCol, HighRow) and pass
// the range rule (MakeValidColRange, MakeValidRowRange). The statistics select cells by
// three filters: a numeric column has scale stInterval or stRatio; a number cell has
// neither bit 0 nor bit 1 in its state; a cell is marked by a mask when it is a number
// cell whose state shares one of bits 2 to 7 with the mask.
class TDataTable : public plat::TComponent {
 public:
  // 1 x 1 holding 0, state 0, names C-1 and R-1, attributes 0, scale stInterval, every
  // identifier slot free, own matrix. Raises EQELDataTableError with the component
  // message "failed to initialize (out of memory)" when storage cannot be had.
  explicit TDataTable(plat::TComponent* AOwner = nullptr);
  // Frees the table's own matrix, or takes the table's handlers off a lent one.
  ~TDataTable() override;

  plat::String ClassName() const override { return "TDataTable"; }

  // From another TDataTable: comment, size, values (into this table's matrix), names,
  // attributes, scales with their identifiers, states, the header flag of sorting and
  // the eight handlers. The table keeps its matrix and its handlers on it; no event
  // fires. Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  // The cell values, NrOfColumns x NrOfRows. Writes the application makes through it
  // reach OnChange while the table's handler is attached.
  Qel_matrix::TMatrix* NumericData = nullptr;

  // ---- Events (each fires only when assigned; Sender is the table) ----

  plat::TNotifyEvent OnChange;           // cell values
  plat::TNotifyEvent OnChangeSetup;      // scales, identifiers, comment, structure
  plat::TNotifyEvent OnChangeNames;      // row or column names
  plat::TNotifyEvent OnChangeCellState;  // state bytes
  plat::TNotifyEvent OnChangeAttrib;     // row or column attributes
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;
  TDataTableResizeEvent OnResize;
  Qel_qelbase::TSortExchgEvent OnSortExchange;

  // Fire OnChange, OnChangeSetup, OnChangeNames, OnChangeAttrib, OnChangeCellState.
  void ChangedData();
  void ChangedSetup();
  void ChangedNames();
  void ChangedAttrib();
  void ChangedCellStates();
  // Fires OnPercentDone with the table as Sender; meant to be hung on another
  // component's progress event.
  void PercDone(plat::TObject* Sender, int32_t PercentDone);
  // The table's handler on its matrix's OnChange: ChangedData.
  void DataHasChanged(plat::TObject* Sender);
  // The table's handler on its matrix's OnSortExchange. ExchgWhat 1: columns index1 and
  // index2 were exchanged over rows first..last; otherwise rows over columns first..last.
  // Swaps the state bytes along and, when the last value sort asked for it, the headers
  // (names, attributes and, for columns, scales with identifiers); then fires the
  // table's OnSortExchange with the same values. Indexes outside the table are skipped.
  void ExchangeDuringSort(plat::TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first,
                          int32_t last);

  // ---- Size ----

  int32_t NrOfColumns() const { return FNrOfCols; }
  int32_t NrOfRows() const { return FNrOfRows; }
  void SetNrOfColumns(int32_t Nc) { SetNrCols(Nc); }
  void SetNrOfRows(int32_t Nr) { SetNrRows(Nr); }
  // Resize one or both dimensions. Cells, states, names, attributes and scales that stay
  // keep their contents; new ones get the defaults (names C-n and R-n). A count below 1
  // or the current size changes nothing. Fires OnResize, never OnChange. Raises
  // EQELDataTableError "not enough memory on heap" (component message) when the arrays
  // cannot grow; an error of the matrix passes through. On failure nothing changes.
  void SetNrCols(int32_t Nc);
  void SetNrRows(int32_t Nr);
  void Resize(int32_t NrCols, int32_t NrRows);

  // Keeps the size: default names, states 0, attributes 0, every column stInterval with
  // free slots, empty comment, values 0 (OnChange through the matrix); then
  // OnChangeNames, OnChangeAttrib, OnChangeCellState, OnChangeSetup.
  void Clear();

  // Makes NewDMat, owned by the application, the table's NumericData: the table takes
  // its size (OnResize when it changes), frees its own matrix or takes its handlers off
  // the previous lent one, hangs its handlers on NewDMat and sets every column to
  // stInterval. Fires OnResize (always), then OnChange, OnChangeSetup, OnChangeNames,
  // OnChangeAttrib, OnChangeCellState. A null matrix, or one without a column or a row,
  // is refused: nothing changes.
  void AssignAnotherDataMatrix(Qel_matrix::TMatrix* NewDMat);

  // The range rule: Low = High = 0 is the whole dimension; otherwise each bound is
  // clamped into 1..count and the two are exchanged when High < Low.
  void MakeValidColRange(int32_t& Low, int32_t& High) const;
  void MakeValidRowRange(int32_t& Low, int32_t& High) const;

  // ---- Cells and states ----

  // The stored value; in nominal and ordinal columns rounded to the nearest integer
  // (halves to even). 0 outside.
  double GetElem(int32_t ACol, int32_t ARow) const;
  double Elem(int32_t ACol, int32_t ARow) const { return GetElem(ACol, ARow); }
  // Writes through NumericData (whose handler fires OnChange while attached), then fires
  // OnChange itself. The state is not touched.
  void SetElem(int32_t ACol, int32_t ARow, double Value);

  // In a nominal or ordinal column: the identifier of the slot the rounded value names
  // (empty for a free slot), or the rounded value in decimal (cut to 10 characters) when
  // it lies outside 1..150. Empty for other scales and outside.
  TNominalIDStr GetElemNominal(int32_t ACol, int32_t ARow) const;
  TNominalIDStr ElemNominal(int32_t ACol, int32_t ARow) const { return GetElemNominal(ACol, ARow); }
  // Stores the ordinal of Value (looked up case-blind); an identifier not yet in the
  // column goes into its first free slot (no OnChangeSetup, scale unchanged). Then as
  // SetElem. Raises EQELDataTableError "number of available nominal values exceeded"
  // (component message) when no slot is free; the cell is not changed.
  void SetElemNominal(int32_t ACol, int32_t ARow, const TNominalIDStr& Value);

  uint8_t GetCellState(int32_t ACol, int32_t ARow) const;
  uint8_t CellState(int32_t ACol, int32_t ARow) const { return GetCellState(ACol, ARow); }
  // Fires OnChangeCellState only when the byte changes.
  void SetCellState(int32_t ACol, int32_t ARow, uint8_t Value);

  // Neither bit 0 nor bit 1 set; false outside.
  bool GetIsNumber(int32_t ACol, int32_t ARow) const;
  bool IsNumber(int32_t ACol, int32_t ARow) const { return GetIsNumber(ACol, ARow); }
  // Bit 1. The writer sets or clears it through SetCellState, then fires OnChange in
  // every case (also outside the table).
  bool GetIsEmpty(int32_t ACol, int32_t ARow) const;
  bool IsEmpty(int32_t ACol, int32_t ARow) const { return GetIsEmpty(ACol, ARow); }
  void SetIsEmpty(int32_t ACol, int32_t ARow, bool Value);
  // Bit 5, as IsEmpty.
  bool GetIsImputed(int32_t ACol, int32_t ARow) const;
  bool IsImputed(int32_t ACol, int32_t ARow) const { return GetIsImputed(ACol, ARow); }
  void SetIsImputed(int32_t ACol, int32_t ARow, bool Value);

  // True when every stored value of the column equals the one in row 1 (states are not
  // looked at); false outside.
  bool IsConstantColumn(int32_t ColIx) const;
  // True when the OR of the state bytes of the row (column, range) shares a bit with
  // CellState; false outside. The range passes the range rule.
  bool IfRowHasCellState(int32_t Row, uint8_t CellState) const;
  bool IfColHasCellState(int32_t Col, uint8_t CellState) const;
  bool IfAnyCellHasCellState(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState) const;
  // Number of cells of the row (column) whose state shares a bit with StateMask; 0
  // outside.
  int32_t CountMarkedCellsInRow(int32_t Row, uint8_t StateMask) const;
  int32_t CountMarkedCellsInColumn(int32_t Col, uint8_t StateMask) const;
  // Bulk changes of every state byte, each firing OnChangeCellState once: set to
  // CellState; clear the marks (bits 6 and 7); xor with StateMask; exchange bits 6 and 7.
  void SetAllCellStates(uint8_t CellState);
  void UnmarkAllCells();
  void InvertCellStates(uint8_t StateMask);
  void ExchangeMarkings();

  // ---- Names, attributes, comment ----

  TDTNameStr GetColName(int32_t ColNr) const;
  TDTNameStr ColName(int32_t ColNr) const { return GetColName(ColNr); }
  TDTNameStr GetRowName(int32_t RowNr) const;
  TDTNameStr RowName(int32_t RowNr) const { return GetRowName(RowNr); }
  // Store the name cut to 50 characters; OnChangeNames.
  void SetColName(int32_t ColNr, const TDTNameStr& HLine);
  void SetRowName(int32_t RowNr, const TDTNameStr& HLine);
  // Length of the longest column (row) name.
  int32_t MaxColNameLength() const;
  int32_t MaxRowNameLength() const;
  // The first column (row) whose name equals the given one when both are stripped of
  // leading and trailing blanks and upper-cased; 0 when none.
  int32_t FindColIndex(const std::string& ColID) const;
  int32_t FindRowIndex(const std::string& RowID) const;

  int32_t GetColAttrib(int32_t ColNr) const;
  int32_t ColAttrib(int32_t ColNr) const { return GetColAttrib(ColNr); }
  int32_t GetRowAttrib(int32_t RowNr) const;
  int32_t RowAttrib(int32_t RowNr) const { return GetRowAttrib(RowNr); }
  // Store the attribute; OnChangeAttrib.
  void SetColAttrib(int32_t ColNr, int32_t Attrib);
  void SetRowAttrib(int32_t RowNr, int32_t Attrib);
  // Every column (row) attribute := Attrib, or with a Mask := (attribute and not Mask)
  // or (Attrib and Mask); OnChangeAttrib.
  void SetColAttributes(int32_t Attrib);
  void SetColAttributes(int32_t Attrib, uint32_t Mask);
  void SetRowAttributes(int32_t Attrib);
  void SetRowAttributes(int32_t Attrib, uint32_t Mask);

  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& Value) { SetFComment(Value); }
  // Stores the text without its characters below code 32; OnChangeSetup.
  void SetFComment(const std::string& Value);

  // ---- Scales and nominal identifiers ----

  // stUnknown outside.
  TMScaleType GetMScaleType(int32_t ColNr) const;
  TMScaleType MScaleType(int32_t ColNr) const { return GetMScaleType(ColNr); }
  // Identifiers untouched; OnChangeSetup.
  void SetMScaleType(int32_t ColNr, TMScaleType AMScaleType);
  // The slot (1..150) holding ID in a nominal or ordinal column, compared exactly or,
  // with IgnoreCase, without regard to the case of A-Z; 0 when none, for an empty ID, a
  // column outside or one of another scale. ID is cut to 10 characters first.
  int32_t OrdinalOfNominalID(int32_t Col, const TNominalIDStr& ID, bool IgnoreCase) const;
  // The slot of MScaleID (found case-blind) or, for a new identifier, the first free
  // slot, which receives it; the column then becomes stNominal and OnChangeSetup fires.
  // 0 for a column outside or when every slot is taken (nothing changes).
  int32_t AddNominalID(int32_t Col, const TNominalIDStr& MScaleID);
  // The identifier of slot OrdVal of a nominal or ordinal column; empty otherwise.
  TNominalIDStr GetNominalID(int32_t ColIx, int32_t OrdVal) const;
  TNominalIDStr NominalID(int32_t ColIx, int32_t OrdVal) const { return GetNominalID(ColIx, OrdVal); }
  // With valid indexes: an empty MScaleID frees the slot whatever the scale; another
  // one is stored only in a nominal or ordinal column. OnChangeSetup in both cases.
  void SetNominalID(int32_t ColIx, int32_t OrdVal, const TNominalIDStr& MScaleID);
  // Frees every slot of the column; OnChangeSetup.
  void ClearNominalIDs(int32_t Col);
  // Number of non-empty slots; 0 outside.
  int32_t CountNominalIDs(int32_t Col) const;
  // The numbers of the nominal and ordinal columns, ascending.
  Qel_qelbase::TIntArray ListOfCategorialVars() const;

  // ---- Statistics of a range (LowCol, LowRow, HighCol, HighRow) ----
  // The count results give the number of cells used. Minimum and Maximum are 1.7e38 and
  // -1.7e38 when no cell is used.

  // Number cells of numeric columns; number cells of every column; cells with bit 1;
  // cells with bit 5.
  int32_t CountNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  int32_t CountValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  int32_t CountEmptyCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  int32_t CountImputedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow) const;
  // Sums (of squares) of the number cells of numeric columns, or of the cells marked by
  // CellState in numeric columns; NumData counts them.
  double SumOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& NumData) const;
  double SumOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                          int32_t& NumData) const;
  double SumOfSquaredNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, int32_t& NumData) const;
  double SumOfSquaredMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                                 int32_t& NumData) const;
  // Extremes of the number cells of numeric columns; of the cells marked by CellState in
  // every column; of the number cells of every column (nominal and ordinal values
  // rounded).
  int32_t MinMaxOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                           double& Maximum) const;
  int32_t MinMaxOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                              double& Minimum, double& Maximum) const;
  int32_t MinMaxOfValidCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Minimum,
                             double& Maximum) const;
  // Mean (0 without cells) and variance (q - s*s/n) / (n - 1), which is 1 for fewer than
  // three cells and never negative.
  int32_t MeanVarOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Mean,
                            double& Variance) const;
  int32_t MeanVarOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                               double& Mean, double& Variance) const;
  // exp(mean of ln x) over the positive number cells of numeric columns (NumData counts
  // them); 0 when a cell holds 0 or none is positive. A negative value raises
  // Qel_matrix::EQELMatrixError "negative argument passed to GeometricMean".
  double GeometricMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                 int32_t& NumData) const;
  // NumData / sum of 1/x; 0 without cells. A value <= 0 raises
  // Qel_matrix::EQELMatrixError "negative or zero argument passed to HarmonicMean".
  double HarmonicMeanOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                int32_t& NumData) const;
  // Quartiles at positions (n + 1) * p of the sorted values, linearly interpolated; a
  // position below 1 gives the smallest and one at n or beyond the largest value. All 0
  // without cells. Always true. The sort reports one progress step per pass.
  bool QuartilesOfNumCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                           double& Q3, int32_t& NumData) const;
  bool QuartilesOfMarkedCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, double& Q1, double& Q2,
                              double& Q3, uint8_t CellState, int32_t& NumData) const;
  // The prob-th percentile (prob in percent, clamped into 0..100), interpolated between
  // the sorted values at 0-based rank prob * (n - 1) / 100; 0 without cells, NaN for a
  // NaN prob.
  double PercentileOfNumCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                              int32_t& NumData) const;
  double PercentileOfMarkedCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                 uint8_t CellState, int32_t& NumData) const;
  // Copies the stored values of the number cells of every column whose state shares a
  // bit with CellState (every number cell when CellState is 255) into DestVect, column
  // by column; DestVect is resized to their count (to the size of the range when there
  // are none). Returns the count; 0 for a null vector.
  int32_t CopyCellsToVector(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, uint8_t CellState,
                            Qel_vector::TVector* DestVect) const;
  // Every cell of the table whose state shares a bit with StateMask := Value, through
  // NumericData; then OnChange once more when a cell was written. Returns the count.
  int32_t FillMarkedCells(double Value, uint8_t StateMask);

  // ---- Transformations (values written through NumericData; states kept; element i of
  // a given vector receives the figure of column or row i when the vector has it) ----

  // Every numeric column: number cells to (x - mean) / sd when the variance is positive;
  // OnChange at the end when a column changed.
  void StandardizeNumCellColumns(Qel_vector::TVector* Means, Qel_vector::TVector* StdDevs);
  // Every row: mean and variance over its number cells in numeric columns; every number
  // cell of the row to (x - mean) / sd when the variance is positive; OnChange at the
  // end. Raises EQELDataTableError "standardization of rows is not possible with nominal
  // or ordinal variables" when such a column exists (nothing changes).
  void StandardizeNumCellRows(Qel_vector::TVector* Means, Qel_vector::TVector* StdDevs);
  // Every numeric column: number cells to x - mean; OnChange at the end.
  void MeanCenterNumCellColumns(Qel_vector::TVector* Means);
  // Every row: number cells to x - mean of the row; OnChange at the end. Raises
  // EQELDataTableError "mean centering of rows is not possible with nominal or ordinal
  // variables" when such a column exists (nothing changes).
  void MeanCenterNumCellRows(Qel_vector::TVector* Means);

  // ---- Covariance, contingency and summaries ----

  // CovarMat (at least m x m for m = HiC - LoC + 1; it is not resized) receives, for
  // every pair of columns LoC..HiC, over the rows LoR..HiR where both cells are number
  // cells: Mode 0 the sum of x*y / (n - 1); 1 the covariance; 2 the correlation
  // coefficient (1 on the diagonal), within [-1, 1]; 3 its square; 4 the sum of
  // (x - y)^2 / (n - 1); other modes 0. Divisions by n - 1 give 0 when fewer than two
  // rows are usable. A large mean costs no accuracy: the covariance centres each column
  // by its mean over its number cells, corrected by the mean residual about that
  // rounded mean, and the correlation sums about the first pair.
  // Clears AbortMathProc, reports one progress step per column (and per column of the
  // means when Mode > 0) and stops when AbortMathProc is set. False for a null or too
  // small CovarMat, a window reaching outside the table and a cancelled run. A reversed
  // window is used as given: reversed columns write nothing, reversed rows give every
  // pair no usable row.
  bool CalcCovar(Qel_matrix::TMatrix* CovarMat, int32_t LoC, int32_t HiC, int32_t LoR, int32_t HiR, int32_t Mode) const;
  // Cross table of two nominal or ordinal columns over the rows (range rule): ContTab[a -
  // 1][b - 1] counts the rows whose two cells are number cells holding categories a and
  // b; cut to (A + 1) x (B + 1) for the largest categories A and B seen, the last row and
  // column holding the sums and ContTab[A][B] the total. -1 for a column outside, -2 for
  // one of another scale (ContTab untouched), -3 when a row's rounded value lies outside
  // 1..150 (the table is built all the same), else 0.
  int32_t CreateContingencyTable(int32_t Col1, int32_t Col2, int32_t LowRow, int32_t HighRow,
                                 Qel_qelbase::TInt2DArray& ContTab) const;
  // OrdList := 150 counts, element k - 1 counting the rows (range rule) whose rounded
  // value is k (states not looked at); returns the number of rows outside 1..150. -1
  // for a column outside; 0 with OrdList untouched for a column of another scale.
  int32_t ScanForCatValues(int32_t ACol, int32_t LowRow, int32_t HighRow, Qel_qelbase::TIntArray& OrdList) const;
  // True when the stored values of the column take exactly two distinct values, v1 <
  // v2. False for fewer than two rows, a constant column, a third value or a column
  // outside.
  bool CheckDichotomousColumn(int32_t col, double& v1, double& v2) const;
  // Number of distinct attribute values among 0..255 (others are not counted).
  int32_t RowAttribLevels() const;
  int32_t ColAttribLevels() const;
  // The largest (smallest) attribute of the range (range rule) and the first index
  // holding it.
  int32_t MaxRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const;
  int32_t MinRowAttrib(int32_t FirstRow, int32_t LastRow, int32_t& Row) const;
  int32_t MaxColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const;
  int32_t MinColAttrib(int32_t FirstCol, int32_t LastCol, int32_t& Col) const;
  // The highest scale of the columns of the range, at least stNominal; the lowest, at
  // most stRatio.
  TMScaleType FindHighestMLevel(int32_t FirstCol, int32_t LastCol) const;
  TMScaleType FindLowestMLevel(int32_t FirstCol, int32_t LastCol) const;

  // ---- Editing of rows and columns (events are those of the setters used, then a
  // closing OnChangeSetup or, for exchanges and mirrors, OnChange, OnChangeCellState,
  // OnChangeAttrib, OnChangeNames, OnChangeSetup) ----

  // Inserts an empty row (column) before ix, 1..count + 1: empty name, attribute 0,
  // values and states 0, for a column stInterval without identifiers. Other ix: nothing.
  void InsertRow(int32_t ix);
  void InsertColumn(int32_t ix);
  // Removes row (column) ix, 1..count, while at least two remain.
  void RemoveRow(int32_t ix);
  void RemoveColumn(int32_t ix);
  // Removes every row of FirstRow..LastRow (0, 0: all) whose states share a bit with
  // CState; the others keep their order. When every row goes, one empty row stays.
  // Returns the number removed, -1 (nothing changes) when a bound lies outside the
  // table. OnResize, then OnChangeSetup.
  int32_t RemoveMarkedRows(int32_t FirstRow, int32_t LastRow, uint8_t CState);
  // Swap two columns (rows) with values, states, names, attributes and, for columns,
  // scales with identifiers; nothing unless both lie in the table.
  void ExchangeColumns(int32_t c1, int32_t c2);
  void ExchangeRows(int32_t r1, int32_t r2);
  // Reverse the order of the columns (rows).
  void MirrorColumns();
  void MirrorRows();

  // ---- Sorting (ranges pass the range rule) ----

  // Sort the rows LowRow..HighRow by the values of column SortColIx (the columns
  // SortRowIx..., by row SortRowIx), through NumericData's own sort: each exchange it
  // reports swaps the state bytes of the window along (see ExchangeDuringSort) and fires
  // OnSortExchange; OnChange fires at the end. IncludeHeaders is remembered: it decides
  // for this and every later sort made on NumericData, also by the application, whether
  // names and attributes (for columns also scales with identifiers) move with the
  // values. When it is set, OnChangeNames and OnChangeAttrib follow. A range of one row
  // (column) only remembers IncludeHeaders and fires nothing.
  void SortRows(int32_t SortColIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                bool IncludeHeaders);
  void SortCols(int32_t SortRowIx, bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                bool IncludeHeaders);
  // Comb sorts of the rows LowRow..HighRow (the columns LowCol..HighCol) by their names
  // or attributes. Names compare byte by byte and then by length; with IgnoreCase both
  // sides are lower-cased (A-Z) first; the forms without IgnoreCase compare exactly.
  // Attributes compare as signed 32-bit integers. Equal keys are never exchanged. An
  // exchange moves the two names, the two attributes, for columns the scales with their
  // identifiers, and the values (through NumericData, so OnChange fires for each write)
  // and states inside the other dimension's range; values and states outside it stay.
  // Every exchange fires OnSortExchange (ExchgWhat 2 with LowCol, HighCol for rows; 1
  // with LowRow, HighRow for columns). At the end OnChange, then OnChangeNames (name
  // sorts) or OnChangeAttrib (attribute sorts). A range of one row (column) fires nothing.
  void SortRowNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColNames(bool Ascending, bool IgnoreCase, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColNames(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortRowAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);
  void SortColAttributes(bool Ascending, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow);

  // ---- Copies between the table and arrays (values only; writes go through
  // NumericData, so OnChange fires once per written cell while the table's handler is
  // attached; states, names and scales stay) ----

  // DstArray := the stored values of the column (not rounded), NrOfRows of them; 0. -1,
  // with DstArray untouched, for a column outside.
  int32_t CopyDataColumnToArray(int32_t Col, Qel_qelbase::TDoubleArray& DstArray) const;
  // Rows 1..min(NrOfRows, length) of the column receive the elements in order; 0. -1 for
  // a column outside.
  int32_t CopyDataColumnFromArray(int32_t Col, std::span<const double> SrcArray);
  // DstArray := the values of the row from column 1 on, NrOfColumns of them; 0. -1, with
  // DstArray untouched, for a row outside.
  int32_t CopyDataRowToArray(int32_t Row, Qel_qelbase::TDoubleArray& DstArray) const;
  // Columns 1..min(NrOfColumns, length) of the row receive the elements; 0. -1 for a row
  // outside.
  int32_t CopyDataRowFromArray(int32_t Row, std::span<const double> SrcArray);
  // DstArray := every stored value, indexed [column - 1][row - 1].
  void CopyDataToArray(Qel_qelbase::TDouble2DArray& DstArray) const;
  // Copies the overlap of SrcArray ([column][row], starting at cell (1, 1)) and the
  // table: the row count is that of the first column, and no column gives more elements
  // than it holds. 0 when SrcArray has exactly the table's size (every column NrOfRows
  // long); -1 otherwise, the overlap copied all the same. An empty array copies nothing.
  int32_t CopyDataFromArray(const Qel_qelbase::TDouble2DArray& SrcArray);
  int32_t CopyDataFromArray(const Qel_qelbase::TInt2DArray& SrcArray);

  // ---- Copies between tables (the table's own events are held off while it copies
  // and fire once at the end, also when the copy raises part-way) ----

  // Makes the table a copy of ExtTab: its size (OnResize when it changes), comment (as it
  // stands), column names, attributes, scales with all identifier slots, values as
  // ExtTab's Elem gives them (rounded in nominal and ordinal columns), row names and
  // attributes, states. Then OnChange, OnChangeCellState, OnChangeSetup, OnChangeNames,
  // OnChangeAttrib and OnResize with the counts from before (also when they did not
  // change). Nothing for a null ExtTab.
  void CopyContentsFrom(const TDataTable* ExtTab);
  // Every state byte of ExtTab, then OnChangeCellState; true. False, with nothing
  // changed, for a null table or one of another size.
  bool CopyCellStatesFrom(const TDataTable* ExtTab);
  // Copies the values (as ExtTab's Elem gives them) and states of the block
  // (SourceColLo, SourceRowLo)-(SourceColHi, SourceRowHi) of ExtTab so that its first
  // cell lands on (DestCol, DestRow); parts falling outside this table are dropped. The
  // bounds are clamped into ExtTab (0 is not the whole dimension) and put in order. A
  // block copied within one table is read before it is written. Then OnChange and
  // OnChangeCellState. Nothing for a null ExtTab.
  void CopyFrom(const TDataTable* ExtTab, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                int32_t SourceRowHi, int32_t DestCol, int32_t DestRow);

  // ---- Long form and fingerprints ----

  // Rewrites the table of C columns and R rows as C x R rows, one per cell, column by
  // column: with ColHeadsAsVar a nominal column "(column)" holding the source column c,
  // whose identifier c is "c:name" cut to 10 characters; with IncludeColRowNumbers the
  // columns "(col. index)" and "(row index)"; last the column "(data)" with the cell's
  // value (as Elem gives it) and state and the highest scale of the table
  // (FindHighestMLevel). Row n takes the name and attribute of the cell's source row.
  // The cells of the other columns get state 0, the index columns stInterval without
  // identifiers; the identifier slots of "(data)" stay as the resize leaves them.
  // The table's notifications are held off; at the end (also when the rewrite raises)
  // OnChange, OnChangeCellState, OnChangeSetup, OnChangeNames and OnChangeAttrib fire
  // once each, as after a copy; OnResize fires as the resize fires it. A long form
  // beyond 2^31 - 1 rows raises EQELDataTableError "not enough memory on heap"
  // (component message) before anything changes.
  void Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers);
  // Fingerprints telling whether the headers or the states have changed: 64 upper-case
  // hexadecimal digits, the same across versions and machines for the same contents.
  //
  // Fixed byte form. Eight CRC-32 registers (lanes 0 to 7) start at FFFFFFFF hex and
  // advance one byte at a time by Qel_dstruct::CalcNextCRC32 (reflected, polynomial
  // EDB88320). An item at position p (1-based) goes to lane p mod 8. At the end every
  // lane is complemented and written as 8 digits, lane 0 first. Texts are fed as their
  // stored bytes, one byte per character, without length or terminator; integers as their
  // low byte.
  //
  // CRCofNamesAndAttributes feeds, in this order:
  //   1. the comment: byte i at position i;
  //   2. for column 1 to NrOfColumns, its name: byte i at position i;
  //   3. for column c, the low byte of its attribute at position c;
  //   4. for row 1 to NrOfRows, its name: byte i at position i;
  //   5. for row r, the low byte of its attribute at position r;
  //   6. for column c, its scale (TMScaleType, 0 to 4) at position c;
  //   7. for column 1 to NrOfColumns and slot 1 to 150 (whatever the column's scale), the
  //      slot's identifier: byte i at position i (a free slot feeds nothing).
  std::string CRCofNamesAndAttributes() const;
  // CRCofCellStates feeds, column 1 to NrOfColumns, the state byte of row r at position r.
  std::string CRCofCellStates() const;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  // Keeps the table's handler off NumericData's OnChange for its lifetime.
  class TMatrixHandlerPause {
   public:
    explicit TMatrixHandlerPause(TDataTable& Table) : FTable(Table) { FTable.PauseMatrixHandler(); }
    ~TMatrixHandlerPause() { FTable.ResumeMatrixHandler(); }
    TMatrixHandlerPause(const TMatrixHandlerPause&) = delete;
    TMatrixHandlerPause& operator=(const TMatrixHandlerPause&) = delete;

   private:
    TDataTable& FTable;
  };

  size_t CellIndex(int32_t ACol, int32_t ARow) const {
    return static_cast<size_t>(ACol - 1) * static_cast<size_t>(FNrOfRows) + static_cast<size_t>(ARow - 1);
  }
  bool InTable(int32_t ACol, int32_t ARow) const {
    return ACol >= 1 && ACol <= FNrOfCols && ARow >= 1 && ARow <= FNrOfRows;
  }
  bool ColInTable(int32_t ACol) const { return ACol >= 1 && ACol <= FNrOfCols; }
  bool RowInTable(int32_t ARow) const { return ARow >= 1 && ARow <= FNrOfRows; }
  QEL_HIDDEN bool IsCategorical(int32_t ACol) const;
  QEL_HIDDEN bool IsNumericColumn(int32_t ACol) const;
  // The value as stored (no rounding), read from NumericData.
  double StoredValue(int32_t ACol, int32_t ARow) const { return NumericData->GetVal(ACol, ARow); }

  // The table's handlers on NumericData: installed, taken off for a while (nested
  // pauses count), and removed for good from a matrix that is left.
  QEL_HIDDEN void InstallMatrixHandlers();
  void PauseMatrixHandler();
  void ResumeMatrixHandler();
  QEL_HIDDEN void RemoveOwnHandlers(Qel_matrix::TMatrix* Mat);

  // The resizing of SetNrCols, SetNrRows and Resize; WithMatrix false leaves the matrix
  // alone (it is about to be replaced).
  QEL_HIDDEN void ResizeTable(int32_t NrCols, int32_t NrRows, bool WithMatrix);

  // Feeds every cell of the range that Sel selects to Acc(column, value), in order, and
  // gives Acc back; an accumulator with AddRun(values, count) receives runs of
  // consecutive selected cells of a column whole.
  template <typename TAcc>
  TAcc VisitCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, const internal::TCellSelection& Sel,
                  TAcc Acc) const;
  // The values of the number cells (marked by CellState when Marked) of the numeric
  // columns of the range, sorted ascending; and the order statistics over them.
  QEL_HIDDEN std::vector<double> CollectCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                              bool Marked, uint8_t CellState) const;
  QEL_HIDDEN bool QuartilesOfCells(int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow, bool Marked,
                                   uint8_t CellState, double& Q1, double& Q2, double& Q3, int32_t& NumData) const;
  QEL_HIDDEN double PercentileOfCells(double prob, int32_t LowCol, int32_t LowRow, int32_t HighCol, int32_t HighRow,
                                      bool Marked, uint8_t CellState, int32_t& NumData) const;
  // Moves row (column) From onto To through the public setters, as inserting and
  // removing do.
  QEL_HIDDEN void CopyRowBySetters(int32_t From, int32_t To);
  QEL_HIDDEN void CopyColumnBySetters(int32_t From, int32_t To, bool WithIDs);
  // The comb sort of the header sorts over the rows (columns) Low..Low + Keys.size() - 1,
  // Keys holding their sort keys in order; exchanges cover the other dimension's range
  // First..Last.
  template <typename TKey>
  void CombSortByKeys(bool SortRows, std::vector<TKey>& Keys, bool Ascending, int32_t Low, int32_t First, int32_t Last);
  QEL_HIDDEN void ExchangeRowsForSort(int32_t r1, int32_t r2, int32_t FirstCol, int32_t LastCol);
  QEL_HIDDEN void ExchangeColsForSort(int32_t c1, int32_t c2, int32_t FirstRow, int32_t LastRow);
  // Value sorts: remember IncludeHeaders, let the matrix sort, announce moved headers.
  QEL_HIDDEN void SortByValues(bool ByRows, int32_t KeyIx, bool Ascending, int32_t LowCol, int32_t LowRow,
                               int32_t HighCol, int32_t HighRow, bool IncludeHeaders);
  // The overlap copy of CopyDataFromArray for Double and Integer arrays.
  template <typename T>
  int32_t CopyOverlapFromArray(const std::vector<std::vector<T>>& SrcArray);
  QEL_HIDDEN void RaiseOutOfMemory() const;

  std::string FComment;
  std::vector<int32_t> FRowAtt;
  std::vector<int32_t> FColAtt;
  std::vector<TVTypeSpec> FVType;
  // State bytes column by column: cell (c, r) at (c - 1) * NrOfRows + r - 1.
  std::vector<uint8_t> FCState;
  std::vector<TDTNameStr> FColName;
  std::vector<TDTNameStr> FRowName;
  int32_t FNrOfCols = 1;
  int32_t FNrOfRows = 1;
  bool FSortIncludeHd = false;
  bool FExtMatAssigned = false;
  int32_t FMatHandlerPauses = 0;
};

}  // namespace Qel_datatable

QEL_API_END
