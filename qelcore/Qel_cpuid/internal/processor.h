// Internal to Qel_cpuid: the routines over an abstract processor, so that what they make
// of the CPUID registers can be checked against processors other than the host's.
#pragma once

#include <cstdint>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace Qel_cpuid::internal {

// The four result registers of one CPUID execution.
struct TCpuIdRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class TProcessor {
 public:
  virtual ~TProcessor() = default;
  // True when the CPUID instruction exists.
  virtual bool IdSupport() const = 0;
  // Executes CPUID for Leaf without any check.
  virtual TCpuIdRegs Execute(uint32_t Leaf) const = 0;
};

// The processor this process runs on.
const TProcessor& HostProcessor();

// CPUID for Leaf after the checks of the module header; raises EQELCpuIdError.
TCpuIdRegs CheckedCpuId(const TProcessor& cpu, uint32_t Leaf);

plat::String VendorString(const TProcessor& cpu);
uint32_t Signature(const TProcessor& cpu);
uint32_t FeatureSet(const TProcessor& cpu);
uint32_t ExtendedFeatureSet(const TProcessor& cpu);
int32_t BrandID(const TProcessor& cpu);
plat::String SerialNumber(const TProcessor& cpu);
plat::String MarketName(const TProcessor& cpu);

// Fields of a signature.
constexpr int32_t SignatureType(uint32_t sig) { return static_cast<int32_t>(sig >> 12 & 3); }
constexpr int32_t SignatureFamily(uint32_t sig) { return static_cast<int32_t>(sig >> 8 & 15); }
constexpr int32_t SignatureExFamily(uint32_t sig) { return static_cast<int32_t>(sig >> 20 & 255); }
constexpr int32_t SignatureModel(uint32_t sig) { return static_cast<int32_t>(sig >> 4 & 15); }
constexpr int32_t SignatureExModel(uint32_t sig) { return static_cast<int32_t>(sig >> 16 & 15); }
constexpr int32_t SignatureStepping(uint32_t sig) { return static_cast<int32_t>(sig & 15); }

}  // namespace Qel_cpuid::internal

QEL_TEST_API_END
