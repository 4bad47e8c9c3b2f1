// Qel_statis: TCrossValidator, the repeated random test-set cross-validation with model
// building and prediction through events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"

using namespace Qel_statis;
using Qel_matrix::TMatrix;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TIntArray;

namespace {

// A validator over n rows: X column 1 holds the row number, Y the responses given (one
// column per list). The model "predicts" Predict(row, column).
struct Fixture {
  TCrossValidator cv;
  TMatrix x, y;
  std::vector<TIntArray> trainLists;  // one per model request
  std::vector<int> predicted;         // rows in the order of prediction
  std::function<double(int row, int col)> Predict = [](int, int) { return 0.0; };

  Fixture(int n, const std::vector<std::vector<double>>& responses) {
    x.Resize(1, n);
    y.Resize(static_cast<int32_t>(responses.size()), n);
    for (int r = 1; r <= n; ++r) x.SetVal(1, r, r);
    for (size_t c = 0; c < responses.size(); ++c)
      for (int r = 1; r <= n; ++r) y.SetVal(static_cast<int32_t>(c + 1), r, responses[c][r - 1]);
    cv.SetXMat(&x);
    cv.SetYMat(&y);
    cv.OnModelCreateRequest = [this](plat::TObject* sender, int32_t, const TIntArray& list, bool& ok) {
      EXPECT_EQ(sender, &cv);
      EXPECT_TRUE(cv.IsExecuting());
      EXPECT_FALSE(ok);
      trainLists.push_back(list);
      ok = true;
    };
    cv.OnModelApplyRequest = [this](plat::TObject*, int32_t, const TDoubleArray& pred, TDoubleArray& resp) {
      const int row = static_cast<int>(pred.at(0));
      predicted.push_back(row);
      EXPECT_EQ(resp.size(), static_cast<size_t>(y.NrOfColumns()));
      for (size_t c = 0; c < resp.size(); ++c) resp[c] = Predict(row, static_cast<int>(c + 1));
    };
  }
};

void ExpectRaises(TCrossValidator& cv, const std::string& message) {
  try {
    cv.Execute();
    FAIL() << "no exception, expected " << message;
  } catch (const EQELStatisError& e) {
    EXPECT_EQ(e.what(), message);
  }
  EXPECT_FALSE(cv.IsExecuting());
}

}  // namespace

TEST(CrossValidator, DefaultsAndTestSize) {
  TCrossValidator cv;
  EXPECT_EQ(cv.SizeTestSet(), 2);
  EXPECT_FALSE(cv.IsExecuting());
  ASSERT_NE(cv.XMat(), nullptr);
  ASSERT_NE(cv.YMat(), nullptr);
  EXPECT_EQ(cv.RMSEP(1), 0);
  EXPECT_EQ(cv.TPRate(1), 0);
  EXPECT_EQ(cv.FPRate(1), 1);
  cv.SetTestSize(0);
  EXPECT_EQ(cv.SizeTestSet(), 1);
  cv.SetSizeTestSet(-5);
  EXPECT_EQ(cv.SizeTestSet(), 1);
  // A change of the test size voids the results.
  EXPECT_EQ(cv.RMSEP(1), -1);
  EXPECT_EQ(cv.TPRate(1), -1);
  EXPECT_EQ(cv.FPRate(1), -1);
  EXPECT_EQ(cv.TPRate(2), 0);  // outside the columns
}

TEST(CrossValidator, ChecksBeforeAnythingChanges) {
  Fixture f(10, {std::vector<double>(10, 1)});
  f.cv.SetSizeTestSet(20);
  auto apply = f.cv.OnModelApplyRequest;
  auto create = f.cv.OnModelCreateRequest;
  TMatrix shortY;
  shortY.Resize(1, 9);
  f.cv.SetYMat(&shortY);
  ExpectRaises(f.cv, "TCrossValidator.Execute: number of rows of XMat and YMat not equal");
  f.cv.SetYMat(&f.y);
  f.cv.OnModelApplyRequest = nullptr;
  ExpectRaises(f.cv, "TCrossValidator: OnModelApplyRequest event is not assigned");
  f.cv.OnModelApplyRequest = apply;
  f.cv.OnModelCreateRequest = nullptr;
  ExpectRaises(f.cv, "TCrossValidator: OnModelCreateRequest event is not assigned");
  f.cv.OnModelApplyRequest = nullptr;  // both missing: the apply handler is named first
  ExpectRaises(f.cv, "TCrossValidator: OnModelApplyRequest event is not assigned");
  f.cv.OnModelApplyRequest = apply;
  f.cv.OnModelCreateRequest = create;
  f.cv.SetXMat(nullptr);
  ExpectRaises(f.cv, "TCrossValidator.Execute: data matrix not assigned");
  f.cv.SetXMat(&f.x);
  f.cv.SetYMat(nullptr);
  ExpectRaises(f.cv, "TCrossValidator.Execute: data matrix not assigned");
  EXPECT_EQ(f.cv.SizeTestSet(), 20);
  EXPECT_TRUE(f.predicted.empty());
}

TEST(CrossValidator, TestSetsCoverEveryRowOnce) {
  // 10 rows with SizeTestSet 20: the size becomes 6 and stays; the first round tests 6
  // random rows, the second the remaining 4.
  plat::RandSeed = 12345;
  Fixture f(10, {std::vector<double>(10, 1)});
  std::vector<int> percents;
  auto apply = f.cv.OnModelApplyRequest;
  f.cv.OnModelApplyRequest = [&](plat::TObject* s, int32_t pd, const TDoubleArray& p, TDoubleArray& r) {
    percents.push_back(pd);
    apply(s, pd, p, r);
  };
  f.cv.SetSizeTestSet(20);
  ASSERT_TRUE(f.cv.Execute());
  EXPECT_FALSE(f.cv.IsExecuting());
  EXPECT_EQ(f.cv.SizeTestSet(), 6);
  ASSERT_EQ(f.trainLists.size(), 2u);
  EXPECT_EQ(f.trainLists[0].size(), 4u);
  EXPECT_EQ(f.trainLists[1].size(), 6u);
  std::vector<int> rows = f.predicted;
  ASSERT_EQ(rows.size(), 10u);
  // Each round predicts its test rows in ascending order; its training rows are all others.
  for (size_t round = 0; round < 2; ++round) {
    const TIntArray& train = f.trainLists[round];
    EXPECT_TRUE(std::is_sorted(train.begin(), train.end()));
    const auto first = rows.begin() + (round == 0 ? 0 : 6), last = round == 0 ? rows.begin() + 6 : rows.end();
    EXPECT_TRUE(std::is_sorted(first, last));
    for (auto it = first; it != last; ++it)
      EXPECT_EQ(std::count(train.begin(), train.end(), *it), 0) << "test row " << *it << " trained on";
    EXPECT_EQ(train.size() + static_cast<size_t>(last - first), 10u);
  }
  std::sort(rows.begin(), rows.end());
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(rows[static_cast<size_t>(r - 1)], r);
  // Progress: round(applied/n·100) as each row is applied.
  EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  ASSERT_TRUE(f.cv.Execute());
  EXPECT_EQ(f.cv.SizeTestSet(), 6);
}

TEST(CrossValidator, PressAndTwoClassCounts) {
  // Column 1: rows 1-4 positive (1), rows 5-8 negative (0). Column 2 has no negative
  // rows, column 3 no positive ones.
  plat::RandSeed = 7;
  const std::vector<double> y1 = {1, 1, 1, 1, 0, 0, 0, 0};
  Fixture f(8, {y1, std::vector<double>(8, 1), std::vector<double>(8, 2)});
  // Row 1: 0.6 against 1 (|e| 0.4, right); row 2: 0.5 against 1 (wrong); rows 3, 4 right;
  // row 5: 0.5 against 0 (wrong); row 6: 0.49 (right); rows 7, 8: exactly 0 (right).
  const double p1[8] = {0.6, 0.5, 1, 1.2, 0.5, 0.49, 0, 0};
  f.Predict = [&](int row, int col) { return col == 1 ? p1[row - 1] : col == 2 ? 1.0 : 2.0; };
  f.cv.SetSizeTestSet(3);
  ASSERT_TRUE(f.cv.Execute());
  double press = 0;
  for (int r = 0; r < 8; ++r) press += (p1[r] - y1[static_cast<size_t>(r)]) * (p1[r] - y1[static_cast<size_t>(r)]);
  EXPECT_NEAR(f.cv.RMSEP(1), std::sqrt(press / 8), 1e-15);
  EXPECT_DOUBLE_EQ(f.cv.TPRate(1), 3.0 / 4);  // TP rows 1, 3, 4; FN row 2
  EXPECT_DOUBLE_EQ(f.cv.FPRate(1), 1.0 / 4);  // FP row 5; TN rows 6, 7, 8
  EXPECT_EQ(f.cv.RMSEP(2), 0);
  EXPECT_EQ(f.cv.TPRate(2), 1);
  EXPECT_EQ(f.cv.FPRate(2), 1);  // no negative rows
  EXPECT_EQ(f.cv.TPRate(3), 0);  // no positive rows
  EXPECT_EQ(f.cv.FPRate(3), 0);
  EXPECT_EQ(f.cv.RMSEP(4), 0);
}

TEST(CrossValidator, CancelInTheFirstCheckVoidsTheResults) {
  Fixture f(6, {std::vector<double>(6, 1)});
  int checks = 0;
  f.cv.OnCheckAbort = [&](plat::TObject*, bool& abort) {
    ++checks;
    abort = true;
  };
  EXPECT_FALSE(f.cv.Execute());
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(f.predicted.size(), 1u);
  EXPECT_FALSE(f.cv.IsExecuting());
  EXPECT_EQ(f.cv.RMSEP(1), -1);
  EXPECT_EQ(f.cv.TPRate(1), -1);
  EXPECT_EQ(f.cv.FPRate(1), -1);
}

TEST(CrossValidator, FailingModelsEndTheRun) {
  // A model that never builds: after MaxFailedRounds failed rounds in a row the run ends
  // void, each failed round consulting OnCheckAbort.
  Fixture f(6, {std::vector<double>(6, 1)});
  int creates = 0, checks = 0;
  f.cv.OnModelCreateRequest = [&](plat::TObject*, int32_t, const TIntArray&, bool& ok) {
    ++creates;
    ok = false;
  };
  f.cv.OnCheckAbort = [&](plat::TObject*, bool&) { ++checks; };
  EXPECT_FALSE(f.cv.Execute());
  EXPECT_EQ(creates, TCrossValidator::MaxFailedRounds);
  EXPECT_EQ(checks, TCrossValidator::MaxFailedRounds);
  EXPECT_TRUE(f.predicted.empty());
  EXPECT_EQ(f.cv.TPRate(1), -1);
  EXPECT_EQ(f.cv.RMSEP(1), -1);

  // The check after a failed round can cancel at once.
  creates = 0;
  f.cv.OnCheckAbort = [&](plat::TObject*, bool& abort) { abort = true; };
  EXPECT_FALSE(f.cv.Execute());
  EXPECT_EQ(creates, 1);

  // Failures fewer than the limit in a row do not end it: the failed test rows return to
  // the untested ones, and every row is still predicted once.
  plat::RandSeed = 3;
  creates = 0;
  f.cv.OnCheckAbort = nullptr;
  f.cv.OnModelCreateRequest = [&](plat::TObject*, int32_t, const TIntArray& list, bool& ok) {
    ++creates;
    ok = creates % TCrossValidator::MaxFailedRounds == 0;  // the last try of each series
    if (ok) f.trainLists.push_back(list);
  };
  EXPECT_TRUE(f.cv.Execute());
  EXPECT_EQ(f.trainLists.size(), 3u);  // 6 rows, test sets of 2
  EXPECT_EQ(creates, 3 * TCrossValidator::MaxFailedRounds);
  std::vector<int> rows = f.predicted;
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.cv.TPRate(1), 0);  // predictions 0 against responses 1
}

TEST(CrossValidator, HandlerExceptionEndsTheRunVoid) {
  Fixture f(6, {std::vector<double>(6, 1)});
  f.cv.OnModelApplyRequest = [](plat::TObject*, int32_t, const TDoubleArray&, TDoubleArray&) {
    throw std::runtime_error("model broke");
  };
  EXPECT_THROW(f.cv.Execute(), std::runtime_error);
  EXPECT_FALSE(f.cv.IsExecuting());
  EXPECT_EQ(f.cv.RMSEP(1), -1);
}

TEST(CrossValidator, ResponseOfAnotherLengthAndEmptyData) {
  // A handler that shrinks the response: the missing predictions count as 0.
  Fixture f(4, {std::vector<double>(4, 1), std::vector<double>(4, 0)});
  f.cv.OnModelApplyRequest = [](plat::TObject*, int32_t, const TDoubleArray&, TDoubleArray& resp) {
    resp.assign(1, 1.0);
  };
  ASSERT_TRUE(f.cv.Execute());
  EXPECT_EQ(f.cv.TPRate(1), 1);
  EXPECT_EQ(f.cv.FPRate(2), 0);
  EXPECT_EQ(f.cv.RMSEP(2), 0);
  // No rows: nothing to do, nothing to divide by.
  TMatrix none;
  none.Resize(1, 0);
  f.cv.SetXMat(&none);
  f.cv.SetYMat(&none);
  EXPECT_TRUE(f.cv.Execute());
  EXPECT_EQ(f.cv.RMSEP(1), 0);
}

TEST(CrossValidator, ApplicationMatricesStayTheApplications) {
  auto x = std::make_unique<TMatrix>();
  auto y = std::make_unique<TMatrix>();
  {
    TCrossValidator cv;
    cv.SetXMat(x.get());
    cv.SetYMat(y.get());
    EXPECT_EQ(cv.XMat(), x.get());
  }
  // The validator is gone and the matrices live on; one freed while assigned is forgotten.
  x->SetVal(1, 1, 5);
  TCrossValidator cv;
  cv.SetXMat(x.get());
  cv.SetYMat(x.get());
  cv.OnModelApplyRequest = [](plat::TObject*, int32_t, const TDoubleArray&, TDoubleArray&) {};
  cv.OnModelCreateRequest = [](plat::TObject*, int32_t, const TIntArray&, bool& ok) { ok = true; };
  cv.SetYMat(y.get());  // x still held as XMat
  x.reset();
  EXPECT_EQ(cv.XMat(), nullptr);
  EXPECT_EQ(cv.YMat(), y.get());
  ExpectRaises(cv, "TCrossValidator.Execute: data matrix not assigned");
}
