// The read-only members of the core containers called on const objects: a feature matrix
// saved from a const reference reads back the same, and a memory stream copies itself out
// without moving.
#include <gtest/gtest.h>

#include <string>

#include "platform/plat_streams.h"
#include "qelcore/Qel_dstruct.h"

using Qel_dstruct::TFeatureMatrix;

TEST(ConstInterface, FeatureMatrixSavedFromConstReference) {
  TFeatureMatrix m0;
  ASSERT_TRUE(m0.Resize(2, 3));
  m0.SetFeatType(1, 1, Qel_dstruct::fkInteger);
  m0.SetFeatType(2, 2, Qel_dstruct::fkString);
  m0.SetFeatValint(1, 2, 42);
  m0.SetFeatValStr(2, 3, "blue");
  const TFeatureMatrix& m = m0;
  EXPECT_EQ(m.GetFeatValInt(1, 2), 42);
  EXPECT_EQ(m.FeatVal(2, 3), "blue");
  EXPECT_EQ(m.FeatVal(2, 1), "");

  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/const_interface_featmat.txt";
  m.Save(path);
  TFeatureMatrix back;
  ASSERT_EQ(back.Load(path), 0);
  ASSERT_EQ(back.NFeatures(), 2);
  ASSERT_EQ(back.NObjects(), 3);
  EXPECT_EQ(back.GetFeatValInt(1, 2), 42);
  EXPECT_EQ(back.FeatVal(2, 3), "blue");
}

TEST(ConstInterface, MemoryStreamCopiedOutFromConstReference) {
  plat::TMemoryStream s0;
  const std::string text = "abc";
  s0.WriteBuffer(text.data(), 3);
  s0.SetPosition(1);
  const plat::TMemoryStream& s = s0;
  plat::TMemoryStream out;
  s.SaveToStream(&out);
  ASSERT_EQ(out.Size(), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(out.Memory()), 3), "abc");
  EXPECT_EQ(s0.Position(), 1);
}
