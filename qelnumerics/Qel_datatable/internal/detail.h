// Internal helpers of the data table's source files; not part of the public interface.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "qelnumerics/Qel_datatable/types.h"

namespace Qel_datatable::internal {

// Holds an event handler off for its lifetime and puts it back, also when an
// exception passes.
template <typename TEvent>
class TSilencedEvent {
 public:
  explicit TSilencedEvent(TEvent& Event) : FEvent(Event), FSaved(std::move(Event)) { FEvent = nullptr; }
  ~TSilencedEvent() { FEvent = std::move(FSaved); }
  TSilencedEvent(const TSilencedEvent&) = delete;
  TSilencedEvent& operator=(const TSilencedEvent&) = delete;

 private:
  TEvent& FEvent;
  TEvent FSaved;
};

// The five notifications of a table (data, setup, names, attributes, cell states), held
// off together for the lifetime of the object.
template <typename TTable>
struct TSilencedTableEvents {
  explicit TSilencedTableEvents(TTable& T)
      : Change(T.OnChange),
        Setup(T.OnChangeSetup),
        Names(T.OnChangeNames),
        Attrib(T.OnChangeAttrib),
        States(T.OnChangeCellState) {}
  TSilencedEvent<decltype(TTable::OnChange)> Change, Setup, Names, Attrib, States;
};

// Runs Body, then Close, which also runs when Body raises (and the exception then passes
// on): the closing events of a bulk operation fire however it ends.
template <typename TBody, typename TClose>
void RunThenClose(TBody&& Body, TClose&& Close) {
  try {
    Body();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

// Nearest integer, halves to even, as a Double; NaN and infinities pass unchanged.
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

// The category a stored value names: its rounded value when that lies in
// 1..MaxNominalIDs, else 0.
inline int32_t CategoryOf(double x) {
  const double r = RoundHalfEven(x);
  return r >= 1 && r <= MaxNominalIDs ? static_cast<int32_t>(r) : 0;
}

inline bool IsNumberState(uint8_t State) { return (State & 3) == 0; }
// A number cell whose state shares one of bits 2 to 7 with Mask.
inline bool IsMarkedState(uint8_t State, uint8_t Mask) {
  return IsNumberState(State) && ((State >> 2) & (Mask >> 2)) != 0;
}
inline bool IsNumericScale(TMScaleType t) { return t == stInterval || t == stRatio; }
inline bool IsCategoricalScale(TMScaleType t) { return t == stNominal || t == stOrdinal; }

inline std::string CutText(const std::string& Text, size_t Capacity) {
  return Text.size() > Capacity ? Text.substr(0, Capacity) : Text;
}

}  // namespace Qel_datatable::internal
