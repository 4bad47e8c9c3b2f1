// Shared by the data table's tests: an event recorder and a check that a table's parts
// agree in size.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"

namespace datatable_test {

// Records the table's events in the order they fire; a wrong Sender is noted.
struct TEventLog {
  std::vector<std::string> Events;
  const Qel_datatable::TDataTable* Expected = nullptr;
  bool WrongSender = false;

  void Hook(Qel_datatable::TDataTable& t) {
    Expected = &t;
    auto note = [this](const char* what) {
      return [this, what](plat::TObject* s) {
        WrongSender |= s != Expected;
        Events.push_back(what);
      };
    };
    t.OnChange = note("Change");
    t.OnChangeSetup = note("Setup");
    t.OnChangeNames = note("Names");
    t.OnChangeAttrib = note("Attrib");
    t.OnChangeCellState = note("CellState");
    t.OnResize = [this](plat::TObject* s, int32_t oc, int32_t orw, int32_t nc, int32_t nr) {
      WrongSender |= s != Expected;
      Events.push_back("Resize " + std::to_string(oc) + "," + std::to_string(orw) + "," + std::to_string(nc) + "," +
                       std::to_string(nr));
    };
    t.OnSortExchange = [this](plat::TObject* s, uint8_t what, int32_t i1, int32_t i2, int32_t first, int32_t last) {
      WrongSender |= s != Expected;
      Events.push_back("Exchange " + std::to_string(what) + ":" + std::to_string(i1) + "," + std::to_string(i2) + "," +
                       std::to_string(first) + "," + std::to_string(last));
    };
  }
  int Count(const std::string& what) const { return static_cast<int>(std::count(Events.begin(), Events.end(), what)); }
  // The last n events.
  std::vector<std::string> Tail(size_t n) const {
    return {Events.end() - static_cast<std::ptrdiff_t>(std::min(n, Events.size())), Events.end()};
  }
  // The events by kind alone, without the sizes and indices they carry.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const auto& e : Events) kinds.push_back(e.substr(0, e.find(' ')));
    return kinds;
  }
  // The events without the per-cell OnChange of writes through the matrix.
  std::vector<std::string> Without(const std::string& what) const {
    std::vector<std::string> rest;
    std::copy_if(Events.begin(), Events.end(), std::back_inserter(rest), [&](const auto& e) { return e != what; });
    return rest;
  }
};

// Every part of the table answers for every cell and header of its size, and the matrix
// has that size too.
inline void ExpectConsistent(const Qel_datatable::TDataTable& t) {
  ASSERT_EQ(t.NumericData->NrOfColumns(), t.NrOfColumns());
  ASSERT_EQ(t.NumericData->NrOfRows(), t.NrOfRows());
  Qel_qelbase::TDouble2DArray values;
  t.CopyDataToArray(values);
  ASSERT_EQ(values.size(), static_cast<size_t>(t.NrOfColumns()));
  // The fingerprints walk every name, attribute, scale and state by the counts.
  EXPECT_EQ(t.CRCofNamesAndAttributes().size(), 64u);
  EXPECT_EQ(t.CRCofCellStates().size(), 64u);
}

}  // namespace datatable_test
