#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "plat/crash_testing/crash_testing.hpp"
#include "../src/temporary.hpp"
#include "plat/files/files.hpp"
#include "plat/files/test_disk.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::file_contents;
using plat::testing::TempDir;

namespace {

namespace fs = std::filesystem;
using plat::files::Mode;
using plat::files::Special;

unsigned mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using plat::crash_testing::Oddity;

class ReplaceFile : public ::testing::Test {
 protected:
  // Nothing but `names` may remain: no temporary left behind.
  void expect_only(std::vector<std::string> names) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir())) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
  }
  fs::path dir() const { return temp_.path(); }

  TempDir temp_;
};

TEST_F(ReplaceFile, CreatesAndReplacesWithoutLeftovers) {
  const auto target = dir() / "a.obj";
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"first"}));
  EXPECT_EQ(file_contents(target), "first");
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"second, longer"}));
  EXPECT_EQ(file_contents(target), "second, longer");
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{""}));
  EXPECT_EQ(file_contents(target), "");
  expect_only({"a.obj"});
}

TEST_F(ReplaceFile, KeepsModeOfExistingFileAndSecretsAre0600) {
  const auto ordinary = dir() / "ordinary";
  ASSERT_TRUE(plat::files::replace_file(ordinary, std::string_view{"x"}));
  ::chmod(ordinary.c_str(), 0640);
  ASSERT_TRUE(plat::files::replace_file(ordinary, std::string_view{"y"}));
  EXPECT_EQ(mode_of(ordinary), 0640u);

  const mode_t old_umask = ::umask(0);  // a permissive umask must not widen a secret
  const auto secret = dir() / "secret.key";
  auto r = plat::files::replace_file(secret, std::string_view{"seed"}, {Mode::Secret});
  ::umask(old_umask);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(mode_of(secret), 0600u);
  expect_only({"ordinary", "secret.key"});
}

TEST_F(ReplaceFile, SymlinkStaysAndItsTargetIsReplaced) {
  fs::create_directories(dir() / "real");
  const auto real = dir() / "real" / "file";
  std::ofstream(real) << "old";
  const auto link = dir() / "link";
  fs::create_symlink("real/file", link);
  ASSERT_TRUE(plat::files::replace_file(link, std::string_view{"new"}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(file_contents(real), "new");

  // A dangling link names where the file is to be.
  const auto dangling = dir() / "dangling";
  fs::create_symlink("real/later", dangling);
  ASSERT_TRUE(plat::files::replace_file(dangling, std::string_view{"made"}));
  EXPECT_EQ(file_contents(dir() / "real" / "later"), "made");
}

// The rule for links in shared folders, applied to every link a save
// follows itself, the last name and every folder of the path alike: in a
// folder users other than this one and root may make entries in (writable by
// its group or by all, sticky or not, or another user's), a link is followed
// only when it belongs to this user or to root. Wider than the kernel's
// rule, which follows the folder owner's links and every link in a folder
// without the sticky bit. The other user is nobody, so the test needs root
// (as under CI).
TEST_F(ReplaceFile, ForeignSymlinkInASharedFolderIsNotFollowed) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "planting a link as another user needs root");
  constexpr uid_t kRoot = 0, kNobody = 65534;
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner, link_owner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a sticky shared folder", 01777, kRoot, kNobody, false},
      {"our own link in another user's sticky shared folder", 01777, kNobody, kRoot, true},
      {"the folder owner's link, the folder another user's", 01777, kNobody, kNobody, false},
      {"another user's link in a shared folder without the sticky bit", 0777, kRoot, kNobody, false},
      {"another user's link in a group's folder", 02775, kRoot, kNobody, false},
      {"another user's link in a folder only we may write", 0755, kRoot, kNobody, true},
  };
  // Where the link stands: as the file's own name, or as a folder of the
  // path (`shared/dir` -> the victim's folder, saving `shared/dir/m.obj`).
  enum class Placement { LastName, Folder };
  ::chmod(dir().c_str(), 0755);  // nobody reaches the shared folder
  const auto victim_dir = dir() / "victim";
  fs::create_directory(victim_dir);
  for (const Placement placement : {Placement::LastName, Placement::Folder}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (placement == Placement::Folder ? ", as a folder" : ", as the file"));
      const auto shared = dir() / "shared";
      fs::remove_all(shared);
      fs::create_directory(shared);
      ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
      ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
      const auto victim = victim_dir / "m.obj";
      std::ofstream(victim) << "untouched";
      const auto link = shared / (placement == Placement::Folder ? "dir" : "m.obj");
      const fs::path pointed = placement == Placement::Folder ? victim_dir : victim;
      const fs::path target = placement == Placement::Folder ? link / "m.obj" : link;
      fs::create_symlink(pointed, link);
      ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
      struct stat made{};
      ASSERT_EQ(::lstat(link.c_str(), &made), 0);
      ASSERT_EQ(made.st_uid, c.link_owner);

      // A match file's save, which writes devices in place, keeping the
      // file it would replace, and a publication.
      auto saved = plat::files::replace_file(target, std::string_view{"new"}, {.special = Special::WriteInPlace});
      EXPECT_EQ(file_contents(victim), c.followed ? "new" : "untouched");
      fs::remove(victim);
      std::ofstream(victim) << "kept";
      auto aside = plat::files::set_aside(target);
      EXPECT_EQ(fs::exists(victim), !c.followed);
      if (c.followed) {
        ASSERT_TRUE(aside) << aside.error().message();
        EXPECT_EQ(*aside, victim_dir / "m.1.obj");
        EXPECT_EQ(file_contents(victim_dir / "m.1.obj"), "kept");
        fs::remove(victim_dir / "m.1.obj");
      } else {
        ASSERT_FALSE(aside);
        EXPECT_EQ(aside.error().step, plat::files::kForeignSymlink);
        fs::remove(victim);
      }
      auto published = plat::files::publish_file(target, bytes("seed"), {Mode::Secret});
      if (c.followed) {
        EXPECT_TRUE(saved) << saved.error().message();
        ASSERT_TRUE(published) << published.error().message();
        EXPECT_EQ(file_contents(victim), "seed");
      } else {
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().message(), "symlink planted by another user in a shared folder, not followed");
        EXPECT_EQ(saved.error().code, EACCES);
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().step, plat::files::kForeignSymlink);
        EXPECT_FALSE(fs::exists(victim));
      }
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_TRUE(plat::crash_testing::temporaries_in(shared).empty());
      EXPECT_TRUE(plat::crash_testing::temporaries_in(victim_dir).empty());
      fs::remove(victim);
    }
  }
}

// Another user renames a link of theirs over a link of ours while the walk
// is at it, in a shared folder without the sticky bit, where anyone may: the
// link judged is the one followed. Here the rename comes once the walk
// judged ours (the seam that stands in for readlinkat makes it), so ours is
// followed and theirs never is, as the last name or as a folder of the path.
// Before, the walk judged ours and then read theirs, which led into a folder
// of ours: the file there was replaced, or set aside with the match in its
// place.
fs::path exchanged_from;
fs::path exchanged_to;
ssize_t read_link_after_an_exchange(int dir, const char* name, char* buffer, std::size_t size) {
  if (!exchanged_from.empty()) {
    EXPECT_EQ(::rename(exchanged_from.c_str(), exchanged_to.c_str()), 0);
    exchanged_from.clear();
  }
  return ::readlinkat(dir, name, buffer, size);
}

TEST_F(ReplaceFile, ALinkRenamedOverOursWhileTheWalkReadsItIsJudgedAsTheLinkRead) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "planting a link as another user needs root");
  constexpr uid_t kNobody = 65534;
  ::chmod(dir().c_str(), 0755);
  const auto victim_dir = dir() / "victim";
  const auto mine_dir = dir() / "mine";
  fs::create_directory(victim_dir);
  fs::create_directory(mine_dir);
  plat::files::test_disk::set_read_link(read_link_after_an_exchange);
  struct PutBack {
    ~PutBack() { plat::files::test_disk::set_read_link(nullptr); }
  } put_back;
  enum class Placement { LastName, Folder };
  enum class Writer { Replacing, OwnFile };
  int row = 0;
  for (const Placement placement : {Placement::LastName, Placement::Folder}) {
    for (const Writer writer : {Writer::Replacing, Writer::OwnFile}) {
      const bool as_folder = placement == Placement::Folder;
      SCOPED_TRACE(std::string(as_folder ? "a folder of the path" : "the file's own name") +
                   (writer == Writer::OwnFile ? ", a writer that keeps others' files" : ", a plain save"));
      const auto shared = dir() / ("shared" + std::to_string(row++));
      fs::create_directory(shared);
      ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
      const auto victim = victim_dir / "m.obj";
      const auto mine = mine_dir / "m.obj";
      std::ofstream(victim) << "victim";
      std::ofstream(mine) << "mine";
      const auto link = shared / (as_folder ? "dir" : "m.obj");
      const auto theirs = shared / "theirs";
      fs::create_symlink(as_folder ? mine_dir : mine, link);
      fs::create_symlink(as_folder ? victim_dir : victim, theirs);
      ASSERT_EQ(::lchown(theirs.c_str(), kNobody, kNobody), 0);
      exchanged_from = theirs;
      exchanged_to = link;
      const fs::path target = as_folder ? link / "m.obj" : link;
      plat::files::OwnFile own;
      const auto saved =
          writer == Writer::OwnFile
              ? plat::files::replace_own_file(target, bytes("new"), own, {.special = Special::WriteInPlace})
              : plat::files::replace_file(target, bytes("new"), {.special = Special::WriteInPlace});
      EXPECT_TRUE(exchanged_from.empty()) << "the walk read no link";
      struct stat there {};
      ASSERT_EQ(::lstat(link.c_str(), &there), 0);
      EXPECT_EQ(there.st_uid, kNobody);
      EXPECT_EQ(file_contents(victim), "victim");
      EXPECT_EQ(std::distance(fs::directory_iterator(victim_dir), fs::directory_iterator{}), 1)
          << "the victim's folder took a file";
      ASSERT_TRUE(saved) << saved.error().message();
      EXPECT_EQ(file_contents(mine), "new");
      EXPECT_FALSE(own.elsewhere);
      fs::remove_all(victim_dir);
      fs::remove_all(mine_dir);
      fs::create_directory(victim_dir);
      fs::create_directory(mine_dir);
    }
  }
}

// Another user keeps, in a root-owned sticky shared folder, a real folder
// `dir` (0777) and a link to the victim's folder, and exchanges the two names
// without pause (renameat2 RENAME_EXCHANGE) while the victim saves into
// `dir` 30 times (and on until a save got through), by every kind of save.
// A folder once reached is held, and a link found on the way is refused by
// the rule for shared folders: nothing ever appears in the victim's folder,
// not even a temporary, and each save succeeds or fails with an error.
TEST_F(ReplaceFile, AFolderExchangedForALinkDuringSavesIsNeverFollowed) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "exchanging folders as another user needs root");
  constexpr uid_t kNobody = 65534;
  ::chmod(dir().c_str(), 0755);  // nobody reaches the shared folder
  const auto victim_dir = dir() / "victim";
  fs::create_directory(victim_dir);
  std::ofstream(victim_dir / "m.obj") << "victim";
  const auto shared = dir() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t exchanger = ::fork();
  ASSERT_GE(exchanger, 0);
  if (exchanger == 0) {
    ::close(ready[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::getuid() != kNobody)
      ::_exit(2);
    if (::mkdir((shared / "dir").c_str(), 0777) != 0 || ::chmod((shared / "dir").c_str(), 0777) != 0 ||
        ::symlink(victim_dir.c_str(), (shared / "link").c_str()) != 0)
      ::_exit(3);
    (void)!::write(ready[1], "x", 1);
    const int folder = ::open(shared.c_str(), O_RDONLY | O_DIRECTORY);
    for (;;) (void)::renameat2(folder, "dir", folder, "link", RENAME_EXCHANGE);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!started) {
    int status = 0;
    ::waitpid(exchanger, &status, 0);
    FAIL() << "the exchanging process could not start as another user: " << status;
  }

  const auto target = shared / "dir" / "m.obj";
  plat::files::OwnFile own;
  int succeeded = 0;
  // 30 rounds at least, and on until one save got through: on a loaded
  // machine the exchanger can sit on the link for a whole time slice, and a
  // run whose every save met the link would show nothing of the real folder.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int save = 0; save < 30 || (succeeded == 0 && std::chrono::steady_clock::now() < give_up); ++save) {
    const std::string content = "save " + std::to_string(save);
    const auto aside = plat::files::set_aside(target);
    const std::expected<void, plat::files::Error> results[] = {
        plat::files::replace_own_file(target, bytes(content), own, {.special = Special::WriteInPlace}),
        plat::files::replace_file(target, content),
        plat::files::publish_file(shared / "dir" / ("p" + std::to_string(save)), bytes(content)),
        aside ? std::expected<void, plat::files::Error>() : std::unexpected(aside.error()),
        plat::files::rename_without_replacing(shared / "dir" / "m.1.obj", shared / "dir" / "kept.obj"),
    };
    for (const auto& r : results) {
      if (r) {
        ++succeeded;
      } else {
        EXPECT_NE(r.error().code, 0);
        EXPECT_FALSE(r.error().message().empty());
      }
    }
  }
  ::kill(exchanger, SIGKILL);
  ::waitpid(exchanger, nullptr, 0);
  std::vector<std::string> in_victim;
  for (const auto& e : fs::directory_iterator(victim_dir)) in_victim.push_back(e.path().filename().string());
  EXPECT_EQ(in_victim, std::vector<std::string>{"m.obj"});
  EXPECT_EQ(file_contents(victim_dir / "m.obj"), "victim");
  // The link was there about half the time: some saves got through.
  EXPECT_GT(succeeded, 0);
}

// Links anywhere on the path are followed as the kernel follows them: a
// relative link is read from its own folder, ".." after a link leaves the
// folder the link names, and a chain of links ends at the last one's target.
TEST_F(ReplaceFile, LinksAsFoldersOfThePathAreFollowedAsTheKernelDoes) {
  fs::create_directories(dir() / "a" / "b");
  fs::create_directories(dir() / "c");
  fs::create_symlink("a/b", dir() / "to_b");         // relative, read from dir()
  fs::create_symlink("../c", dir() / "a" / "to_c");  // relative to a/
  fs::create_symlink(dir() / "to_b", dir() / "chain");
  const struct {
    fs::path requested;
    fs::path written;
  } cases[] = {
      {dir() / "to_b" / "f1", dir() / "a" / "b" / "f1"},
      {dir() / "to_b" / ".." / "f2", dir() / "a" / "f2"},  // the physical parent of b
      {dir() / "a" / "to_c" / "f3", dir() / "c" / "f3"},
      {dir() / "chain" / "f4", dir() / "a" / "b" / "f4"},
      {dir() / "a" / "." / "b" / "" / "f5", dir() / "a" / "b" / "f5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested.string());
    auto r = plat::files::replace_file(c.requested, std::string_view{"x"});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(file_contents(c.written), "x");
  }

  // A loop of links ends the walk instead of looping.
  fs::create_symlink("loop2", dir() / "loop1");
  fs::create_symlink("loop1", dir() / "loop2");
  auto looped = plat::files::replace_file(dir() / "loop1" / "f", std::string_view{"x"});
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().code, ELOOP);
}

TEST_F(ReplaceFile, NamesOfNameMaxBytesSave) {
  // The second has a two-byte character where a temporary name must be cut.
  for (const std::string& name : {std::string(NAME_MAX, 'n'), std::string(NAME_MAX - 2, 'n') + "\xC3\xB1"}) {
    const auto target = dir() / name;
    ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"one"}));
    auto r = plat::files::replace_file(target, std::string_view{"two"}, {Mode::Secret});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(file_contents(target), "two");
    expect_only({name});
    fs::remove(target);
    ASSERT_TRUE(plat::files::publish_file(target, bytes("seed")));
    EXPECT_EQ(file_contents(target), "seed");
    expect_only({name});
    fs::remove(target);
  }
}

TEST_F(ReplaceFile, SpecialTargetsAreRefusedUnlessWrittenInPlace) {
  for (const auto kind : {Oddity::Fifo, Oddity::Directory, Oddity::Socket}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto at = dir() / ("odd" + std::to_string(static_cast<int>(kind)));
    ASSERT_TRUE(plat::crash_testing::make_oddity(at, kind));
    plat::crash_testing::HangGuard guard;
    auto r = plat::files::replace_file(at, std::string_view{"x"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().step, plat::files::kNotRegularFile);
    EXPECT_EQ(r.error().message(), "not a regular file");
  }
  plat::crash_testing::HangGuard guard;
  ASSERT_TRUE(plat::files::replace_file("/dev/null", std::string_view{"discarded"}, {.special = Special::WriteInPlace}));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A FIFO nobody reads fails at once instead of waiting for a reader.
  auto unread = plat::files::replace_file(dir() / "odd0", std::string_view{"x"}, {.special = Special::WriteInPlace});
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().code, ENXIO);
}

TEST_F(ReplaceFile, FifoWithReaderIsWrittenInPlaceWhenAllowed) {
  const auto fifo = dir() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  plat::crash_testing::HangGuard guard;
  ASSERT_TRUE(plat::files::replace_file(fifo, std::string_view{"through the pipe"}, {.special = Special::WriteInPlace}));
  char buffer[64] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16);
  EXPECT_EQ(std::string_view(buffer), "through the pipe");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ReplaceFile, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  const auto folder = dir() / "solo-lectura";
  fs::create_directories(folder);
  std::ofstream(folder / "data") << "old content that is longer";
  plat::crash_testing::make_read_only_folder(dir(), folder);
  const int status = plat::crash_testing::run_in_child(plat::crash_testing::Privileges::Drop, [&] {
    // The file itself is writable: only a save that writes in place could touch it.
    if (::access((folder / "data").c_str(), W_OK) != 0) return 4;
    auto r = plat::files::replace_file(folder / "data", std::string_view{"new"});
    return !r && r.error().step == "create temporary" && r.error().code == EACCES ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_contents(folder / "data"), "old content that is longer");
  EXPECT_TRUE(plat::crash_testing::temporaries_in(folder).empty());
  ::chmod(folder.c_str(), 0755);
}

TEST_F(ReplaceFile, RenameWithoutReplacingNeverTakesAnExistingName) {
  std::ofstream(dir() / "a") << "a";
  std::ofstream(dir() / "b") << "b";
  const auto taken = plat::files::rename_without_replacing(dir() / "a", dir() / "b");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, EEXIST);
  EXPECT_EQ(file_contents(dir() / "a"), "a");
  EXPECT_EQ(file_contents(dir() / "b"), "b");
  ASSERT_TRUE(plat::files::rename_without_replacing(dir() / "a", dir() / "c"));
  EXPECT_EQ(file_contents(dir() / "c"), "a");
  expect_only({"b", "c"});
}

// set_aside keeps what a save would replace under the first free numbered
// name beside it, and nothing else.
TEST_F(ReplaceFile, SetAsideKeepsTheFileASaveWouldReplace) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // files made first, each holding its own name
    const char* target;
    std::optional<const char*> kept_as;  // absent: nothing to keep
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"nothing there", {}, "m.obj", std::nullopt, {}},
      {"a file", {"m.obj"}, "m.obj", "m.1.obj", {"m.1.obj"}},
      {"the first free number", {"m.obj", "m.1.obj", "m.3.obj"}, "m.obj", "m.2.obj", {"m.1.obj", "m.2.obj", "m.3.obj"}},
      {"no extension", {"m"}, "m", "m.1", {"m.1"}},
      {"two dots", {"a.b.obj"}, "a.b.obj", "a.b.1.obj", {"a.b.1.obj"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    for (const auto& name : c.before) std::ofstream(dir() / name) << name;
    const auto aside = plat::files::set_aside(dir() / c.target);
    ASSERT_TRUE(aside) << aside.error().message();
    if (c.kept_as) {
      ASSERT_TRUE(*aside);
      EXPECT_EQ(**aside, dir() / *c.kept_as);
      EXPECT_EQ(file_contents(dir() / *c.kept_as), c.target);
    } else {
      EXPECT_FALSE(*aside);
    }
    expect_only(c.after);
  }

  // Through a link: the file it names is kept in its own folder, the link stays.
  fs::create_directories(dir() / "real");
  std::ofstream(dir() / "real" / "file.obj") << "old";
  fs::create_symlink("real/file.obj", dir() / "link.obj");
  const auto linked = plat::files::set_aside(dir() / "link.obj");
  ASSERT_TRUE(linked && *linked);
  EXPECT_EQ(**linked, dir() / "real" / "file.1.obj");
  EXPECT_EQ(file_contents(dir() / "real" / "file.1.obj"), "old");
  EXPECT_TRUE(fs::is_symlink(dir() / "link.obj"));
  ASSERT_TRUE(plat::files::replace_file(dir() / "link.obj", std::string_view{"new"}));
  EXPECT_EQ(file_contents(dir() / "real" / "file.obj"), "new");
}

// What is not a regular file is not moved: a save writes it in place or
// refuses it.
TEST_F(ReplaceFile, SetAsideLeavesWhatIsNotARegularFile) {
  for (const Oddity oddity : plat::crash_testing::kOddities) {
    SCOPED_TRACE(plat::crash_testing::name_of(oddity));
    const auto at = dir() / "odd.obj";
    fs::remove_all(at);
    ASSERT_TRUE(plat::crash_testing::make_oddity(at, oddity));
    const auto aside = plat::files::set_aside(at);
    ASSERT_TRUE(aside) << aside.error().message();
    EXPECT_FALSE(*aside);
    EXPECT_TRUE(fs::exists(fs::symlink_status(at)));
    EXPECT_FALSE(fs::exists(dir() / "odd.1.obj"));
  }
  const auto device = plat::files::set_aside("/dev/null");
  ASSERT_TRUE(device);
  EXPECT_FALSE(*device);
}

TEST_F(ReplaceFile, SetAsideInAReadOnlyFolderFailsAndMovesNothing) {
  const auto folder = dir() / "solo-lectura";
  fs::create_directories(folder);
  std::ofstream(folder / "m.obj") << "old";
  plat::crash_testing::make_read_only_folder(dir(), folder);
  const int status = plat::crash_testing::run_in_child(plat::crash_testing::Privileges::Drop, [&] {
    auto r = plat::files::set_aside(folder / "m.obj");
    return !r && r.error().code == EACCES ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_contents(folder / "m.obj"), "old");
  EXPECT_FALSE(fs::exists(folder / "m.1.obj"));
  ::chmod(folder.c_str(), 0755);
}

TEST_F(ReplaceFile, MissingDirectoryIsAnError) {
  auto r = plat::files::replace_file(dir() / "missing" / "file", std::string_view{"x"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ENOENT);
  EXPECT_EQ(r.error().step, "create temporary");
}

TEST_F(ReplaceFile, LeftoversOfGoneProcessesAreSweptOthersKept) {
  const auto target = dir() / "config.json";
  // A child that exits at once: its pid is gone when the save runs.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = ".config.json." + std::to_string(gone) + ".0123456789abcdef.tmp";
  const std::string alive = ".config.json." + std::to_string(::getpid()) + ".0123456789abcdef.tmp";
  const std::string other = ".config.jsonx." + std::to_string(gone) + ".0123456789abcdef.tmp";
  // Another user's, in a folder all may write in: theirs to sweep. Before,
  // it was removed.
  const std::string theirs = ".config.json." + std::to_string(gone) + ".fedcba9876543210.tmp";
  for (const auto& name : {dead, alive, other, theirs}) std::ofstream(dir() / name) << "partial";
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    ASSERT_EQ(::chown((dir() / theirs).c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(plat::files::replace_file(target, std::string_view{"{}"}));
  if (as_root) {
    expect_only({"config.json", alive, other, theirs});
  } else {
    expect_only({"config.json", alive, other});
  }
}

// Where the file system has no O_TMPFILE the temporary has a name from the
// start: it must fit NAME_MAX, end as the target or vanish.
TEST_F(ReplaceFile, NamedTemporariesFitAndNeverStay) {
  using plat::files::detail::Temporary;
  for (const std::string& name : {std::string("a.obj"), std::string(NAME_MAX, 'n')}) {
    EXPECT_LE(plat::files::detail::temporary_name(name).size(), std::size_t{NAME_MAX});
    const auto target = dir() / name;
    const plat::files::Descriptor folder(::open(dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folder.get(), 0);
    {
      auto temporary = Temporary::create(folder.get(), name, 0600, Temporary::Kind::Named);
      ASSERT_TRUE(temporary);
      ASSERT_TRUE(temporary->fill(bytes("named"), 0640));
      ASSERT_TRUE(temporary->rename_over(name));
    }
    EXPECT_EQ(file_contents(target), "named");
    EXPECT_EQ(mode_of(target), 0640u);
    {
      auto temporary = Temporary::create(folder.get(), name, 0600, Temporary::Kind::Named);
      ASSERT_TRUE(temporary);
      ASSERT_TRUE(temporary->fill(bytes("other"), std::nullopt));
      EXPECT_EQ(temporary->link_to(name).error().code, EEXIST);
    }
    EXPECT_EQ(file_contents(target), "named");
    expect_only({name});
    fs::remove(target);
  }
}

TEST_F(ReplaceFile, PublishCreatesOnceAndNeverReplaces) {
  const auto target = dir() / "garuna.id";
  ASSERT_TRUE(plat::files::publish_file(target, bytes("first"), {Mode::Secret}));
  EXPECT_EQ(mode_of(target), 0600u);
  auto again = plat::files::publish_file(target, bytes("second"), {Mode::Secret});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, EEXIST);
  EXPECT_EQ(file_contents(target), "first");
  expect_only({"garuna.id"});
}

TEST(ReadFile, HonoursLimitBeforeReading) {
  TempDir temp;
  const auto target = temp.path() / "big";
  ASSERT_TRUE(plat::files::replace_file(target, std::string(100, 'x')));
  EXPECT_EQ(plat::files::read_file(target, 100)->size(), 100u);
  auto too_big = plat::files::read_file(target, 99);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().code, EFBIG);
  // A sparse file of 1 GiB is refused from its size alone.
  const auto sparse = temp.path() / "sparse";
  std::ofstream(sparse).close();
  fs::resize_file(sparse, std::uintmax_t{1} << 30);
  EXPECT_EQ(plat::files::read_file(sparse, 16 << 20).error().code, EFBIG);
  EXPECT_EQ(plat::files::read_file(temp.path() / "none").error().code, ENOENT);
}

TEST(ReadFile, SpecialFilesAreNotRegularAndNeverBlock) {
  TempDir temp;
  for (const auto kind : {Oddity::Fifo, Oddity::Directory, Oddity::Socket, Oddity::DanglingSymlink}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto at = temp.path() / ("odd" + std::to_string(static_cast<int>(kind)));
    ASSERT_TRUE(plat::crash_testing::make_oddity(at, kind));
    plat::crash_testing::HangGuard guard;
    auto r = plat::files::read_file(at);
    ASSERT_FALSE(r);
    if (kind == Oddity::DanglingSymlink) {
      EXPECT_EQ(r.error().code, ENOENT);
    } else {
      EXPECT_EQ(r.error().step, plat::files::kNotRegularFile);
    }
  }
  plat::crash_testing::HangGuard guard;
  EXPECT_EQ(plat::files::read_file("/dev/zero").error().step, plat::files::kNotRegularFile);
}

TEST(PrivateDirectory, NewIs0700ExistingKeepsItsMode) {
  TempDir temp;
  const auto keys = temp.path() / "a" / "b" / "keys";
  const mode_t old_umask = ::umask(0277);  // would make mkdir(0700) give 0500
  auto made = plat::files::ensure_private_directory(keys);
  ::umask(old_umask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(keys), 0700u);
  // Parents as `mkdir -p` makes them: the owner can still make folders in them.
  EXPECT_EQ(mode_of(temp.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(temp.path() / "a" / "b"), 0700u);
  for (const mode_t chosen : {0755u, 0555u, 0500u}) {
    ::chmod(keys.c_str(), chosen);
    ASSERT_TRUE(plat::files::ensure_private_directory(keys));
    EXPECT_EQ(mode_of(keys), chosen);
  }
  ::chmod(keys.c_str(), 0700);
  std::ofstream(temp.path() / "plain") << "x";
  EXPECT_EQ(plat::files::ensure_private_directory(temp.path() / "plain").error().code, ENOTDIR);
  fs::create_symlink(keys, temp.path() / "linked");
  EXPECT_TRUE(plat::files::ensure_private_directory(temp.path() / "linked"));
}

}  // namespace
