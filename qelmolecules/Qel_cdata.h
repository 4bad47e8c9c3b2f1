// Qel_cdata: element data of the elements 1 to 103 (symbols, names, masses, weights,
// radii, electron configurations, X-ray lines, periodic-table places), CAS registry
// numbers and a reversible compression of chemical names. Pure functions over constant
// tables; nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cdata {

// Highest atomic number the tables serve.
inline constexpr int32_t MaxAtomicNumber = 103;

// Symbol ("H" ... "Lr"); "" outside 1..103.
std::string CElemSymb(int32_t Z);
// Lower-case English name; "" outside 1..103.
std::string CElemName(int32_t Z);
// The atomic number whose symbol equals Symbol exactly (case matters); 0 when none does.
int32_t AtomicNumber(const std::string& Symbol);
// Mass number of the principal isotope; 0 outside 1..103.
int32_t IntAtWeight(int32_t Z);
// Exact mass of that isotope in u; 0 outside 1..103.
double ExactAtWeight(int32_t Z);
// Standard atomic weight; 0 outside 1..103 and where the table has none.
double ChemAtWeight(int32_t Z);
// Van der Waals radius in angstrom; 0 outside 1..53 and where the table has none.
double VDWRadius(int32_t Z);
// Electrons of the outermost shell; 0 outside 1..103.
int32_t NumOuterElectrons(int32_t Z);
// Ground-state configuration with a bracketed noble-gas core; "" outside 1..103.
std::string ShortElectronConfig(int32_t Z);
// The same with the core written out; "" outside 1..103.
std::string FullElectronConfig(int32_t Z);
// Column - 1 (0..17) and row - 1 (0..8) of Z in the periodic grid; (0, 0) outside 1..103.
void PerSysCoord(int32_t Z, int32_t& X, int32_t& Y);
// K-alpha, L-alpha and M-alpha energies (keV, 0 = no line) of Z; returns -1 for Z outside
// 4..92 (all three 0), else the number of non-zero lines.
int32_t GetEDXLines(int32_t Z, double& KAlpha, double& LAlpha, double& MAlpha);
// Every X-ray line with LowE <= energy <= HighE, ascending by energy, with its element in
// AtNums; returns their number. A window reaching down to 0 also matches the empty cells.
int32_t GetEDXLines(double LowE, double HighE, Qel_qelbase::TDoubleArray& Energies, Qel_qelbase::TIntArray& AtNums);

// CAS registry numbers are held as their digits without dashes (7732-18-5 is 7732185).
// True when the last digit is the weighted check digit of the others (negative: false).
bool CheckCASNr(int32_t CASNr);
// "7732-18-5"; the number is padded with "0" to at least four digits first.
std::string FormatCASNr(int32_t CASNr);
// Parses "nnnn-nn-n" (blanks around allowed, decimal digits only); true when well-formed
// with a right check digit. A malformed text leaves CASNr untouched; a well-formed one
// with a wrong check digit stores the number and returns false.
bool ConvertStrToCASNr(const std::string& Instring, int32_t& CASNr);

// Lower-cases the name and replaces known fragments by single characters of code 128 to
// 255. A name that already holds such a byte (any UTF-8 letter beyond ASCII) cannot be
// coded: it raises EQELError.
std::string CompressChemName(const std::string& ChemName);
// Expands every character of code 128 to 255 into its fragment.
std::string DeCompressChemName(const std::string& ChemName);

}  // namespace Qel_cdata

QEL_API_END
