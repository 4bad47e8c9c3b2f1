// Qel_statis: TCrossValidator, repeated random test-set cross-validation.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_dstruct.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/round.h"

namespace Qel_statis {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

// Gives the event handlers their progress: applied test rows as a percentage of all n rows,
// rounded and clamped by ClampRoundToInt. For example, 3 of 8 gives 37.5 before rounding. It is
// only called inside Execute's loop, which needs n > 0.
int32_t PercentDone(int64_t applied, int32_t n) {
  return qelnumerics_internal::ClampRoundToInt(static_cast<double>(applied) / n * 100);
}

// The running sums of one run, per response column (index 0 = column 1).
struct TRunSums {
  // Holds five sums per response column, all starting at 0. Execute copies them into the result
  // vectors only when a run ends without abort.
  std::vector<double> Press, TP, FP, TN, FN;
  explicit TRunSums(size_t columns)
      : Press(columns, 0.0), TP(columns, 0.0), FP(columns, 0.0), TN(columns, 0.0), FN(columns, 0.0) {}

  // A response of exactly 1 is positive; the prediction is right within 0.5.
  void Add(size_t c, double predicted, double observed) {
    // Press sums the squared errors; the sign of e does not affect the class. Example: observed 1
    // with prediction 0.6 is a true positive and with 0.5 a false negative. Observed 0 with
    // prediction 0.5 is a false positive.
    const double e = predicted - observed;
    Press[c] += e * e;
    const bool wrong = std::fabs(e) >= 0.5;
    if (observed != 1)
      (wrong ? FP : TN)[c] += 1;
    else
      (wrong ? FN : TP)[c] += 1;
  }
};

}  // namespace

TCrossValidator::TCrossValidator(plat::TComponent* AOwner)
    : plat::TComponent(AOwner),
      FPress(std::make_unique<TVector>()),
      FTPCnt(std::make_unique<TVector>()),
      FFPCnt(std::make_unique<TVector>()),
      FTNCnt(std::make_unique<TVector>()),
      FFNCnt(std::make_unique<TVector>()),
      FOwnXMat(std::make_unique<TMatrix>()),
      FOwnYMat(std::make_unique<TMatrix>()) {
  // The validator starts on its own empty matrices. So Execute's null check only fails after a
  // matrix property is set to nullptr or a watched foreign matrix is destroyed.
  FXMat = FOwnXMat.get();
  FYMat = FOwnYMat.get();
}

TCrossValidator::~TCrossValidator() = default;

void TCrossValidator::SetTestSize(int32_t n) {
  // A test size below 1 becomes 1. All results are set to -1, so ValidResult is false until the
  // next Execute.
  FTestSize = std::max(n, 1);
  FillResults(-1);
}

void TCrossValidator::SetXMat(TMatrix* Value) { SetMatrix(FXMat, Value); }
void TCrossValidator::SetYMat(TMatrix* Value) { SetMatrix(FYMat, Value); }

// One routine serves both matrix properties through the field reference. Field is updated first,
// so the check below sees the new state: when X and Y share a foreign matrix, replacing one of
// them keeps its free notification.
void TCrossValidator::SetMatrix(TMatrix*& Field, TMatrix* Value) {
  if (Field == Value) return;
  TMatrix* old = Field;
  Field = Value;
  auto foreign = [this](TMatrix* m) { return m != nullptr && m != FOwnXMat.get() && m != FOwnYMat.get(); };
  // The link to a foreign matrix stays while the other property still holds it.
  if (foreign(old) && old != FXMat && old != FYMat) RemoveFreeNotification(old);
  // A foreign matrix is watched so that Notification can clear the field when the matrix is
  // destroyed. The own matrices need no watch.
  if (foreign(Value)) FreeNotification(Value);
}

void TCrossValidator::Notification(plat::TComponent* AComponent, plat::TOperation Operation) {
  // A matrix held by both properties clears both fields. The base class handling still follows.
  if (Operation == plat::opRemove && AComponent != nullptr) {
    if (AComponent == FXMat) FXMat = nullptr;
    if (AComponent == FYMat) FYMat = nullptr;
  }
  plat::TComponent::Notification(AComponent, Operation);
}

void TCrossValidator::FillResults(double Value) {
  // A -1 in every result vector marks "no valid result". ValidResult requires all five values to
  // be non-negative.
  for (TVector* v : {FPress.get(), FTPCnt.get(), FFPCnt.get(), FTNCnt.get(), FFNCnt.get()}) v->Fill(Value);
}

bool TCrossValidator::Execute() {
  if (FXMat == nullptr || FYMat == nullptr) throw EQELStatisError("TCrossValidator.Execute: data matrix not assigned");
  if (FXMat->NrOfRows() != FYMat->NrOfRows())
    throw EQELStatisError("TCrossValidator.Execute: number of rows of XMat and YMat not equal");
  if (!OnModelApplyRequest) throw EQELStatisError("TCrossValidator: OnModelApplyRequest event is not assigned");
  if (!OnModelCreateRequest) throw EQELStatisError("TCrossValidator: OnModelCreateRequest event is not assigned");
  for (int32_t c = 1; c <= FYMat->NrOfColumns(); ++c)
    for (double v : FYMat->ColumnData(c))
      if (!std::isfinite(v))
        throw EQELStatisError("TCrossValidator.Execute: YMat contains a value that is not a finite number");

  const int32_t n = FXMat->NrOfRows();
  // The clamp stays in FTestSize after the run. Example: n = 10 turns a test size of 8 into 6.
  FTestSize = std::min(FTestSize, n / 2 + 1);
  // Rows 1..n on flags 1..n; flag 0 stays clear.
  Qel_dstruct::TBitFld used, test;
  if (n > 0) {
    used.SetSize(n);
    test.SetSize(n);
  }
  const int32_t nx = FXMat->NrOfColumns(), ny = FYMat->NrOfColumns();
  Qel_qelbase::TDoubleArray predictors(static_cast<size_t>(std::max(nx, 0)));
  Qel_qelbase::TDoubleArray response;
  for (TVector* v : {FPress.get(), FTPCnt.get(), FFPCnt.get(), FTNCnt.get(), FFNCnt.get()}) v->Resize(ny);
  FillResults(0);
  TRunSums sums(static_cast<size_t>(std::max(ny, 0)));
  int64_t applied = 0;
  bool abort = false;
  FIsRunning = true;

  try {
    int32_t usedCount = 0, failedInRow = 0;
    Qel_qelbase::TIntArray testRows, trainRows;
    while (usedCount < n && !abort) {
      // The test set: the remaining rows, or FTestSize rows drawn at random, each moved on
      // to the next untested row (wrapping) when it was tested already.
      test.Clear();
      // When no more rows remain than one test set holds, they all form the last set. Otherwise
      // more untested rows remain than FTestSize, so every probe below finds one. For example,
      // with n = 5 and rows 2 and 3 used, a draw of 2 moves on to 4.
      if (FTestSize >= n - usedCount) {
        for (int32_t r = 1; r <= n; ++r)
          if (!used.GetBit(r)) {
            test.SetBit(r, true);
            used.SetBit(r, true);
          }
      } else {
        for (int32_t j = 0; j < FTestSize; ++j) {
          int32_t r = plat::Random(n) + 1;
          while (used.GetBit(r)) r = r % n + 1;
          used.SetBit(r, true);
          test.SetBit(r, true);
        }
      }
      testRows.clear();
      trainRows.clear();
      // Both row lists come out in ascending order. The training rows include rows tested in
      // earlier rounds.
      for (int32_t r = 1; r <= n; ++r) (test.GetBit(r) ? testRows : trainRows).push_back(r);
      usedCount += static_cast<int32_t>(testRows.size());

      bool success = false;
      // The handler builds a model from trainRows and reports success. The test rows are already
      // marked used at this point.
      OnModelCreateRequest(this, PercentDone(applied, n), trainRows, success);
      if (!success) {
        // The rows go back to the untested ones; a model that keeps failing ends the run.
        used.CombineWith(&test, Qel_dstruct::loANDNot);
        usedCount -= static_cast<int32_t>(testRows.size());
        if (OnCheckAbort) OnCheckAbort(this, abort);
        // Only consecutive failures count, because a successful model resets failedInRow below.
        if (++failedInRow >= MaxFailedRounds) abort = true;
        continue;
      }
      failedInRow = 0;

      for (int32_t r : testRows) {
        if (abort) break;
        ++applied;
        for (int32_t c = 1; c <= nx; ++c) predictors[static_cast<size_t>(c - 1)] = FXMat->GetVal(c, r);
        // The response is sized to ny and zeroed before each call, so the handler gets one slot
        // per YMat column.
        response.assign(sums.Press.size(), 0.0);
        OnModelApplyRequest(this, PercentDone(applied, n), predictors, response);
        // A handler that changed the length: missing predictions count as 0.
        response.resize(sums.Press.size(), 0.0);
        // A prediction that is not a finite number has no error to sum: the run is void.
        if (!std::all_of(response.begin(), response.end(), [](double v) { return std::isfinite(v); })) {
          abort = true;
          break;
        }
        for (int32_t c = 1; c <= ny; ++c)
          sums.Add(static_cast<size_t>(c - 1), response[static_cast<size_t>(c - 1)], FYMat->GetVal(c, r));
        // An abort requested here stops the row loop at its next row and the outer loop before its
        // next test set.
        if (OnCheckAbort) OnCheckAbort(this, abort);
      }
    }
  } catch (...) {
    // An exception from a handler or a matrix resets the running flag and the results before it
    // passes on.
    FIsRunning = false;
    FillResults(-1);
    throw;
  }

  FIsRunning = false;
  // Any abort, whether from OnCheckAbort, repeated model failure or a non-finite prediction,
  // discards the partial sums. All results become -1 and Execute returns false.
  if (abort) {
    FillResults(-1);
  } else {
    for (int32_t c = 1; c <= ny; ++c) {
      const size_t i = static_cast<size_t>(c - 1);
      FPress->SetVal(c, sums.Press[i]);
      FTPCnt->SetVal(c, sums.TP[i]);
      FFPCnt->SetVal(c, sums.FP[i]);
      FTNCnt->SetVal(c, sums.TN[i]);
      FFNCnt->SetVal(c, sums.FN[i]);
    }
  }
  return !abort;
}

// ---- Results ----

bool TCrossValidator::ValidResult(int32_t ix) const {
  // An index outside 1..the number of response columns is not a valid result.
  if (ix < 1 || ix > FPress->NrOfElem()) return false;
  return FPress->GetVal(ix) >= 0 && FTPCnt->GetVal(ix) >= 0 && FFPCnt->GetVal(ix) >= 0 && FTNCnt->GetVal(ix) >= 0 &&
         FFNCnt->GetVal(ix) >= 0;
}

double TCrossValidator::GetRMSEP(int32_t ix) const {
  // An index out of range gives 0, and an invalid result gives -1.
  if (ix < 1 || ix > FPress->NrOfElem()) return 0;
  if (!ValidResult(ix)) return -1;
  const int32_t rows = FXMat != nullptr ? FXMat->NrOfRows() : 0;
  // PRESS is divided by XMat's current row count, which is the number of predictions in a complete
  // run. Example: PRESS 2 over 8 rows gives sqrt(0.25) = 0.5.
  return rows > 0 ? std::sqrt(FPress->GetVal(ix) / rows) : 0.0;
}

double TCrossValidator::GetTPRate(int32_t ix) const {
  if (ix < 1 || ix > FPress->NrOfElem()) return 0;
  if (!ValidResult(ix)) return -1;
  const double tp = FTPCnt->GetVal(ix), fn = FFNCnt->GetVal(ix);
  // True positives over all positive observations; for example, TP 3 and FN 1 give 0.75. With no
  // positive observation the result is 0.
  return tp + fn == 0 ? 0.0 : tp / (tp + fn);
}

double TCrossValidator::GetFPRate(int32_t ix) const {
  if (ix < 1 || ix > FPress->NrOfElem()) return 0;
  if (!ValidResult(ix)) return -1;
  const double fp = FFPCnt->GetVal(ix), tn = FTNCnt->GetVal(ix);
  // False positives over all negative observations. With no negative observation the result is 1.
  return fp + tn == 0 ? 1.0 : fp / (fp + tn);
}

}  // namespace Qel_statis
