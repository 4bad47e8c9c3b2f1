/*
 * Implements the public Qel_cpuid routines by handing the host processor to internal routines that
 * accept any TProcessor. Every register reading passes through CheckedCpuId, which first executes
 * the range's lowest leaf for its highest leaf and then the requested one. Text results are
 * assembled from register bytes, lowest byte first.
 */
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define QEL_HAVE_CPUID 1
#else
#define QEL_HAVE_CPUID 0
#endif

#include "platform/plat_sysutils.h"
#include "platform/plat_threads.h"
#include "qelcore/Qel_cpuid.h"
#include "qelcore/Qel_cpuid/internal/processor.h"

namespace Qel_cpuid {

namespace internal {

namespace {

class THostProcessor final : public TProcessor {
 public:
  bool IdSupport() const override {
#if QEL_HAVE_CPUID
    // On 32-bit processors this tests whether bit 21 of the flags can be changed; every
    // x86-64 processor has the instruction.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
  }

  TCpuIdRegs Execute([[maybe_unused]] uint32_t Leaf) const override {
    // Stays all zero without CPUID; IdSupport is false there, so CheckedCpuId throws before
    // calling Execute.
    TCpuIdRegs r;
#if QEL_HAVE_CPUID
    __cpuid_count(Leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
  }
};

// The register's four bytes as characters, lowest byte first.
void AppendRegister(std::string& text, uint32_t reg) {
  // For reg 0x44434241 the appended bytes are 0x41, 0x42, 0x43, 0x44 in that order.
  for (int i = 0; i < 4; ++i) text += static_cast<char>(reg >> (8 * i) & 0xFF);
}

}  // namespace

const TProcessor& HostProcessor() {
  // Function-local static: built once on first call, with thread-safe initialisation, and shared
  // by all routines.
  static const THostProcessor host;
  return host;
}

TCpuIdRegs CheckedCpuId(const TProcessor& cpu, uint32_t Leaf) {
  if (!cpu.IdSupport()) throw EQELCpuIdError("Cannot acquire CPU information (CPUID not supported)");
  // Basic leaves are bounded by leaf 0, extended ones (from 80000000 on) by leaf 80000000.
  const uint32_t range = Leaf & 0x80000000u;
  // For Leaf 0x80000004, range is 0x80000000 and highest is EAX of leaf 0x80000000; a highest
  // below 0x80000000 means no extended leaves exist.
  const uint32_t highest = cpu.Execute(range).eax;
  if (highest < range || Leaf > highest) throw EQELCpuIdError("CPUID: execution level not supported");
  return cpu.Execute(Leaf);
}

plat::String VendorString(const TProcessor& cpu) {
  const TCpuIdRegs r = CheckedCpuId(cpu, 0);
  std::string text;
  AppendRegister(text, r.ebx);
  AppendRegister(text, r.edx);
  AppendRegister(text, r.ecx);
  // The text ends at its first zero byte.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  // The vendor text is 12 bytes, so a zero byte inside shortens it and yields "Unknown".
  return text.size() < 12 ? "Unknown" : text;
}

uint32_t Signature(const TProcessor& cpu) { return CheckedCpuId(cpu, 1).eax; }
uint32_t FeatureSet(const TProcessor& cpu) { return CheckedCpuId(cpu, 1).edx; }
uint32_t ExtendedFeatureSet(const TProcessor& cpu) { return CheckedCpuId(cpu, 0x80000001u).edx; }
int32_t BrandID(const TProcessor& cpu) { return static_cast<int32_t>(CheckedCpuId(cpu, 1).ebx & 0xFF); }

plat::String SerialNumber(const TProcessor& cpu) {
  const TCpuIdRegs first = CheckedCpuId(cpu, 1);
  // A second, separate execution of leaf 1, each preceded by its own leaf 0 check.
  const TCpuIdRegs second = CheckedCpuId(cpu, 1);
  auto hex = [](uint32_t v) { return plat::IntToHex(static_cast<plat::Int64>(v), 8); };
  return hex(first.eax) + hex(second.edx) + hex(second.ecx);
}

plat::String MarketName(const TProcessor& cpu) {
  std::string text;
  for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
    const TCpuIdRegs r = CheckedCpuId(cpu, leaf);
    AppendRegister(text, r.eax);
    AppendRegister(text, r.ebx);
    AppendRegister(text, r.ecx);
    AppendRegister(text, r.edx);
  }
  // Bytes up to 32, space included, are trimmed from both ends; afterwards a space inside is kept,
  // but any byte below 32 makes the result "unknown".
  auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t first = 0, last = text.size();
  while (first < last && blankOrControl(text[first])) ++first;
  while (last > first && blankOrControl(text[last - 1])) --last;
  text = text.substr(first, last - first);
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32) return "unknown";
  return text;
}

}  // namespace internal

using namespace internal;

bool CPU_IDSupport() { return HostProcessor().IdSupport(); }
int32_t CPU_Count() { return plat::CPUCount(); }

plat::String CPU_VendorString() { return VendorString(HostProcessor()); }
uint32_t CPU_Signature() { return Signature(HostProcessor()); }
uint32_t CPU_FeatureSet() { return FeatureSet(HostProcessor()); }
uint32_t CPU_ExtendedFeatureSet() { return ExtendedFeatureSet(HostProcessor()); }
int32_t CPU_BrandID() { return BrandID(HostProcessor()); }

// Each field routine executes CPUID again through CPU_Signature and may throw EQELCpuIdError.
int32_t CPU_Type() { return SignatureType(CPU_Signature()); }
bool CPU_OverDrive() { return CPU_Type() == 1; }
int32_t CPU_Family() { return SignatureFamily(CPU_Signature()); }
int32_t CPU_ExFamily() { return SignatureExFamily(CPU_Signature()); }
int32_t CPU_Model() { return SignatureModel(CPU_Signature()); }
int32_t CPU_ExModel() { return SignatureExModel(CPU_Signature()); }
int32_t CPU_Stepping() { return SignatureStepping(CPU_Signature()); }

plat::String CPU_SerialNumber() { return SerialNumber(HostProcessor()); }
plat::String CPU_MarketName() { return MarketName(HostProcessor()); }

bool CPU_FDIVBugPresent() {
  // volatile: the quotient is formed by this processor at run time, not by the compiler.
  volatile double x = 4195835.0;
  volatile double y = 3145727.0;
  const double q = x / y;
  // Nonzero only when multiplying the quotient by y fails to give x back.
  return q * y - x != 0;
}

}  // namespace Qel_cpuid
