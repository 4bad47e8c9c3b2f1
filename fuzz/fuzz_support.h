// Helpers shared by the fuzz harnesses. Each harness feeds one reader of outside data with
// arbitrary bytes and checks what it can of the result; a reader may refuse its input with
// a library exception (plat::Exception and its kin), never with anything else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/plat_streams.h"

namespace qelfuzz {

inline std::string Text(const uint8_t* Data, size_t Size) {
  return std::string(reinterpret_cast<const char*>(Data), Size);
}

// A memory stream holding the bytes, positioned at the start.
inline plat::TMemoryStream* StreamOf(const uint8_t* Data, size_t Size) {
  auto* s = new plat::TMemoryStream();
  if (Size > 0) s->WriteBuffer(Data, static_cast<plat::Int64>(Size));
  s->SetPosition(0);
  return s;
}

// A scratch file holding the bytes, for readers that take a file name; removed when the
// object goes. One name per process and harness.
class TScratchFile {
 public:
  TScratchFile(const char* Harness, const uint8_t* Data, size_t Size) {
    const char* dir = std::getenv("TMPDIR");
    FName = std::string(dir && *dir ? dir : "/tmp") + "/qelfuzz_" + Harness + "_" + std::to_string(::getpid());
    if (FILE* f = std::fopen(FName.c_str(), "wb")) {
      if (Size > 0) std::fwrite(Data, 1, Size, f);
      std::fclose(f);
    }
  }
  ~TScratchFile() { std::remove(FName.c_str()); }
  const std::string& Name() const { return FName; }

 private:
  std::string FName;
};

// Stops the run with a message when a check of the result fails.
inline void Require(bool Condition, const char* What) {
  if (!Condition) {
    std::fprintf(stderr, "result check failed: %s\n", What);
    std::abort();
  }
}

}  // namespace qelfuzz
