/*
 * Tests for the TCTab connection table: creating and clearing it, per-atom accessors and the
 * OnChange event, entering and removing bonds, deleting atoms, copying and comparing tables, and
 * joining or linking fragments. Each test builds its table with the local Build helper, then
 * checks atom counts, bond orders at both ends and coordinates. Atom indices are 1-based, and a
 * table holds at most 63 atoms with ten neighbour slots each. The tests that edit bonds or atoms
 * end with ExpectConsistent from the shared helpers.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "qelmolecules/Qel_cstruct.h"
#include "tests/qelmolecules/cstruct_helpers.h"

using namespace Qel_cstruct;
using cstruct_helpers::ExpectConsistent;

namespace {

// A table of carbon atoms with the given single bonds entered both ways.
void Build(TCTab& t, int atoms, std::initializer_list<std::pair<int, int>> bonds, uint8_t order = 1) {
  // Clearing first makes each call replace whatever the table held before.
  t.Clear();
  for (int i = 0; i < atoms; ++i) {
    CTElem e;
    e.AtNum = 6;
    e.AtWeight = 12;
    // Atom n gets x = n-1 and y = 2(n-1), so an atom can be identified after renumbering: after a
    // deletion, GetCoords(2, 1) == 2.0 means the atom in slot 2 was built as atom 3.
    e.Coords = {float(i), float(2 * i), 0};
    // An ASSERT inside this void helper only returns from the helper, so the test goes on even if
    // the table is full.
    ASSERT_TRUE(t.AddAtom(e));
  }
  for (auto [a, b] : bonds) ASSERT_TRUE(t.MakeConnection(a, b, order));
}

}  // namespace

TEST(CTab, CreateAndClear) {
  TCTab t;
  EXPECT_EQ(t.NAtoms(), 0);
  EXPECT_EQ(t.CASNr(), "0-00-0");
  EXPECT_EQ(t.CoordUnits(), cuUnknown);
  CTElem cleared;
  ClearCTElem(cleared);
  EXPECT_EQ(cleared.AtDispAtb, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(t.GetAtomEntries(1).AtDispAtb, static_cast<int32_t>(0x80000000u));
  int events = 0;
  t.OnChange = [&](plat::TObject* s) {
    EXPECT_EQ(s, &t);
    ++events;
  };
  Build(t, 3, {{1, 2}});
  t.SetStrucName("x");
  t.Clear();
  EXPECT_EQ(events, 2);  // the two Clears; AddAtom and MakeConnection fire nothing
  EXPECT_EQ(t.NAtoms(), 0);
  EXPECT_EQ(t.StrucName(), "");
  // NAtoms is written directly but never beyond the entries.
  t.SetNAtoms(100);
  // The count is capped at 63, the table's capacity; AddAtomFullTable shows the same limit.
  EXPECT_EQ(t.NAtoms(), 63);
}

TEST(CTab, AccessorsIgnoreOutsideAndFireOnce) {
  TCTab t;
  Build(t, 2, {{1, 2}});
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  // Atomic numbers 0 and 104, atom 3 of a two-atom table, neighbour slot 11 and coordinate index 4
  // are all out of range, and none of these calls fires OnChange.
  t.SetAtNum(1, 0);
  t.SetAtNum(1, 104);
  t.SetAtNum(3, 8);
  t.SetConnTo(1, 11, 2);
  t.SetCoords(1, 4, 5);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(t.GetAtNum(1), 6);
  t.SetAtNum(1, 8);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(t.AtNum(1), 8);
  t.SetAtWeight(2, 257);  // wider than a byte
  EXPECT_EQ(t.AtWeight(2), 257);
  t.SetCharge(2, -2);
  EXPECT_EQ(t.AtCharge(2), -2);
  // An atom index of 0, an atom past the end, slot 0 and slot 11 each read as zero.
  EXPECT_EQ(t.GetAtNum(0) + t.GetAtNum(3) + t.GetConnTo(1, 0) + t.GetConnTo(1, 11), 0);
  EXPECT_EQ(t.GetCoords(2, 2), 2.0f);
  EXPECT_EQ(t.GetCoords(2, 0), 0.0f);
  // Reading an entry past NAtoms gives a cleared entry.
  EXPECT_EQ(t.GetAtomEntries(5).AtNum, 0);
}

TEST(CTab, CASNumberProperty) {
  TCTab t;
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  // The surrounding spaces are trimmed, and the binary form keeps only the digits: 7732-18-5
  // becomes 7732185.
  t.SetCASNr(" 7732-18-5 ");
  EXPECT_EQ(t.BinCASNr(), 7732185);
  EXPECT_EQ(t.CASNr(), "7732-18-5");
  // This number differs only in its last digit and is not taken, nor is the junk text; yet the
  // count of three events shows that each call fires OnChange.
  t.SetCASNr("7732-18-4");
  t.SetCASNr("junk");
  EXPECT_EQ(t.BinCASNr(), 7732185);
  EXPECT_EQ(events, 3);
  EXPECT_TRUE(t.CheckCASNr(64175));
}

TEST(CTab, BondQueries) {
  TCTab t;
  Build(t, 4, {{1, 2}, {2, 3}, {2, 4}});
  EXPECT_EQ(t.NBonds(2), 3);
  EXPECT_EQ(t.NBonds(9), 0);
  int at = 77;
  // The out parameter receives the atom with the most bonds; when no atom has a bond it is left as
  // it was (see 77 below).
  EXPECT_EQ(t.MaxNBonds(at), 3);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(1, 3), 0);
  EXPECT_EQ(t.CheckConnect(0, 3), 0);
  EXPECT_FALSE(t.ContainsUnconnectedAtom());
  EXPECT_EQ(t.AtomCount(6), 4);
  // Returns the first atom, counting from the given one, that has exactly one bond: from 2 the
  // search passes atom 2 with three bonds and stops at 3, and a start past the table gives 0.
  EXPECT_EQ(t.FindNextEndAtom(1), 1);
  EXPECT_EQ(t.FindNextEndAtom(2), 3);
  EXPECT_EQ(t.FindNextEndAtom(5), 0);
  TCTab lone;
  Build(lone, 2, {});
  at = 77;
  EXPECT_EQ(lone.MaxNBonds(at), 0);
  EXPECT_EQ(at, 77);
  EXPECT_TRUE(lone.ContainsUnconnectedAtom());
}

TEST(CTab, EnterConnAndMakeConnection) {
  TCTab t;
  Build(t, 12, {});
  for (int n = 2; n <= 11; ++n) t.EnterConn(1, n, 1);
  t.EnterConn(1, 12, 1);  // the eleventh is dropped
  EXPECT_EQ(t.NBonds(1), 10);
  EXPECT_EQ(t.CheckConnect(1, 12), 0);
  t.EnterConn(1, 5, 2);  // an existing bond takes the new order
  EXPECT_EQ(t.CheckConnect(1, 5), 2);
  // Atom 0 and atom 64 lie outside the table and are ignored.
  t.EnterConn(0, 5, 1);
  t.EnterConn(1, 64, 1);
  EXPECT_EQ(t.NBonds(1), 10);
  // The bonds were entered at atom 1 only; this call adds the matching entries at atoms 2 to 11.
  t.MakeSymmetricConnections();
  EXPECT_EQ(t.CheckConnect(5, 1), 2);
  // Removing a bond from a full list closes the list up.
  EXPECT_TRUE(t.MakeConnection(1, 2, 0));
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(t.GetConnTo(1, k), k + 2);
  EXPECT_EQ(t.GetConnTo(1, 10), 0);
  EXPECT_EQ(t.GetTypConn(1, 10), 0);
  // Returns false when there is no bond to remove, or when the atom does not exist.
  EXPECT_FALSE(t.MakeConnection(1, 2, 0));
  EXPECT_FALSE(t.MakeConnection(1, 13, 1));
  ExpectConsistent(t);
}

TEST(CTab, SymmetricTakesTheLowerAtomsOrder) {
  TCTab t;
  Build(t, 3, {});
  t.EnterConn(1, 2, 1);
  t.EnterConn(2, 1, 2);
  t.EnterConn(3, 2, 3);
  // Bond 1-2 is listed at both ends with orders 1 and 2, and the order stored at atom 1 wins; bond
  // 3-2 is listed only at atom 3 and is copied to atom 2.
  t.MakeSymmetricConnections();
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
  EXPECT_EQ(t.CheckConnect(2, 3), 3);
  ExpectConsistent(t);
}

TEST(CTab, AddAtomFullTable) {
  TCTab t;
  Build(t, 63, {});
  // The table already holds its 63 atoms, so the add fails and the count stays the same.
  EXPECT_FALSE(t.AddAtom(CTElem{}));
  EXPECT_EQ(t.NAtoms(), 63);
  // Neighbours may come later; display attributes stay cleared.
  TCTab u;
  CTElem a;
  a.AtNum = 8;
  a.AtDispAtb = 5;
  // A neighbour that does not exist yet is kept in the entry as given.
  a.ConnTo[0] = 2;
  a.TypConn[0] = 2;
  ASSERT_TRUE(u.AddAtom(a));
  EXPECT_EQ(u.CheckConnect(1, 2), 2);
  EXPECT_EQ(u.GetAtomEntries(1).AtDispAtb, static_cast<int32_t>(0x80000000u));
}

TEST(CTab, DeleteMiddleOfChainJoinsNeighbours) {
  TCTab t;
  Build(t, 3, {});
  t.MakeConnection(1, 2, 1);
  t.MakeConnection(2, 3, 2);
  // Deleting a middle atom bonds its two neighbours to each other, and the new bond's two ends
  // carry different orders.
  t.DeleteAtom(2);
  ASSERT_EQ(t.NAtoms(), 2);
  // Former atom 3 is now atom 2.
  EXPECT_EQ(t.CheckConnect(1, 2), 2);  // order of the former bond 2-3
  EXPECT_EQ(t.CheckConnect(2, 1), 1);  // order of the former bond 2-1
  EXPECT_EQ(t.GetCoords(2, 1), 2.0f);
}

TEST(CTab, DeleteMovesLastAtomIn) {
  TCTab t;
  Build(t, 5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 2}});
  CTElem five = t.GetAtomEntries(5);
  five.AtDispAtb = 0x123;
  t.SetAtomEntries(5, five);
  // The last atom moves into slot 1, display attribute included, and every reference to atom 5 now
  // points to 1, so ring bonds 5-4 and 5-2 become 1-4 and 1-2.
  t.DeleteAtom(1);
  ASSERT_EQ(t.NAtoms(), 4);
  EXPECT_EQ(t.GetAtomEntries(1).AtDispAtb, 0x123);
  EXPECT_EQ(t.GetCoords(1, 1), 4.0f);
  EXPECT_EQ(t.CheckConnect(1, 4), 1);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(4, 1), 1);
  EXPECT_EQ(t.GetAtomEntries(5).AtNum, 0);
  ExpectConsistent(t);
  // Index 0 and index 5, past the four atoms left, are ignored.
  t.DeleteAtom(0);
  t.DeleteAtom(5);
  EXPECT_EQ(t.NAtoms(), 4);
}

TEST(CTab, DeleteInRingDropsDuplicateBonds) {
  // Deleting a ring atom of a triangle must not leave the remaining bond twice.
  TCTab t;
  Build(t, 3, {{1, 2}, {2, 3}, {3, 1}});
  t.DeleteAtom(1);
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.NBonds(1), 1);
  EXPECT_EQ(t.NBonds(2), 1);
  ExpectConsistent(t);
}

TEST(CTab, DeleteNextToAFullListKeepsBondsAtBothEnds) {
  // Atom 1 bonded to 2..7; atom 2 also to 8..15. Deleting atom 1 frees one slot of atom
  // 2 and hands it five new neighbours: 3 and 4 fit, 5, 6 and 7 are stored at neither end.
  TCTab t;
  Build(t, 15,
        {{1, 2},
         {1, 3},
         {1, 4},
         {1, 5},
         {1, 6},
         {1, 7},
         {2, 8},
         {2, 9},
         {2, 10},
         {2, 11},
         {2, 12},
         {2, 13},
         {2, 14},
         {2, 15}});
  t.DeleteAtom(1);
  ASSERT_EQ(t.NAtoms(), 14);
  ExpectConsistent(t);
  EXPECT_EQ(t.NBonds(2), 10);
  for (int a : {3, 4}) EXPECT_EQ(t.CheckConnect(2, a), 1) << a;
  for (int a : {5, 6, 7}) {
    EXPECT_EQ(t.CheckConnect(a, 2), 0) << a;
    EXPECT_EQ(t.NBonds(a), 4) << a;  // the other former neighbours of atom 1
  }
}

TEST(CTab, RemoveHydrogen) {
  TCTab t;
  Build(t, 5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}});
  for (int i = 2; i <= 5; ++i) t.SetAtNum(i, 1);
  // Atoms with atomic number 1 are removed together with their bonds.
  t.RemoveHydrogen();
  EXPECT_EQ(t.NAtoms(), 1);
  EXPECT_EQ(t.GetAtNum(1), 6);
  EXPECT_EQ(t.NBonds(1), 0);
}

TEST(CTab, StripFromChains) {
  TCTab ring;
  Build(ring, 7, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}});
  // Atoms outside rings are removed and the count of those left is returned: the methyl atom goes
  // and six remain, while a chain such as butane loses every atom.
  EXPECT_EQ(ring.StripfromChains(), 6);
  TCTab butane;
  Build(butane, 4, {{1, 2}, {2, 3}, {3, 4}});
  EXPECT_EQ(butane.StripfromChains(), 0);
  EXPECT_EQ(butane.NAtoms(), 0);
}

TEST(CTab, CopyAndCompare) {
  TCTab a;
  Build(a, 4, {{1, 2}, {2, 3}, {3, 4}}, 2);
  a.SetStrucName("Butadiene");
  a.SetCoordUnits(cuAngstrom);
  a.SetBinCASNr(106990);
  a.SetAtFlag(2, 9);
  TCTab b;
  int events = 0;
  b.OnChange = [&](plat::TObject*) { ++events; };
  b.CopyFrom(&a);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(b.CompareWith(&a), 0);
  // Display attributes are not copied and not compared.
  CTElem first = a.GetAtomEntries(1);
  first.AtDispAtb = 7;
  a.SetAtomEntries(1, first);
  EXPECT_EQ(b.CompareWith(&a), 0);
  b.SetStrucName("BUTADIENE");
  EXPECT_EQ(b.CompareWith(&a), 0);  // names compare without regard to case
  b.SetCoords(2, 3, 1.5f);
  b.SetCharge(1, 1);
  // The coordinate change and the charge change set these two bits together.
  EXPECT_EQ(b.CompareWith(&a), 0x0800 | 0x0100);
  b.MakeConnection(1, 2, 1);
  // An extra bond sets 0x2000 and not 0x1000.
  EXPECT_EQ(b.CompareWith(&a) & 0x3000, 0x2000);
  b.DeleteAtom(4);
  EXPECT_EQ(b.CompareWith(&a) & 0x1001, 0x1001);
  TCTab c;
  // An empty table compared with four atoms sets all four low bits.
  EXPECT_EQ(c.CompareWith(&a) & 0x000F, 0x000F);
}

TEST(CTab, JoinFragmentFusesAtEqualFlags) {
  // Ethane joined with a C-O fragment whose carbon carries the flag of atom 2.
  TCTab t;
  Build(t, 2, {{1, 2}});
  t.SetAtFlag(2, 5);
  TCTab frag;
  Build(frag, 2, {{1, 2}});
  frag.SetAtFlag(1, 5);
  frag.SetAtNum(2, 8);
  frag.SetCharge(1, 1);
  const TCTab* src = &frag;
  // Fragment atom 1 shares flag 5 with atom 2, so the two atoms fuse and atom 2 takes the
  // fragment's charge; the oxygen is appended as atom 3, and the fragment itself is left as it
  // was.
  t.JoinFragment(src);
  ASSERT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.GetAtNum(3), 8);
  EXPECT_EQ(t.GetCharge(2), 1);
  EXPECT_EQ(t.CheckConnect(2, 3), 1);
  EXPECT_EQ(t.CheckConnect(3, 2), 1);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(frag.NAtoms(), 2);
  ExpectConsistent(t);
  // A fragment whose new atoms would not fit changes nothing.
  TCTab big;
  Build(big, 62, {});
  TCTab pair;
  Build(pair, 2, {{1, 2}});
  // Neither atom of the pair has a flag, so both would be new: 62 + 2 = 64 is over capacity, and
  // the join is refused as a whole.
  big.JoinFragment(&pair);
  EXPECT_EQ(big.NAtoms(), 62);
}

TEST(CTab, LinkFragment) {
  TCTab t;
  Build(t, 2, {{1, 2}});
  t.SetAtFlag(2, 3);
  TCTab frag;
  Build(frag, 2, {{1, 2}}, 2);
  frag.SetAtFlag(1, 3);
  // All atoms of the fragment are appended, keeping their double bond, and a single bond joins the
  // table's flagged atom 2 to the fragment's flagged atom, now atom 3.
  t.LinkFragment(&frag);
  ASSERT_EQ(t.NAtoms(), 4);
  EXPECT_EQ(t.CheckConnect(3, 4), 2);
  EXPECT_EQ(t.CheckConnect(2, 3), 1);
  EXPECT_EQ(t.CheckConnect(3, 2), 1);
  ExpectConsistent(t);
  TCTab thirty, forty;
  Build(thirty, 30, {});
  Build(forty, 40, {});
  // 30 + 40 = 70 atoms would not fit, so nothing is added.
  thirty.LinkFragment(&forty);
  EXPECT_EQ(thirty.NAtoms(), 30);
  // A table linked to itself.
  t.LinkFragment(&t);
  EXPECT_EQ(t.NAtoms(), 8);
  ExpectConsistent(t);
}
