/*
 * Tests TByteMatrix, a grid of bytes addressed by 1-based column and row that returns DefaultValue
 * for reads outside the grid. Changes to cells, bits, size and fill call OnChange, and each test
 * counts those calls. The tests also cover mirroring, CombineWith and Assign.
 */
#include <gtest/gtest.h>

#include "qelcore/Qel_dstruct.h"

using namespace Qel_dstruct;

TEST(TByteMatrix, ResizeKeepsCellsAndReadsOutsideGiveTheDefault) {
  TByteMatrix m;
  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };
  // A new matrix is 1 by 1 and holds 0.
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.GetByte(1, 1), 0);
  m.SetByte(1, 1, 7);
  m.SetDefaultValue(9);
  events = 0;

  // A resize to the current size, or to a count below 1, returns false and fires no event; a real
  // resize fires exactly one.
  EXPECT_FALSE(m.Resize(1, 1));
  EXPECT_FALSE(m.Resize(0, 3));
  EXPECT_FALSE(m.Resize(3, -1));
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(m.Resize(3, 2));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(m.GetByte(1, 1), 7);
  EXPECT_EQ(m.GetByte(3, 2), 0);  // new cells are 0, not the default
  EXPECT_EQ(m.GetByte(4, 1), 9);
  // Index 0 is outside the grid too and gives the default.
  EXPECT_EQ(m.GetByte(0, 1), 9);
  EXPECT_EQ(m.GetByte(1, 3), 9);

  m.SetByte(3, 2, 5);
  m.SetByte(4, 1, 1);  // outside: ignored, no event
  EXPECT_EQ(events, 2);
  // Counts below 1 are ignored, and the matrix and its cells stay as they were.
  m.SetNrCols(0);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.GetByte(1, 1), 7);
  m.SetNrRows(-3);
  EXPECT_EQ(m.NrOfRows(), 1);
}

TEST(TByteMatrix, Bits) {
  TByteMatrix m;
  m.Resize(2, 2);
  m.SetDefaultValue(0x80);
  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };
  // Bit numbers run from 0 to 7; bit 8, bit -1 and cells outside the grid are ignored and fire no
  // event.
  m.SetBit(1, 1, 8, true);
  m.SetBit(1, 1, -1, true);
  m.SetBit(3, 1, 0, true);
  m.ToggleBit(1, 3, 0);
  EXPECT_EQ(events, 0);
  // Cell (1,1) still reads 0, because SetDefaultValue does not change the cells already there.
  EXPECT_EQ(m.GetByte(1, 1), 0);
  EXPECT_FALSE(m.GetBit(1, 1, 8));
  EXPECT_TRUE(m.GetBit(5, 5, 7));  // outside: the default's bits

  m.SetBit(2, 1, 3, true);
  m.ToggleBit(2, 1, 0);
  // Bit 3 and bit 0 give 0x08 | 0x01 = 0x09.
  EXPECT_EQ(m.GetByte(2, 1), 0x09);
  m.ToggleBit(2, 1, 3);
  m.SetBit(2, 1, 0, false);
  EXPECT_EQ(m.GetByte(2, 1), 0);
  // Each of the four changes fires once.
  EXPECT_EQ(events, 4);
}

TEST(TByteMatrix, FillMirrorAndCombine) {
  TByteMatrix m;
  m.Resize(3, 2);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) m.SetByte(x, y, static_cast<uint8_t>(10 * x + y));
  // Cell (x,y) held 10x + y; mirroring swaps columns 1 and 3 and keeps column 2, so (1,1) reads
  // 31.
  m.MirrorColumns();
  EXPECT_EQ(m.GetByte(1, 1), 31);
  EXPECT_EQ(m.GetByte(2, 2), 22);
  EXPECT_EQ(m.GetByte(3, 2), 12);
  m.MirrorRows();
  EXPECT_EQ(m.GetByte(1, 1), 32);
  EXPECT_EQ(m.GetByte(3, 2), 11);

  TByteMatrix other;
  other.Resize(2, 3);
  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };
  m.CombineWith(&other, loAND);  // other counts: nothing
  EXPECT_EQ(m.GetByte(1, 1), 32);
  other.Resize(3, 2);
  other.Fill(0x0F);
  // ANDNot with 0x0F keeps the high nibble: 32 & 0xF0 = 32 and 22 & 0xF0 = 16. CombineWith fires
  // no event, while Fill fires one.
  m.CombineWith(&other, loANDNot);
  EXPECT_EQ(m.GetByte(1, 1), 32 & 0xF0);
  EXPECT_EQ(m.GetByte(2, 1), 22 & 0xF0);
  EXPECT_EQ(events, 0);
  m.Fill(3);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(m.GetByte(3, 2), 3);

  TByteMatrix copy;
  m.SetDefaultValue(4);
  // Assign copies the counts, cells, default and OnChange handler, so a change to copy counts in
  // m's events while m's cells stay unchanged.
  copy.Assign(&m);
  EXPECT_EQ(copy.NrOfColumns(), 3);
  EXPECT_EQ(copy.GetByte(2, 2), 3);
  EXPECT_EQ(copy.DefaultValue(), 4);
  copy.SetByte(1, 1, 0);  // with m's handler
  EXPECT_EQ(events, 2);
  EXPECT_EQ(m.GetByte(1, 1), 3);
}
