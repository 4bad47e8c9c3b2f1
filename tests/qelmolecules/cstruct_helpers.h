// Small molecules for the connection-table tests: built from element symbols and bonds,
// or read from the reference SD files next to this header (written with an independent
// toolkit by tests/data/qelmolecules/make_cstruct_reference.py).
#pragma once

#include <array>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plat_files.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cstruct.h"

namespace cstruct_helpers {

using Qel_cstruct::TCTab;

struct Bond {
  int a, b, order = 1;
};

// Every bond is stored at both atoms with one order, in the first slots; the atoms past
// the last are empty.
inline void ExpectConsistent(const TCTab& t) {
  for (int i = 1; i <= t.NAtoms(); ++i) {
    const int n = t.GetNBonds(i);
    for (int k = 1; k <= 10; ++k) {
      const int other = t.GetConnTo(i, k);
      if (k > n) {
        EXPECT_EQ(other, 0) << "gap at atom " << i;
        continue;
      }
      ASSERT_TRUE(other >= 1 && other <= t.NAtoms() && other != i) << i;
      EXPECT_EQ(t.CheckConnect(other, i), t.GetTypConn(i, k)) << i << "-" << other;
    }
  }
  for (int i = t.NAtoms() + 1; i <= 63; ++i) EXPECT_EQ(t.GetAtNum(i), 0);
}

// Atoms by symbol (principal isotopes), bonds stored both ways.
inline void Build(TCTab& t, std::initializer_list<const char*> atoms, std::initializer_list<Bond> bonds) {
  t.Clear();
  for (const char* symbol : atoms) {
    Qel_cstruct::CTElem e;
    e.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(symbol));
    e.AtWeight = static_cast<uint16_t>(Qel_cdata::IntAtWeight(e.AtNum));
    t.AddAtom(e);
  }
  for (const Bond& b : bonds) t.MakeConnection(b.a, b.b, static_cast<uint8_t>(b.order));
}

// A ring of n atoms of one element, bonds 1-2, ..., n-1.
inline void Ring(TCTab& t, int n, int order = 1, const char* symbol = "C") {
  t.Clear();
  Qel_cstruct::CTElem e;
  e.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(symbol));
  e.AtWeight = static_cast<uint16_t>(Qel_cdata::IntAtWeight(e.AtNum));
  for (int i = 0; i < n; ++i) t.AddAtom(e);
  for (int i = 1; i <= n; ++i) t.MakeConnection(i, i % n + 1, static_cast<uint8_t>(order));
}

inline std::string DataPath(const std::string& name) {
  return std::string(QEL_TEST_DATA_DIR) + "/qelmolecules/" + name;
}

// Every record of an SD file, by name, in file order.
struct TRecords {
  std::vector<std::string> Names;
  std::map<std::string, std::unique_ptr<TCTab>> Tables;
  const TCTab& operator[](const std::string& name) const { return *Tables.at(name); }
};

inline TRecords ReadSD(const std::string& name) {
  TRecords records;
  plat::TextFile f;
  plat::AssignFile(f, DataPath(name));
  plat::Reset(f);
  Qel_cstruct::TProps props;
  while (!plat::Eof(f)) {
    auto t = std::make_unique<TCTab>();
    if (!t->ReadFromMDLSDFile(f, props)) break;
    records.Names.push_back(t->StrucName());
    records.Tables[t->StrucName()] = std::move(t);
  }
  plat::CloseFile(f);
  return records;
}

// One line of the reference file.
struct TReference {
  std::string Name, Counts;
  int Rings = 0;
  std::string Exact, AnyOrder;
};

inline std::vector<TReference> ReadReference() {
  std::vector<TReference> lines;
  std::ifstream in(DataPath("cstruct_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string part;
    while (std::getline(s, part, '|')) f.push_back(part);
    if (f.size() == 5) lines.push_back({f[0], f[1], std::stoi(f[2]), f[3], f[4]});
  }
  return lines;
}

}  // namespace cstruct_helpers
