// Savers killed at random moments, racing each other, under a read-only
// folder and without free inodes: the file is always one whole content.
#include <gtest/gtest.h>

#include <string>

#include "plat/crash_testing/crash_testing.hpp"
#include "plat/files/files.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::TempDir;

namespace {

using plat::crash_testing::Hostility;

// Long enough that a kill often lands in the middle of a write.
const std::string kOld(4096, 'a');
const std::string kNew(1 << 20, 'b');

class ReplaceUnderHostility : public ::testing::TestWithParam<Hostility> {};

TEST_P(ReplaceUnderHostility, FileIsOldOrNewAndNoTemporaryStays) {
  TempDir temp;
  const auto folder = temp.path() / "carpeta";
  const auto target = folder / "estado.obj";
  const plat::crash_testing::FileKind kind{
      .prepare = [&] { ASSERT_TRUE(plat::files::replace_file(target, kOld)); },
      .save = [&](int round, int saver) { (void)plat::files::replace_file(target, (round + saver) % 2 ? kOld : kNew); },
      .check =
          [&]() -> std::string {
        auto bytes = plat::files::read_file(target);
        if (!bytes) return bytes.error().message();
        const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        return content == kOld || content == kNew ? "" : "a mix of " + std::to_string(content.size()) + " bytes";
      },
      .longest_wait = std::chrono::microseconds(5'000)};
  const auto outcome = plat::crash_testing::endure(GetParam(), temp.path(), folder, kind);
  REQUIRE_OR_SKIP(outcome.skipped.empty(), outcome.skipped);
  EXPECT_EQ(outcome.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Every, ReplaceUnderHostility,
                         ::testing::ValuesIn(plat::crash_testing::kHostilities), plat::crash_testing::ParamName{});

}  // namespace
