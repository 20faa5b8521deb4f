#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "unit/test_support.h"
#include "util/paths.h"

namespace {

std::map<std::string, ChildModeFunction>& ChildModes() {
  static std::map<std::string, ChildModeFunction> modes;
  return modes;
}

std::string g_testBinaryPath;

}  // namespace

ChildMode::ChildMode(const char* name, ChildModeFunction function) { ChildModes()[name] = function; }

std::string TestBinaryPath() { return g_testBinaryPath; }

int main(int argc, char** argv) {
  const char* prefix = "--child-mode=";
  if (argc > 1 && std::strncmp(argv[1], prefix, std::strlen(prefix)) == 0) {
    auto found = ChildModes().find(argv[1] + std::strlen(prefix));
    if (found == ChildModes().end()) return 99;
    return found->second(argc - 2, argv + 2);
  }
  // A copy of the test binary standing in for another program (started under that program's name
  // with that program's arguments) takes its mode from the environment and gets every argument.
  if (const char* mode = std::getenv("SLIDAREX_STANDIN_MODE")) {
    auto found = ChildModes().find(mode);
    if (found == ChildModes().end()) return 99;
    return found->second(argc - 1, argv + 1);
  }
  g_testBinaryPath = InitProgramPath(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
