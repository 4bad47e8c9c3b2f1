// What the desktop tests of the table editor's right-button menu share: a table that fills
// its window, every cell a value of its own, its values, and where a row of a menu lies.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_ntabed.h"

namespace ntabed_menu_helpers {

inline constexpr int Width = 720, Height = 520, Cols = 14, Rows = 25;

// A table editor filling F, placed at (Left, Top), with rows 1 to 5 selected as far as the
// window shows them.
inline Qel_ntabed::TNTabEd* FillTable(plat::TForm* F, int Left, int Top) {
  F->SetCaption("Table menu test");
  F->SetBounds(Left, Top, Width, Height);
  auto* ed = new Qel_ntabed::TNTabEd(F);
  ed->SetParent(F);
  ed->SetAlign(plat::alClient);
  ed->Redimension(Cols, Rows);
  for (int r = 1; r <= Rows; ++r)
    for (int c = 1; c <= Cols; ++c) ed->SetElem(c, r, (r - 1) * Cols + c);
  ed->SetSelection({2, 1, 9, 5});
  return ed;
}

inline std::vector<double> Values(const Qel_ntabed::TNTabEd* Ed) {
  std::vector<double> out;
  for (int r = 1; r <= Rows; ++r)
    for (int c = 1; c <= Cols; ++c) out.push_back(Ed->Elem(c, r));
  return out;
}

// After Select All chose from the menu: every cell selected, none changed from Before.
inline void ExpectAllSelectedNoneChanged(Qel_ntabed::TNTabEd* Ed, const std::vector<double>& Before) {
  EXPECT_EQ(Values(Ed), Before) << "a menu's command changed cells";
  const plat::TGridRect s = Ed->Selection();
  EXPECT_EQ(s.Right - s.Left + 1, Cols) << "Select All did not run";
  EXPECT_EQ(s.Bottom - s.Top + 1, Rows) << "Select All did not run";
}

// The middle of the row of the menu Menu whose caption is Caption, below the menu's top.
inline int RowMiddle(plat::TPopupMenu* Menu, const std::string& Caption) {
  plat::TBitmap picture;
  Menu->Items()->PaintItems(&picture);
  plat::TMenuItem* item = Menu->Items()->Find(Caption);
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.Height(); ++y)
    if (Menu->Items()->ItemAtY(y) == item) {
      if (top < 0) top = y;
      bottom = y;
    }
  return (top + bottom) / 2;
}

}  // namespace ntabed_menu_helpers
