// Key files against special files, read-only folders, kills and racing savers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ids.hpp"
#include "plat/base/invariant.hpp"
#include "plat/crash_testing/crash_testing.hpp"
#include "plat/files/files.hpp"
#include "tembra_keystore/tembra_keystore.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::TempDir;

namespace tembra_keystore {
namespace {

namespace fs = std::filesystem;
using plat::crash_testing::Hostility;
using plat::crash_testing::Oddity;
using testing_ids::id_with;
using testing_ids::seed_of;
using testing_ids::same_secret;

constexpr std::string_view kPassphrase = "frase";

// Masks off the file type and keeps the permission, setuid, setgid and sticky bits. If stat fails,
// the test is marked failed and the result is 0.
mode_t mode_of(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class KeyFileOddity : public testing::TestWithParam<Oddity> {};

// Load answers as for an unreadable file (a missing one for a dangling link),
// save fails as Io; neither waits on what the path names.
TEST_P(KeyFileOddity, LoadAndSaveAnswerWithoutHanging) {
  TempDir temp;
  auto store = Keystore::open(temp.path() / "keys");
  ASSERT_TRUE(store);
  const IdentityId id = id_with({0x0d});
  // The odd object sits at the exact path that load and save use, so it is met on the first
  // lookup.
  ASSERT_TRUE(plat::crash_testing::make_oddity(store->file_for(id), GetParam()));
  // Stays alive to the end of the test, so it covers the save as well as the load.
  plat::crash_testing::HangGuard guard;
  auto loaded = store->load(id, kPassphrase);
  ASSERT_FALSE(loaded);
  // existing_file uses stat, which follows the link and fails when the target is missing, hence
  // NotFound. The other kinds are found and then fail while being opened or read, hence Io.
  EXPECT_EQ(loaded.error().kind, GetParam() == Oddity::DanglingSymlink ? ErrorKind::NotFound : ErrorKind::Io)
      << loaded.error().message();
  if (GetParam() == Oddity::DanglingSymlink) return;  // a save would create the file it names
  auto saved = store->save(id, seed_of(1), kPassphrase);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ErrorKind::Io);
  EXPECT_EQ(saved.error().message(), "I/O: not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Every, KeyFileOddity, testing::ValuesIn(plat::crash_testing::kOddities), plat::crash_testing::ParamName{});

TEST(KeyFolder, AnExistingFolderKeepsItsMode) {
  TempDir temp;
  const fs::path keys = temp.path() / "keys";
  fs::create_directories(keys);
  // 0555 shows that opening needs no write permission on a folder that is already there. chmod is
  // not subject to the umask, so the mode is exactly the chosen one.
  for (const mode_t chosen : {0555u, 0755u, 0750u}) {
    ::chmod(keys.c_str(), chosen);
    ASSERT_TRUE(Keystore::open(keys));
    EXPECT_EQ(mode_of(keys), chosen);
  }
}

TEST(KeyFolder, ANewFolderIs0700WhateverTheUmask) {
  TempDir temp;
  // With a umask of 0 nothing is masked away, so 0700 has to come from the code that makes the
  // folder. The umask belongs to the whole process and is restored before the assertion, which may
  // leave the test early.
  const mode_t previous = ::umask(0);
  auto store = Keystore::open(temp.path() / "a" / "keys");
  ::umask(previous);
  ASSERT_TRUE(store);
  EXPECT_EQ(mode_of(store->dir()), 0700u);
}

class KeyFileUnderHostility : public testing::TestWithParam<Hostility> {};

// Saves under each hostility and requires that the key file stays a complete record holding one of
// the two seeds.
TEST_P(KeyFileUnderHostility, KeyIsOldOrNewAndNoTemporaryStays) {
  TempDir temp;
  const fs::path folder = temp.path() / "keys";
  const IdentityId id = id_with({0xc4});
  const auto store = [&] {
    auto opened = Keystore::open(folder);
    // ASSERT_TRUE cannot be used here, as it returns nothing and this lambda has to return a
    // Keystore.
    INVARIANT(opened.has_value(), "a keystore folder");
    return std::move(*opened);
  };
  // The seed follows the parity of round + saver: round 0 with saver 0 writes seed 2, saver 1
  // writes seed 1, so neighbouring savers compete with different contents. The result of a save is
  // ignored, because it may fail under these conditions; what counts is what remains on disk. The
  // checks return an empty string for success.
  const plat::crash_testing::FileKind kind{
      .prepare = [&] { ASSERT_TRUE(store().save(id, seed_of(1), kPassphrase)); },
      .save = [&](int round, int saver) { (void)store().save(id, seed_of((round + saver) % 2 ? 1 : 2), kPassphrase); },
      .check =
          [&]() -> std::string {
        // A whole record; decrypting it every time would take an Argon2id run.
        auto bytes = plat::files::read_file(store().file_for(id));
        // A missing file is a problem too, since prepare has put one there.
        if (!bytes) return bytes.error().message();
        auto record = EncryptedSeed::from_bytes(*bytes);
        return record ? "" : record.error().message();
      },
      .longest_wait = std::chrono::microseconds(40'000),
      .last_check = [&]() -> std::string {
        auto loaded = store().load(id, kPassphrase);
        if (!loaded) return loaded.error().message();
        // Either seed is right, because which save came last is not known.
        return same_secret(*loaded, seed_of(1)) || same_secret(*loaded, seed_of(2)) ? "" : "another seed";
      }};
  const auto outcome = plat::crash_testing::endure(GetParam(), temp.path(), folder, kind);
  REQUIRE_OR_SKIP(outcome.skipped.empty(), outcome.skipped);
  EXPECT_EQ(outcome.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Every, KeyFileUnderHostility,
                         testing::ValuesIn(plat::crash_testing::kHostilities), plat::crash_testing::ParamName{});

}  // namespace
}  // namespace tembra_keystore
