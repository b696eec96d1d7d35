// lngtool: makes language file templates from the program and checks
// translations against it. See docs/translating.md.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lngtool/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string out;
  std::string err;
  const int status = lngtool::RunLngtool(arguments, &out, &err);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fputs("lngtool: cannot write the output\n", stderr);
    return 2;
  }
  std::fputs(err.c_str(), stderr);
  return status;
}
