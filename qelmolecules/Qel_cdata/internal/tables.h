// Internal: the constant element tables behind the routines of Qel_cdata.
#pragma once

#include <cstdint>

namespace Qel_cdata::internal {

struct TElemRec {
  const char* Symbol;
  const char* Name;
  int32_t MassNumber;  // wider than a byte: Lr's 256 must stay 256
  double ExactMass;
  double ChemWeight;
  uint8_t OuterElectrons;
  const char* ShortConfig;
};

extern const TElemRec ElemTable[103];  // index Z - 1
extern const int16_t VDWRadii[53];     // index Z - 1, hundredths of an angstrom
extern const double XRayLines[89][3];  // index Z - 4
extern const uint8_t PerSysGrid[9][18];
extern const char* const NameFragments[128];  // index code - 128

}  // namespace Qel_cdata::internal
