/*
 * Tests TAssocArray, a table from text keys to Variant values whose entries are also reached by
 * 1-based index through GetKeys, Keys, GetValues and their setters. The tests cover how IgnoreCase
 * shapes stored and looked-up keys, the reordering that Remove causes, and the conversions behind
 * ResolveAsNumber, ResolveAsInt and ResolveAsString. They also cover indexes outside the table,
 * growth by Granularity, and Assign between arrays.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/plat_variant.h"
#include "qelcore/Qel_dstruct/TAssocArray.h"

using namespace Qel_dstruct;
using plat::Variant;

TEST(AssocArray, CaseOfKeys) {
  TAssocArray blind;
  EXPECT_TRUE(blind.IgnoreCase());
  // A new array ignores case and grows by 1024 entries.
  EXPECT_EQ(blind.Granularity(), 1024);
  blind.Add("Key", int32_t{1});
  EXPECT_EQ(blind.Resolve("KEY").AsInteger(), 1);
  // With case ignored, Add stores the key in lower case, so "Key" comes back as "key".
  EXPECT_EQ(blind.GetKeys(1), "key");
  blind.Add("kEY", int32_t{2});  // the same key: the value is replaced
  EXPECT_EQ(blind.NumEntries(), 1);
  EXPECT_EQ(blind.ResolveAsInt("key"), 2);
  // SetKeys stores the key as given, yet it is still found without case.
  blind.SetKeys(1, "MiXed");
  EXPECT_EQ(blind.Keys(1), "MiXed");
  EXPECT_EQ(blind.ResolveAsInt("mixed"), 2);

  TAssocArray exact;
  exact.SetIgnoreCase(false);
  exact.Add("Key", int32_t{1});
  exact.Add("KEY", int32_t{2});
  EXPECT_EQ(exact.NumEntries(), 2);
  EXPECT_EQ(exact.GetKeys(1), "Key");
  // A missing key resolves to a Null variant rather than raising.
  EXPECT_TRUE(plat::VarIsNull(exact.Resolve("key")));
}

TEST(AssocArray, RemoveMovesTheLastEntry) {
  TAssocArray a;
  a.Add("one", int32_t{1});
  a.Add("two", int32_t{2});
  a.Add("three", int32_t{3});
  EXPECT_FALSE(a.Remove("four"));
  // Removing index 1 moves the last entry, "three", into its slot, so insertion order is not kept.
  EXPECT_TRUE(a.Remove("ONE"));
  ASSERT_EQ(a.NumEntries(), 2);
  EXPECT_EQ(a.GetKeys(1), "three");
  EXPECT_EQ(a.GetValues(1).AsInteger(), 3);
  EXPECT_EQ(a.GetKeys(2), "two");
  EXPECT_TRUE(a.Remove("two"));
  EXPECT_TRUE(a.Remove("three"));
  EXPECT_EQ(a.NumEntries(), 0);
  // Removing an absent key, or removing from an empty array, returns false.
  EXPECT_FALSE(a.Remove("three"));
}

TEST(AssocArray, ResolveByType) {
  TAssocArray a;
  a.Add("text", "3,5 m");
  a.Add("point", "-2.5e1x");
  a.Add("bool", true);
  a.Add("cur", plat::VarAsType(Variant(2.75), plat::varCurrency));
  a.Add("half", 2.5);
  a.Add("single", 3.5f);
  a.Add("byte", uint8_t{200});
  a.Add("int64", int64_t{-7});
  a.Add("null", plat::Null());

  struct Case {
    const char* key;
    double number;
    int32_t integer;
    const char* text;
  };
  // Doubles go to Integer with round-half-to-even, so 2.5 gives 2 and 3.5 gives 4. From text,
  // ResolveAsInt takes the leading integer ("-2.5e1x" gives -2) while ResolveAsNumber takes the
  // leading number, reading a comma as the decimal point ("3,5 m" gives 3.5). Null and absent keys
  // both give 0, 0 and "".
  for (const Case& c :
       {Case{"text", 3.5, 3, "3,5 m"}, Case{"point", -25, -2, "-2.5e1x"}, Case{"bool", 0, 0, "True"},
        Case{"cur", 2.75, 0, "2.75"}, Case{"half", 2.5, 2, "2.5"}, Case{"single", 3.5, 4, "3.5"},
        Case{"byte", 200, 200, "200"}, Case{"int64", -7, -7, "-7"}, Case{"null", 0, 0, ""}, Case{"absent", 0, 0, ""}}) {
    EXPECT_EQ(a.ResolveAsNumber(c.key), c.number) << c.key;
    EXPECT_EQ(a.ResolveAsInt(c.key), c.integer) << c.key;
    EXPECT_EQ(a.ResolveAsString(c.key), c.text) << c.key;
  }
  // 2^40 is held exactly as a double but exceeds the 32-bit Integer range, as does 3e9, so
  // ResolveAsInt raises.
  a.Add("big", int64_t{1} << 40);
  EXPECT_EQ(a.ResolveAsNumber("big"), 1099511627776.0);
  EXPECT_THROW(a.ResolveAsInt("big"), plat::EVariantError);
  a.Add("real", 3e9);
  EXPECT_THROW(a.ResolveAsInt("real"), plat::EVariantError);

  // Texts hold the Integer range exactly, and beyond it raise as numbers do.
  for (const auto& [text, value] : std::initializer_list<std::pair<const char*, int32_t>>{
           {"2147483647", 2147483647}, {"  -2147483648 m", INT32_MIN}, {"+000000000000042x", 42}, {"-", 0}, {"", 0}}) {
    // Adding the existing key "t" again replaces its value. Leading spaces, a sign and leading
    // zeros are accepted, trailing text is ignored, and a lone "-" or "" gives 0.
    a.Add("t", text);
    EXPECT_EQ(a.ResolveAsInt("t"), value) << text;
  }
  // 2147483648 and -2147483649 are one beyond each end of the range; the 30-digit text must raise
  // rather than wrap.
  for (const char* text :
       {"99999999999", "2147483648", "-2147483649", " 4294967296", "123456789012345678901234567890"}) {
    a.Add("t", text);
    EXPECT_THROW(a.ResolveAsInt("t"), plat::EVariantError) << text;
  }
}

TEST(AssocArray, OutsideIndexes) {
  TAssocArray a;
  a.Add("k", int32_t{5});
  for (int32_t ix : {0, 2, -1}) {
    // Outside 1..NumEntries, the getters give an empty text Variant (varUString, not Null) and an
    // empty key, and both setters do nothing.
    const Variant v = a.GetValues(ix);
    EXPECT_EQ(plat::VarType(v), plat::varUString) << ix;
    EXPECT_EQ(v.AsString(), "") << ix;
    EXPECT_EQ(a.GetKeys(ix), "") << ix;
    a.SetKeys(ix, "x");
    a.SetValues(ix, int32_t{9});
  }
  EXPECT_EQ(a.NumEntries(), 1);
  EXPECT_EQ(a.GetKeys(1), "k");
  // A value set by index may change type, here from integer to text.
  a.SetValues(1, "five");
  EXPECT_EQ(a.ResolveAsString("k"), "five");
}

TEST(AssocArray, GrowthAndGranularity) {
  TAssocArray a;
  // A granularity of 0 or less is ignored.
  a.SetGranularity(0);
  a.SetGranularity(-5);
  EXPECT_EQ(a.Granularity(), 1024);
  a.SetGranularity(2);
  a.Clear();
  // With a granularity of 2, seven adds make the table grow several times; all keys stay reachable
  // without case.
  for (int32_t i = 0; i < 7; ++i) a.Add("k" + std::to_string(i), i);
  EXPECT_EQ(a.NumEntries(), 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(a.ResolveAsInt("K" + std::to_string(i)), i);
  a.Clear();
  EXPECT_EQ(a.NumEntries(), 0);
  EXPECT_TRUE(plat::VarIsNull(a.Resolve("k1")));
}

TEST(AssocArray, Assign) {
  TAssocArray src;
  src.SetName("src");
  src.SetGranularity(3);
  src.SetIgnoreCase(false);
  src.SetDataID("ids");
  src.Add("A", 1.5);
  src.Add("B", "two");

  TAssocArray dst;
  dst.Add("old", int32_t{0});
  // Assign replaces dst's entries and copies granularity, case setting and DataID; the source
  // keeps its entries.
  dst.Assign(&src);
  EXPECT_EQ(dst.NumEntries(), 2);
  EXPECT_EQ(dst.Granularity(), 3);
  EXPECT_FALSE(dst.IgnoreCase());
  EXPECT_EQ(dst.DataID(), "ids");
  EXPECT_EQ(dst.ResolveAsNumber("A"), 1.5);
  EXPECT_TRUE(plat::VarIsNull(dst.Resolve("old")));
  dst.Add("C", int32_t{3});  // grows from the exact size
  EXPECT_EQ(dst.GetKeys(3), "C");
  EXPECT_EQ(src.NumEntries(), 2);

  plat::TComponent other;
  // Assign between a TAssocArray and a plain TComponent raises EConvertError in both directions.
  EXPECT_THROW(dst.Assign(&other), plat::EConvertError);
  EXPECT_THROW(other.Assign(&dst), plat::EConvertError);
}
