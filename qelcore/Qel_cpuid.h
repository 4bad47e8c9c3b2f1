// Module Qel_cpuid: identification of the x86 processor the host runs on, through the
// CPUID instruction, and an estimate of its clock from the time-stamp counter.
//
// On processors of other families there is no CPUID: CPU_IDSupport is false and every
// routine that needs the instruction raises EQELCpuIdError. The module keeps no state.
#pragma once

#include <array>
#include <cstdint>

#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cpuid {

// Raised with "Cannot acquire CPU information (CPUID not supported)" or "CPUID: execution
// level not supported".
class EQELCpuIdError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// Member n stands for bit n of a feature word.
enum TCPUFeatures {
  cpuft_fpu,
  cpuft_vme,
  cpuft_de,
  cpuft_pse,
  cpuft_tsc,
  cpuft_msr,
  cpuft_pae,
  cpuft_mce,
  cpuft_cx8,
  cpuft_apic,
  cpuft_sepamd,
  cpuft_sep,
  cpuft_mtrr,
  cpuft_pge,
  cpuft_mca,
  cpuft_cmov,
  cpuft_pat,
  cpuft_pse36,
  cpuft_serial,
  cpuft_clflush,
  cpuft_reserved1,
  cpuft_dts,
  cpuft_acpi,
  cpuft_mmx,
  cpuft_xsr,
  cpuft_simd,
  cpuft_simd2,
  cpuft_ss,
  cpuft_reserved2,
  cpuft_tm,
  cpuft_ia64,
  cpuft_3dnow
};

// Description of each feature bit, indexed by TCPUFeatures.
inline const std::array<plat::String, 32> CPUFeatureNames = {
    "Floating Point Unit",
    "V86 Mode Extensions",
    "Debug Extensions - I/O breakpoints supported",
    "Page Size Extensions (4 MB pages supported)",
    "Time Stamp Counter and RDTSC instruction are available",
    "Model Specific Registers",
    "Physical Address Extensions (36-bit address, 2MB pages)",
    "Machine Check Exception supported",
    "Compare Exchange Eight Byte instruction available",
    "Local APIC present (multiprocessor operation support)",
    "Fast system calls (AMD only)",
    "Fast system calls",
    "Memory Type Range Registers",
    "Page Global Enable",
    "Machine Check Architecture",
    "Conditional MOVe instructions",
    "Page Attribute Table",
    "36 bit Page Size Extensions",
    "Processor Serial Number",
    "Cache Flush",
    "reserved",
    "Debug Trace Store",
    "ACPI support",
    "MultiMedia Extensions",
    "FXSAVE and FXRSTOR instructions",
    "SSE instructions",
    "SSE2 (WNI) instructions",
    "self snoop",
    "reserved",
    "Automatic clock control",
    "IA64 instructions",
    "3DNow! instructions available",
};

// True when the processor has the CPUID instruction.
bool CPU_IDSupport();
// The number of processors this process may run on.
int32_t CPU_Count();

// Every routine below that executes CPUID raises EQELCpuIdError when the instruction is
// missing, or when the leaf it needs is beyond the highest basic leaf (leaves below
// 80000000 hexadecimal) or the highest extended leaf (from 80000000 on).

// The vendor text of leaf 0 (EBX, EDX, ECX, lowest byte first), such as "GenuineIntel";
// "Unknown" when it is shorter than 12 characters.
plat::String CPU_VendorString();
// EAX of leaf 1.
uint32_t CPU_Signature();
// EDX of leaf 1; bit n stands for the n-th member of TCPUFeatures.
uint32_t CPU_FeatureSet();
// EDX of leaf 80000001 (hexadecimal).
uint32_t CPU_ExtendedFeatureSet();
// The lowest byte of EBX of leaf 1.
int32_t CPU_BrandID();

// Fields of the signature; all 0 (CPU_OverDrive false) for a signature of 0.
int32_t CPU_Type();      // (signature shr 12) and 3
bool CPU_OverDrive();    // type field 1
int32_t CPU_Family();    // (signature shr 8) and 15
int32_t CPU_ExFamily();  // (signature shr 20) and 255
int32_t CPU_Model();     // (signature shr 4) and 15
int32_t CPU_ExModel();   // (signature shr 16) and 15
int32_t CPU_Stepping();  // signature and 15

// Leaf 1 executed twice: EAX of the first, EDX and ECX of the second, each as eight
// upper-case hexadecimal digits (24 characters).
plat::String CPU_SerialNumber();
// The 48-character brand text of leaves 80000002..80000004 without the characters of
// code 32 or below at either end; "unknown" when a control character remains inside.
plat::String CPU_MarketName();

// True when (x / y) * y - x is not 0 for x = 4195835 and y = 3145727, computed at run time
// in plain IEEE double arithmetic (the division flaw of early processors).
bool CPU_FDIVBugPresent();

// The clock in MHz: time-stamp counts per microsecond, counted while busy-waiting for
// Delay milliseconds of the monotonic clock and divided by the time that really passed.
// Meanwhile the calling thread is raised to the highest real-time priority when the
// process may do so (otherwise it measures at its own priority), and set back afterwards.
// Gives 0 for a delay of 0 and on processors without a time-stamp counter.
float CPU_Speed(uint32_t Delay);

}  // namespace Qel_cpuid

QEL_API_END
