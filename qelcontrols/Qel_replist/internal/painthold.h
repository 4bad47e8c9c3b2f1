// Suppresses a report list's painting for a scope and restores the previous state through
// SetSuppressPaint, so that a batch of changes repaints once.
#pragma once

#include "qelcontrols/Qel_replist.h"

namespace Qel_replist {

struct PaintHold {
  TReportListView* v;
  bool was;
  explicit PaintHold(TReportListView* view) : v(view), was(view->SuppressPaint()) { v->SetSuppressPaint(true); }
  ~PaintHold() { v->SetSuppressPaint(was); }
};

}  // namespace Qel_replist
