/*
 * Tests the CPUID helpers against a fake processor and against the host. TFakeProcessor overrides
 * IdSupport and Execute, so every helper under test gets its registers from the FLeaves map and
 * each query adds to FExecuted. Chars and SetBrand pack text into register values. Sample builds
 * one full set of basic, extended and brand leaves, which the other tests start from and then
 * change. The host test splits its checks on whether the build targets x86-64.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_cpuid.h"
#include "qelcore/Qel_cpuid/internal/processor.h"

using namespace Qel_cpuid;
using namespace Qel_cpuid::internal;

namespace {

// A processor that answers from a table of leaves (absent leaves give zeros).
class TFakeProcessor : public TProcessor {
 public:
  explicit TFakeProcessor(bool support = true) : FSupport(support) {}
  bool IdSupport() const override { return FSupport; }
  TCpuIdRegs Execute(uint32_t Leaf) const override {
    // FExecuted is mutable so that this const override can count calls; WithoutTheInstruction uses
    // the count to show that no leaf was queried.
    ++FExecuted;
    const auto it = FLeaves.find(Leaf);
    // A value-initialised TCpuIdRegs, so any leaf missing from the map reads as all-zero
    // registers.
    return it == FLeaves.end() ? TCpuIdRegs{} : it->second;
  }
  std::map<uint32_t, TCpuIdRegs> FLeaves;
  mutable int FExecuted = 0;

 private:
  bool FSupport;
};

uint32_t Chars(const char* four) {
  uint32_t v = 0;
  // Copies exactly four bytes, so the argument must have at least four; an embedded zero byte is
  // copied like any other.
  std::memcpy(&v, four, 4);  // lowest byte first, as CPUID gives text
  return v;
}

// Sets the brand leaves 80000002..80000004 from a text padded with zero bytes to 48.
void SetBrand(TFakeProcessor& cpu, std::string brand48) {
  // Pads or cuts the text to 48 bytes, which is 3 leaves of 4 registers of 4 bytes, so every brand
  // register is set.
  brand48.resize(48, '\0');
  for (uint32_t i = 0; i < 3; ++i) {
    const char* p = brand48.data() + 16 * i;
    // Leaf 0x80000002 + i takes bytes 16*i to 16*i+15, filling the four register fields in their
    // declared order.
    cpu.FLeaves[0x80000002u + i] = {Chars(p), Chars(p + 4), Chars(p + 8), Chars(p + 12)};
  }
}

TFakeProcessor Sample() {
  TFakeProcessor cpu;
  // The first value, 0x0D, is the highest basic leaf. VendorString must give "GenuineIntel", so it
  // joins the second, fourth and third values in that order.
  cpu.FLeaves[0] = {0x0D, Chars("Genu"), Chars("ntel"), Chars("ineI")};
  // The low byte of the second value is the brand ID 0x5A. SerialNumber joins the first, fourth
  // and third values as hex.
  cpu.FLeaves[1] = {0x000306A9, 0x01100800 | 0x5A, 0x7FBAE3FF, 0xBFEBFBFF};
  // Raising the highest extended leaf to 0x80000008 lets the helpers read 80000001 through
  // 80000004.
  cpu.FLeaves[0x80000000u] = {0x80000008u, 0, 0, 0};
  cpu.FLeaves[0x80000001u] = {0, 0, 0x00000001, 0x28100800};
  SetBrand(cpu, "       Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz");
  return cpu;
}

}  // namespace

TEST(CpuId, RegistersOfAKnownProcessor) {
  const TFakeProcessor cpu = Sample();
  EXPECT_EQ(VendorString(cpu), "GenuineIntel");
  EXPECT_EQ(Signature(cpu), 0x000306A9u);
  EXPECT_EQ(FeatureSet(cpu), 0xBFEBFBFFu);
  EXPECT_EQ(ExtendedFeatureSet(cpu), 0x28100800u);
  EXPECT_EQ(BrandID(cpu), 0x5A);
  // Eight upper-case hex digits each, for eax of leaf 1, then edx, then ecx.
  EXPECT_EQ(SerialNumber(cpu), "000306A9BFEBFBFF7FBAE3FF");
  EXPECT_EQ(MarketName(cpu), "Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz");
}

TEST(CpuId, SignatureFields) {
  struct Case {
    uint32_t sig;
    int32_t type, family, exFamily, model, exModel, stepping;
  };
  // The fields are raw bit ranges. For 0x000306A9, bits 0-3 give stepping 9, bits 4-7 give model
  // 0xA = 10, bits 8-11 give family 6, bits 12-13 give type 0 and bits 16-19 give exModel 3. For
  // 0x00A20F12, family stays 15 and exFamily is 0x0A = 10; the two are not combined.
  for (const Case& c : {Case{0x000306A9, 0, 6, 0, 10, 3, 9}, Case{0x00A20F12, 0, 15, 10, 1, 2, 2},
                        Case{0x00001532, 1, 5, 0, 3, 0, 2}, Case{0, 0, 0, 0, 0, 0, 0}}) {
    EXPECT_EQ(SignatureType(c.sig), c.type) << std::hex << c.sig;
    EXPECT_EQ(SignatureFamily(c.sig), c.family) << std::hex << c.sig;
    EXPECT_EQ(SignatureExFamily(c.sig), c.exFamily) << std::hex << c.sig;
    EXPECT_EQ(SignatureModel(c.sig), c.model) << std::hex << c.sig;
    EXPECT_EQ(SignatureExModel(c.sig), c.exModel) << std::hex << c.sig;
    EXPECT_EQ(SignatureStepping(c.sig), c.stepping) << std::hex << c.sig;
  }
}

TEST(CpuId, WithoutTheInstruction) {
  TFakeProcessor none(false);
  // The unary + turns each captureless lambda into a plain function pointer, so the braced list
  // has one element type.
  for (auto routine : {+[](const TProcessor& p) { Signature(p); }, +[](const TProcessor& p) { VendorString(p); },
                       +[](const TProcessor& p) { MarketName(p); }, +[](const TProcessor& p) { SerialNumber(p); }}) {
    try {
      routine(none);
      ADD_FAILURE() << "no exception";
    } catch (const EQELCpuIdError& e) {
      EXPECT_STREQ(e.what(), "Cannot acquire CPU information (CPUID not supported)");
    }
  }
  // No leaf was executed, so the support check comes before any Execute call.
  EXPECT_EQ(none.FExecuted, 0);
}

TEST(CpuId, LeavesBeyondTheHighest) {
  TFakeProcessor basicOnly;
  // The first value, 1, makes leaf 1 the highest basic leaf, so leaf 2 is refused. Leaf 0x80000000
  // is absent and reads as zero, so no extended leaf is allowed.
  basicOnly.FLeaves[0] = {1, Chars("Genu"), Chars("ntel"), Chars("ineI")};
  basicOnly.FLeaves[1] = {0x000306A9, 0, 0, 0};
  EXPECT_EQ(Signature(basicOnly), 0x000306A9u);
  // Leaf 80000000 answers with no extended range: the extended leaves are refused.
  for (uint32_t leaf : {2u, 0x80000001u, 0x80000002u}) {
    try {
      CheckedCpuId(basicOnly, leaf);
      ADD_FAILURE() << std::hex << leaf;
    } catch (const EQELCpuIdError& e) {
      EXPECT_STREQ(e.what(), "CPUID: execution level not supported");
    }
  }
  // Now 0x80000001 is allowed, but MarketName needs 0x80000002 to 0x80000004 and still throws.
  basicOnly.FLeaves[0x80000000u] = {0x80000001u, 0, 0, 0};
  EXPECT_NO_THROW(CheckedCpuId(basicOnly, 0x80000001u));
  EXPECT_THROW(MarketName(basicOnly), EQELCpuIdError);
}

TEST(CpuId, TextEdgeCases) {
  TFakeProcessor cpu = Sample();
  // A zero byte inside the vendor text makes VendorString give "Unknown".
  cpu.FLeaves[0].ebx = Chars("Ge\0u");
  EXPECT_EQ(VendorString(cpu), "Unknown");

  SetBrand(cpu, std::string(48, ' '));
  EXPECT_EQ(MarketName(cpu), "");
  // Tabs, control bytes and spaces at both ends are trimmed.
  SetBrand(cpu, "\t\1 Brand ");
  EXPECT_EQ(MarketName(cpu), "Brand");
  SetBrand(cpu, std::string(30, ' ') + "AB\tCD  ");
  // A tab inside the brand text gives "unknown", in lower case unlike VendorString.
  EXPECT_EQ(MarketName(cpu), "unknown");
}

TEST(CpuId, HostProcessor) {
  EXPECT_FALSE(CPU_FDIVBugPresent());
  EXPECT_GE(CPU_Count(), 1);
  EXPECT_EQ(CPUFeatureNames[cpuft_fpu], "Floating Point Unit");
  EXPECT_EQ(CPUFeatureNames[cpuft_3dnow], "3DNow! instructions available");
  // A zero argument gives 0 on every platform.
  EXPECT_EQ(CPU_Speed(0), 0.0f);
#if defined(__x86_64__)
  ASSERT_TRUE(CPU_IDSupport());
  EXPECT_EQ(CPU_VendorString().size(), 12u);
  const uint32_t sig = CPU_Signature();
  EXPECT_EQ(CPU_Family(), SignatureFamily(sig));
  EXPECT_EQ(CPU_Model(), SignatureModel(sig));
  EXPECT_EQ(CPU_Stepping(), SignatureStepping(sig));
  // OverDrive holds exactly when the signature type is 1.
  EXPECT_EQ(CPU_OverDrive(), CPU_Type() == 1);
  EXPECT_TRUE(CPU_FeatureSet() & (1u << cpuft_tsc));
  // The serial number starts with the signature as eight hex digits, as in the fake case.
  EXPECT_EQ(CPU_SerialNumber().substr(0, 8), plat::IntToHex(static_cast<plat::Int64>(sig), 8));
  // Only that the counter ran: its rate depends on the machine and its load.
  EXPECT_GT(CPU_Speed(5), 0.0f);
#else
  // Without x86-64 there is no CPUID: helpers that read leaves throw, and speed measuring gives 0.
  EXPECT_FALSE(CPU_IDSupport());
  EXPECT_THROW(CPU_Signature(), EQELCpuIdError);
  EXPECT_EQ(CPU_Speed(5), 0.0f);
#endif
}
