// A C++ program that uses the standard library and nothing else: prints its name's length.
#include <cstdio>
#include <string>

int main(int, char** argv) {
  const std::string name(argv[0]);
  std::printf("%zu\n", name.size());
}
