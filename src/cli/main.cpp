#include <string>
#include <vector>

#include "cli/CliCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> aArgs;
  for (int i = 1; i < argc; ++i) aArgs.emplace_back(argv[i]);
  return RunZelto(aArgs);
}
