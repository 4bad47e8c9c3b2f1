// TCrossValidator: repeated random test-set cross-validation of a model that the
// application builds and applies through two events. Included by qelnumerics/Qel_statis.h.
//
// A run draws test sets of SizeTestSet rows from the platform's generator until every
// row of XMat has been predicted once. For each test set OnModelCreateRequest is asked to
// build a model from all other rows, then OnModelApplyRequest to predict each test row.
// Per response column (YMat) the run sums the squared prediction errors (PRESS) and
// counts the rows as a two-class result: a response of exactly 1 is positive, anything
// else negative, and a prediction within 0.5 of the response is right.
//
// Failed models. When OnModelCreateRequest leaves Success false, the test rows return to
// the untested ones and the round ends; OnCheckAbort is then consulted as after a
// prediction. After MaxFailedRounds failed rounds in a row the run ends as if cancelled.
//
// Results. After a cancelled run, a run ended by failed models, a run left by an
// exception of a handler, and after a change of SizeTestSet, all result vectors hold -1,
// and RMSEP, TPRate and FPRate give -1.
//
// XMat and YMat start as two matrices of the validator's own; matrices of the
// application assigned to them are used by reference and stay the application's (the
// validator forgets one that is freed while assigned).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {
class TMatrix;
}
namespace Qel_vector {
class TVector;
}

namespace Qel_statis {

// ObjectList: the 1-based row numbers of the training rows, ascending. Success enters
// false; the handler sets it true when it built a model.
using TOnModelCreateRequestEvent = std::function<void(plat::TObject* Sender, int32_t PercentDone,
                                                      const Qel_qelbase::TIntArray& ObjectList, bool& Success)>;
// Predictors: one row of XMat (index 0 = column 1). Response has one element per column
// of YMat (all 0 on entry); the handler fills it with the predictions.
using TOnModelApplyRequestEvent =
    std::function<void(plat::TObject* Sender, int32_t PercentDone, const Qel_qelbase::TDoubleArray& Predictors,
                       Qel_qelbase::TDoubleArray& Response)>;

class TCrossValidator : public plat::TComponent {
 public:
  // Failed model creations in a row after which a run ends, void, with false.
  static constexpr int32_t MaxFailedRounds = 10;

  // Test size 2, not running, result vectors of one element 0, own 1 x 1 matrices, no
  // event handlers.
  explicit TCrossValidator(plat::TComponent* AOwner = nullptr);
  ~TCrossValidator() override;

  plat::String ClassName() const override { return "TCrossValidator"; }

  // ---- Published properties ----

  int32_t SizeTestSet() const { return FTestSize; }
  // FTestSize := n, at least 1; every result vector is filled with -1.
  void SetTestSize(int32_t n);
  void SetSizeTestSet(int32_t n) { SetTestSize(n); }
  Qel_matrix::TMatrix* XMat() const { return FXMat; }
  void SetXMat(Qel_matrix::TMatrix* Value);
  Qel_matrix::TMatrix* YMat() const { return FYMat; }
  void SetYMat(Qel_matrix::TMatrix* Value);
  TOnModelApplyRequestEvent OnModelApplyRequest;
  TOnModelCreateRequestEvent OnModelCreateRequest;
  Qel_qelbase::TOnCheckAbortEvent OnCheckAbort;

  // True while Execute runs.
  bool IsExecuting() const { return FIsRunning; }

  // ---- Run ----

  // One cross-validation (see the head of this file). Raises EQELStatisError, before
  // anything changes, with "TCrossValidator.Execute: data matrix not assigned" (XMat or
  // YMat null), "TCrossValidator.Execute: number of rows of XMat and YMat not equal",
  // "TCrossValidator: OnModelApplyRequest event is not assigned" or "TCrossValidator:
  // OnModelCreateRequest event is not assigned", then "TCrossValidator.Execute: YMat
  // contains a value that is not a finite number", tested in this order. A prediction
  // that is NaN or infinite ends the run as if cancelled (results -1, false). SizeTestSet is
  // reduced to rows div 2 + 1 where larger, and stays so. True when the run completed;
  // false when OnCheckAbort cancelled it or the model kept failing (results -1). An
  // exception of a handler ends the run (results -1) and passes on.
  bool Execute();

  // ---- Results per response column ix (1-based); 0 outside the columns ----

  // √(PRESS_ix / rows of XMat); 0 when XMat has no rows or is null.
  double GetRMSEP(int32_t ix) const;
  double RMSEP(int32_t ix) const { return GetRMSEP(ix); }
  // TP/(TP + FN); 0 when TP + FN = 0. RMSEP, TPRate and FPRate give -1 while the results
  // are void.
  double GetTPRate(int32_t ix) const;
  double TPRate(int32_t ix) const { return GetTPRate(ix); }
  // FP/(FP + TN); 1 when FP + TN = 0.
  double GetFPRate(int32_t ix) const;
  double FPRate(int32_t ix) const { return GetFPRate(ix); }

 protected:
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;

 private:
  QEL_HIDDEN void SetMatrix(Qel_matrix::TMatrix*& Field, Qel_matrix::TMatrix* Value);
  QEL_HIDDEN void FillResults(double Value);
  // False when ix lies outside the result vectors or the results are void (-1).
  QEL_HIDDEN bool ValidResult(int32_t ix) const;

  int32_t FTestSize = 2;
  bool FIsRunning = false;
  std::unique_ptr<Qel_vector::TVector> FPress, FTPCnt, FFPCnt, FTNCnt, FFNCnt;
  std::unique_ptr<Qel_matrix::TMatrix> FOwnXMat, FOwnYMat;
  Qel_matrix::TMatrix* FXMat = nullptr;
  Qel_matrix::TMatrix* FYMat = nullptr;
};

}  // namespace Qel_statis

QEL_API_END
