// Byte-substitution scrambler.
#include <array>

#include "platform/plat_random.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/qelcore_init.h"

namespace Qel_stringl {

namespace {

std::array<uint8_t, 256> gForward{};
std::array<uint8_t, 256> gInverse{};
int32_t gSeed = DefaultScrambleSeed;

// Draws the permutation of 1..255 from the platform's generator as it is seeded now.
void BuildTables() {
  gForward.fill(0);
  gInverse.fill(0);
  for (int i = 1; i <= 255; ++i) {
    int a;
    do {
      a = plat::Random(255) + 1;
    } while (gInverse[static_cast<size_t>(a)] != 0);
    gForward[static_cast<size_t>(i)] = static_cast<uint8_t>(a);
    gInverse[static_cast<size_t>(a)] = static_cast<uint8_t>(i);
  }
}

std::string Substitute(const std::string& text, const std::array<uint8_t, 256>& table) {
  std::string r(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) r[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
  return r;
}

}  // namespace

void InitScramble(int32_t Seed) {
  plat::RandSeed = static_cast<uint32_t>(Seed);
  gSeed = Seed;
  BuildTables();
}

int32_t ScrambleSeed() {
  qelcore::Initialize();
  return gSeed;
}

void SetScrambleSeed(int32_t Seed) {
  qelcore::Initialize();
  const uint32_t saved = plat::RandSeed;
  InitScramble(Seed);
  plat::RandSeed = saved;
}

std::string Scramble(const std::string& Instring) {
  qelcore::Initialize();
  return Substitute(Instring, gForward);
}

std::string DeScramble(const std::string& Instring) {
  qelcore::Initialize();
  return Substitute(Instring, gInverse);
}

// Module start-up: the tables from the built-in key, which also seeds the generator.
void StartUp() { InitScramble(DefaultScrambleSeed); }

}  // namespace Qel_stringl
