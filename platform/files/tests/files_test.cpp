#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "plat/files/files.hpp"

namespace {

namespace fs = std::filesystem;
using plat::files::Mode;

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("files-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static unsigned mode_of(const fs::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  // Nothing but the target may remain: no temporary left behind.
  void expect_only(const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }

  fs::path dir_;
};

TEST_F(ReplaceFile, CreatesAndReplacesWithoutLeftovers) {
  const auto target = dir_ / "a.obj";
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"first"}));
  EXPECT_EQ(read(target), "first");
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"second, longer"}));
  EXPECT_EQ(read(target), "second, longer");
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{""}));
  EXPECT_EQ(read(target), "");
  expect_only({"a.obj"});
}

TEST_F(ReplaceFile, KeepsModeOfExistingFileAndSecretsAre0600) {
  const auto ordinary = dir_ / "ordinary";
  ASSERT_TRUE(plat::files::replace_file(ordinary, std::string_view{"x"}));
  ::chmod(ordinary.c_str(), 0640);
  ASSERT_TRUE(plat::files::replace_file(ordinary, std::string_view{"y"}));
  EXPECT_EQ(mode_of(ordinary), 0640u);

  const mode_t old_umask = ::umask(0);  // a permissive umask must not widen a secret
  const auto secret = dir_ / "secret.key";
  auto r = plat::files::replace_file(secret, std::string_view{"seed"}, {Mode::Secret, "secret.key.tmp"});
  ::umask(old_umask);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(mode_of(secret), 0600u);
  expect_only({"ordinary", "secret.key"});
}

TEST_F(ReplaceFile, SymlinkStaysAndItsTargetIsReplaced) {
  fs::create_directories(dir_ / "real");
  const auto real = dir_ / "real" / "file";
  std::ofstream(real) << "old";
  const auto link = dir_ / "link";
  fs::create_symlink("real/file", link);
  ASSERT_TRUE(plat::files::replace_file(link, std::string_view{"new"}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(real), "new");
}

TEST_F(ReplaceFile, DevicesAndFifosAreWrittenInPlace) {
  ASSERT_TRUE(plat::files::replace_file("/dev/null", std::string_view{"discarded"}));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  const auto fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read(fifo); });
  ASSERT_TRUE(plat::files::replace_file(fifo, std::string_view{"through the pipe"}));
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ReplaceFile, FallsBackToInPlaceWhenNoTemporaryCanBeMade) {
  const auto target = dir_ / "data";
  std::ofstream(target) << "old content that is longer";
  // A directory where the temporary should go: the temporary cannot be created.
  fs::create_directories(dir_ / "blocked.tmp");
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"new"}, {Mode::Ordinary, "blocked.tmp"}));
  EXPECT_EQ(read(target), "new");
}

TEST_F(ReplaceFile, MissingDirectoryIsAnError) {
  auto r = plat::files::replace_file(dir_ / "missing" / "file", std::string_view{"x"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ENOENT);
  EXPECT_EQ(r.error().step, "create temporary");
}

TEST_F(ReplaceFile, ReadFileHonoursLimit) {
  const auto target = dir_ / "big";
  ASSERT_TRUE(plat::files::replace_file(target, std::string(100, 'x')));
  EXPECT_EQ(plat::files::read_file(target, 100)->size(), 100u);
  auto too_big = plat::files::read_file(target, 99);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().code, EFBIG);
  EXPECT_EQ(plat::files::read_file(dir_ / "none").error().code, ENOENT);
}

TEST_F(ReplaceFile, PrivateDirectoryIs0700) {
  const auto keys = dir_ / "a" / "b" / "keys";
  ASSERT_TRUE(plat::files::ensure_private_directory(keys));
  EXPECT_EQ(mode_of(keys), 0700u);
  ::chmod(keys.c_str(), 0755);
  ASSERT_TRUE(plat::files::ensure_private_directory(keys));
  EXPECT_EQ(mode_of(keys), 0700u);
  std::ofstream(dir_ / "plain") << "x";
  EXPECT_EQ(plat::files::ensure_private_directory(dir_ / "plain").error().code, ENOTDIR);
}

}  // namespace
