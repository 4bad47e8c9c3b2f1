// TMemBasedLearner: a k-nearest-neighbour learner over a data table of known objects.
// Included by qelnumerics/Qel_membl.h, which also describes the model files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_membl {

// The role of a model column, kept as the column's attribute in ModelData. Attributes
// may hold any value; only 1 and 2 make a column independent or a target.
enum TMBLVarType : int32_t { mblVarIgnore, mblVarIndep, mblVarTarget };
enum TMBLDistMode { mblDistEuclid, mblDistManhattan, mblDistMahalanobis };
enum TMBLScalingMode { mblUnscaled, mblStandardized };
enum TMBLLocalModel { mblLMAverage, mblLMWgtGauss, mblLMMajority, mblLMRegress };

// Display names, indexed by the enumerations above.
inline const std::array<std::string, 3> MBLDistModeID{"Euclidean", "Manhattan", "Mahalanobis"};
inline const std::array<std::string, 2> MBLScalingModeID{"Unscaled", "Standardized"};
inline const std::array<std::string, 4> MBLLocalModelID{"Average", "Weighted Average", "Majority Vote", "Regression"};

// Elements of the XML model file, in the order of MBLxmlTagNames; xmlInvalid stands for
// any other tag.
enum TMBLxmlTags {
  xmlMBLId,
  xmlComment,
  xmlModelName,
  xmlModelData,
  xmlDistMode,
  xmlSclMode,
  xmlLocalModel,
  xmlNumNNb,
  xmlInvalid
};
inline const std::array<std::string, 9> MBLxmlTagNames{"membasedlearner", "comment",  "modelname",
                                                       "modeldata",       "distmode", "scaling",
                                                       "locmodel",        "numnnb",   "$invalidtag$"};

// Size of a neighbour list.
inline constexpr int32_t MaxNeighbours = 100;

// Fired by ApplyModel with the whole neighbour lists (unfilled entries 0 and the largest
// Double) and its result.
using TOnMBLModelApplied = std::function<void(plat::TObject* Sender, int32_t Tag, const Qel_qelbase::TIntArray& NearNix,
                                              const Qel_qelbase::TDoubleArray& NearNDist, int32_t errnum)>;

class TMemBasedLearner : public plat::TComponent {
 public:
  // An empty 1 x 1 model, ModelName "undefined", 3 neighbours, plain average, Euclidean
  // distance, unscaled.
  explicit TMemBasedLearner(plat::TComponent* AOwner = nullptr);
  ~TMemBasedLearner() override;

  plat::String ClassName() const override { return "TMemBasedLearner"; }

  // The model: one row per known object, one column per variable, each column's role in
  // its attribute. The learner owns it and keeps its handlers on its OnChange (column
  // statistics) and OnPercentDone (forwarded to the learner's OnPercentDone).
  Qel_datatable::TDataTable* ModelData = nullptr;

  // ---- Properties ----

  const std::string& ModelName() const { return FModelName; }
  void SetModelName(const std::string& Value) { FModelName = Value; }
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& Value) { FComment = Value; }
  int32_t NumNearestNb() const { return FNumNearestNb; }
  // k limited to ModelData's rows, then to 100, then raised to 1.
  void SetNumNearestNb(int32_t k);
  TMBLLocalModel LocalModel() const { return FLocModel; }
  void SetLocalModel(TMBLLocalModel Value) { FLocModel = Value; }
  TMBLDistMode DistMode() const { return FDistMode; }
  void SetDistMode(TMBLDistMode Value) { FDistMode = Value; }
  TMBLScalingMode ScalingMode() const { return FScalingMode; }
  void SetScalingMode(TMBLScalingMode Value) { FScalingMode = Value; }

  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;
  TOnMBLModelApplied OnModelApplied;

  // ---- Roles of the columns ----

  // The attribute of column ix as a role; mblVarIgnore outside.
  TMBLVarType GetVarType(int32_t ix) const;
  TMBLVarType VarType(int32_t ix) const { return GetVarType(ix); }
  // Column attribute := Value and 7F hex; ignored outside.
  void SetVarType(int32_t ix, TMBLVarType Value);
  // Every column attribute := VarType.
  void SetAllVars(TMBLVarType VarType);
  // Number of columns whose attribute is 1 (2).
  int32_t CountIndependentVars() const;
  int32_t CountTargetVars() const;

  // ---- Estimates ----

  // Distance between Sensor (one value per model column, index column - 1) and model row
  // obj over the independent columns, with the values as ModelData's Elem gives them.
  // Standardized: both sides scaled by the column's mean and standard deviation (only
  // centred when the deviation is 0). Euclidean and Mahalanobis: the root of the sum of
  // squares (the two compute the same value); Manhattan: the sum of absolute
  // differences. -1, without reading Sensor, when Sensor holds fewer elements than the
  // model has columns.
  double CalcDist(std::span<const double> Sensor, int32_t obj) const;

  // Estimates the targets of one object. Sensor holds the independent values at the
  // positions of their columns and receives the estimates at the positions of the target
  // columns. The NumNearestNb nearest model rows (ExcludeObj left out) give, per target:
  //   mblLMAverage   the mean of their values;
  //   mblLMWgtGauss  the mean weighted by exp(-(e/sigma)^2), e the neighbour's distance
  //                  and sigma the standard deviation of the distances to every row
  //                  compared (0 below three rows); sigma 0 gives the plain mean;
  //   mblLMMajority  with s the target column's standard deviation, the value of the
  //                  first neighbour with the most neighbours within less than s of it
  //                  (row 1's value when s is 0);
  //   mblLMRegress   the least-squares plane through the neighbours over the independent
  //                  columns (raw values), evaluated at Sensor.
  // Result 0; -1 when a regression was near-singular or failed (a failed one gives the
  // plain mean); -2 (Sensor zeroed) when NumNearestNb is not below the model's rows; -3
  // (Sensor zeroed, no event) when Sensor's length differs from the model's columns; -4
  // (the same) when an independent value of Sensor, or a cell of an independent or target
  // column of the model, is NaN or infinite. OnModelApplied fires before the return,
  // except for -3 and -4. The neighbours, sigma and the weights are found among the compared
  // values moved by the power of two that brings the largest to [1, 2), and the averages of
  // the targets likewise, so that the model moved by any power of two gives the same
  // estimates (moved with the targets); the event gets the distances moved back (infinite
  // where they pass the largest Double).
  int32_t ApplyModel(Qel_qelbase::TDoubleArray& Sensor, int32_t ExcludeObj, int32_t Tag);

  // ---- Neighbours of the model rows ----

  // For every model row, its 100 nearest rows (itself included) and their distances.
  void CalcNNOfModelData();
  // Row number (distance) of the k-th nearest row to row obj; -1 unless 1 <= k <= 100,
  // obj is a row of the model and the lists were computed for it.
  int32_t GetkNNofModelData(int32_t k, int32_t obj) const;
  int32_t kNNOfModelData(int32_t k, int32_t obj) const { return GetkNNofModelData(k, obj); }
  double GetkNNDistofModelData(int32_t k, int32_t obj) const;
  double kNNDistOfModelData(int32_t k, int32_t obj) const { return GetkNNDistofModelData(k, obj); }

  // The categories of the nominal or ordinal column VarIx of every model row against
  // those of its NumNb nearest other rows. With a and b the smallest and largest
  // category among the column's number cells and L = b - a + 1 levels, ContTab becomes
  // (L + 1) x (L + 1): ContTab[i][k] counts the pairs of category a + i and a neighbour
  // of category a + k, ContTab[i][L] and ContTab[L][k] hold the sums, ContTab[L][L] the
  // total. Runs CalcNNOfModelData. Result 0; -2 for a column outside or of another scale;
  // -3 for fewer than 2 or more than 100 levels (also without number cells); -4 when a
  // is 0 or below; -5 for NumNb above 99. ContTab is untouched unless the result is 0.
  int32_t CalcContingencyTable(int32_t VarIx, int32_t NumNb, Qel_qelbase::TInt2DArray& ContTab);

  // ---- Handlers the learner hangs on ModelData ----

  // OnChange: the column statistics are recomputed before their next use.
  void DataTableChanged(plat::TObject* Sender);
  // OnPercentDone: fires the learner's OnPercentDone with the learner as Sender.
  void PercDone(plat::TObject* Sender, int32_t PercentDone);

  // ---- Model files (see qelnumerics/Qel_membl.h) ----

  // Raises the platform's EInOutError when the file cannot be written.
  void StoreModelXML(const std::string& FName, const std::string& DataID) const;
  // 0 when the model was loaded; -1 when the file has no root element, no readable
  // modeldata element (one without its end tag, as in a file cut short, included), or
  // another element before it (the learner is then left as it was). DataId receives the root's id attribute. A missing
  // or unreadable file raises the platform's EInOutError, a numnnb element that is not a decimal integer EConvertError;
  // the learner is left as it was.
  int32_t LoadModelXML(const std::string& FName, std::string& DataId);
  // One element of the XML model file's root, with its attribute text and content:
  // applies it to the learner. 0 go on; 1 the model table was read (stop with success);
  // -1 stop without success (an unknown tag or an unreadable model table). A numnnb
  // element sets the field as it stands (LoadModelXML limits it once the table is in).
  int32_t ProcessXmlTag(TMBLxmlTags xmlTag, const std::string& Attributes, const std::string& Content);
  // Raises the platform's stream exception when the file cannot be created or written.
  void StoreModelBin(const std::string& FName, const std::string& DataID) const;
  // 0 loaded; -1 the file does not begin with the learner's signature record (nothing
  // else is read); -2 the file is missing or unreadable, ends early, holds a size that is
  // negative or larger than the file can hold, or an enumeration value outside its type.
  // On -1 and -2 the learner is left as it was.
  int32_t LoadModelBin(const std::string& FName, std::string& DataId);

 private:
  // Recomputes FMeanVarRange (per column: mean and standard deviation, and the power of two
  // and the mean and deviation of the values moved by it, qelnumerics_internal::TSpread) when
  // ModelData changed or changed its size since the last time.
  QEL_HIDDEN void EnsureColumnStats() const;
  // The value of column c that distances compare (standardised when so set; 0 for a column
  // that is not compared).
  QEL_HIDDEN double ComparedValue(int32_t c, double v) const;
  // CalcDist of the compared values moved by 2^-Exp: the distance moved by 2^-Exp.
  QEL_HIDDEN double MovedDist(std::span<const double> Sensor, int32_t obj, int Exp) const;
  // Places (d, Row) in the ascending neighbour list.
  QEL_HIDDEN static void PlaceNeighbour(Qel_qelbase::TDoubleArray& Dist, Qel_qelbase::TIntArray& Rows, double d,
                                        int32_t Row);
  // The estimate of target column t from the first K entries of the neighbour list;
  // Flag receives -1 when a regression was near-singular or failed.
  QEL_HIDDEN double EstimateTarget(int32_t t, int32_t K, const Qel_qelbase::TIntArray& Rows,
                                   const Qel_qelbase::TDoubleArray& Dist, double Sigma, std::span<const double> Sensor,
                                   int32_t& Flag) const;
  QEL_HIDDEN double RegressionEstimate(int32_t t, int32_t K, const Qel_qelbase::TIntArray& Rows,
                                       std::span<const double> Sensor, int32_t& Flag) const;
  // Takes the settings of Source (name, comment, modes, the neighbour count as it stands).
  QEL_HIDDEN void CopySettingsFrom(const TMemBasedLearner& Source);
  // Makes the loaded state of Temp this learner's: settings, the model table's contents,
  // the neighbour count through its setter.
  QEL_HIDDEN void AdoptLoaded(const TMemBasedLearner& Temp);

  std::string FModelName = "undefined";
  std::string FComment;
  std::unique_ptr<Qel_matrix::TMatrix> FMeanVarRange;
  int32_t FNumNearestNb = 3;
  TMBLLocalModel FLocModel = mblLMAverage;
  TMBLDistMode FDistMode = mblDistEuclid;
  TMBLScalingMode FScalingMode = mblUnscaled;
  Qel_qelbase::TInt2DArray FNNList;
  Qel_qelbase::TDouble2DArray FNNDist;
  // The column statistics are stale; the shape they were computed for.
  mutable bool FStatsStale = true;
  mutable int32_t FStatsCols = 0;
  mutable int32_t FStatsRows = 0;
};

// Module start-up: clears Qel_qelbase::AbortMathProc.
void StartUp();

}  // namespace Qel_membl

QEL_API_END
