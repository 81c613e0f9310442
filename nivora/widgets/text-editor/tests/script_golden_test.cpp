// Runs every tests/scripts/*.script and compares its log with the .out file
// beside it. NIVORA_UPDATE_GOLDEN=1 rewrites the .out files instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script_driver.hpp"
#include "plat/testing/paths.hpp"

namespace {

namespace fs = std::filesystem;

// Listing this folder throws if it does not exist, so a wrong source path stops the run instead of
// passing with no scripts.
const fs::path kScripts = plat::testing::library_source_dir() / "tests" / "scripts";

std::vector<std::string> script_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kScripts))
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  // directory_iterator gives entries in no fixed order; sorting keeps the order of the tests the
  // same on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

std::string read(const fs::path& path) {
  // Binary mode keeps CR LF pairs as they are, so logs compare byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScriptGolden : public testing::TestWithParam<std::string> {};

TEST_P(ScriptGolden, MatchesItsKeptLog) {
  const fs::path script = kScripts / (GetParam() + ".script");
  const fs::path golden = kScripts / (GetParam() + ".out");
  const std::string log = script_driver::run(read(script));
  // Checked before the update branch, so an unreadable script fails even while logs are being
  // rewritten.
  EXPECT_EQ(log.find("error:"), std::string::npos) << log;
  if (std::getenv("NIVORA_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << log;
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: run with NIVORA_UPDATE_GOLDEN=1";
  EXPECT_EQ(log, read(golden));
}

// The file stem becomes the test name, so a script may use only ASCII letters, digits and
// underscores in its name.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptGolden, testing::ValuesIn(script_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(ScriptDriver, ReportsWhatItCannotRead) {
  EXPECT_NE(script_driver::run("bogus 1\n").find("error: line 1: unknown command bogus"), std::string::npos);
  EXPECT_NE(script_driver::run("text \"open\n").find("unterminated"), std::string::npos);
}

}  // namespace
