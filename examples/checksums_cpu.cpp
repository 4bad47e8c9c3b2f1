// Checksums and encodings, a small associative array, combinations and permutations, and
// what the processor says about itself.
#include <cstdio>
#include <string>

#include "platform/plat_streams.h"
#include "qelcore/qelcore.h"

namespace {

// Copies all Size() bytes from the start of the stream's memory, whatever its current position,
// with an explicit length because the buffer carries no terminating zero.
std::string Text(plat::TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Element 0 holds the count and elements 1 to c[0] the items, each appended as decimal digits with
// no separator, so {3, 1, 2, 4} gives "124"; this reads unambiguously only while items stay below
// 10.
std::string Items(const Qel_dstruct::TCombination& c) {
  std::string s;
  for (int i = 1; i <= c[0]; ++i) s += std::to_string(c[i]);
  return s;
}

}  // namespace

int main() {
  using namespace Qel_dstruct;

  const std::string message = "The quick brown fox jumps over the lazy dog";
  const Qel_qelbase::TBytes bytes(message.begin(), message.end());
  const auto n = static_cast<int32_t>(bytes.size());
  std::printf("text       : %s\n", message.c_str());
  std::printf("CRC-16     : %04X (XMODEM)  %04X (CCITT)\n", CRC16ofBuffer(bytes, n, crcZModem),
              CRC16ofBuffer(bytes, n, crcCCITT));
  std::printf("CRC-32     : %08X\n", static_cast<unsigned>(CRC32ofBuffer(bytes, n)));
  std::printf("SHA-1      : %s\n", SHA1DigestToHex(SHA1FromString(message)).c_str());

  plat::TMemoryStream source, base64, base85, back;
  source.WriteBuffer(message.data(), n);
  // Rewind before each encoding so the encoder reads from the first byte instead of from where the
  // last write or read left the position.
  source.SetPosition(0);
  EncodeBase64(&source, &base64, false);
  source.SetPosition(0);
  EncodeASCII85(&source, &base85, false);
  std::printf("Base64     : %s\n", Text(base64).c_str());
  std::printf("base-85    : %s\n", Text(base85).c_str());
  // The encoder wrote to the end of base64, so it must be rewound before it is decoded.
  base64.SetPosition(0);
  const int32_t rc = DecodeBase64(&base64, &back);
  std::printf("decoded    : %s (status %d)\n", Text(back).c_str(), rc);

  TAssocArray capitals;
  capitals.Add("France", "Paris");
  capitals.Add("Japan", "Tokyo");
  // The value uses a comma before the decimals, and the lookups below spell the keys in a
  // different case from these Add calls.
  capitals.Add("Population of Tokyo", "13,96e6");
  std::printf("\nFRANCE -> %s, JAPAN -> %s, %s entries\n", capitals.ResolveAsString("FRANCE").c_str(),
              capitals.ResolveAsString("JAPAN").c_str(), std::to_string(capitals.NumEntries()).c_str());
  std::printf("population of Tokyo as a number: %.0f\n", capitals.ResolveAsNumber("population of tokyo"));

  // Zero-initialised, then count 3 and items 1, 2, 3; the do-while prints this starting set before
  // NextCombination first advances it, and stops when that returns false.
  TCombination c{};
  c[0] = 3;
  c[1] = 1, c[2] = 2, c[3] = 3;
  std::printf("\n3 out of 5:");
  do std::printf(" %s", Items(c).c_str());
  while (NextCombination(c, 5));
  std::printf("\npermutations of 1..4:");
  TCombination p{};
  p[0] = 4;
  // The permutation starts as 1, 2, 3, 4, which the do-while prints before the first
  // NextPermutation call.
  for (int i = 1; i <= 4; ++i) p[i] = static_cast<uint8_t>(i);
  do std::printf(" %s", Items(p).c_str());
  while (NextPermutation(p));
  const double data[] = {0.5, 2.25, 7.0, 2.75};
  // Both 2.25 and 2.75 lie 0.25 from 2.5, so the printed index shows how this tie is resolved.
  std::printf("\nnearest to 2.5 in 0.5 2.25 7 2.75: index %d\n", IndexOfNearestArrayValue(2.5, data));

  using namespace Qel_cpuid;
  std::printf("\nprocessors : %d\n", CPU_Count());
  if (!CPU_IDSupport()) {
    std::printf("this processor has no CPUID instruction\n");
    return 0;
  }
  std::printf("vendor     : %s\n", CPU_VendorString().c_str());
  // A failure to read the name raises EQELCpuIdError; it is caught so the remaining queries still
  // run.
  try {
    std::printf("name       : %s\n", CPU_MarketName().c_str());
  } catch (const EQELCpuIdError& e) {
    std::printf("name       : (%s)\n", e.what());
  }
  std::printf("signature  : %08X (family %d, model %d, extended model %d, stepping %d)\n", CPU_Signature(),
              CPU_Family(), CPU_Model(), CPU_ExModel(), CPU_Stepping());
  const uint32_t features = CPU_FeatureSet();
  // Shift binds tighter than &, so each feature is tested as bit number bit of the mask, and the
  // same number indexes CPUFeatureNames.
  for (int bit : {cpuft_fpu, cpuft_tsc, cpuft_cmov, cpuft_mmx, cpuft_simd, cpuft_simd2})
    std::printf("  %-3s %s\n", (features >> bit & 1) ? "yes" : "no", CPUFeatureNames[bit].c_str());
  std::printf("division flaw: %s\n", CPU_FDIVBugPresent() ? "present" : "absent");
  std::printf("clock      : about %.0f MHz\n", CPU_Speed(100));
  return 0;
}
