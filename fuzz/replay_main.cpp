// Runs a fuzz harness over saved inputs: every file named, and every file in every folder
// named, once. Used where the fuzzing engine is not linked in (the ordinary test build), so
// that the seed corpora and the saved crash inputs stay checked.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

int Run(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& entry : std::filesystem::directory_iterator(p))
        if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") inputs += Run(entry.path());
    } else if (std::filesystem::is_regular_file(p)) {
      inputs += Run(p);
    }
  }
  std::printf("%d inputs ran\n", inputs);
  return 0;
}
