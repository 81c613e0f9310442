// Writers that must never replace each other's files (replace_own_file), on
// file systems that lack renameat2's flags, O_TMPFILE or hard links (played
// through the disk seams), by two writers at once and by a writer held at
// every step of its saves while the other saves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/crash_testing/crash_testing.hpp"
#include "plat/files/files.hpp"
#include "plat/files/test_disk.hpp"
#include "plat/testing/testing.hpp"

namespace own_file_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plat::files::OwnFile;
using plat::testing::file_contents;

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What the file system under the saves has.
struct FileSystem {
  const char* name;
  bool exchange;      // renameat2 RENAME_EXCHANGE
  bool rename_flags;  // renameat2 RENAME_NOREPLACE
  bool tmpfile;       // O_TMPFILE
  bool links;         // linkat
};
const FileSystem kFileSystems[] = {
    {"every feature", true, true, true, true},
    {"no RENAME_EXCHANGE (NFS)", false, true, true, true},
    {"no rename flags and no O_TMPFILE", false, false, false, true},
    {"no hard links either (FUSE, shared folders)", false, false, false, false},
};

// The file system the seams play, and the writer they hold, if any.
FileSystem playing = kFileSystems[0];
std::atomic<std::thread::id> held_writer{};
std::mutex other_mutex;
std::condition_variable other_saved;
int other_saves = 0;
std::atomic<int> holds{0};
std::atomic<bool> other_stopped{false};

// The held writer waits at a step of its save until the other writer has
// finished one more save (or a while has passed: the other may be done).
void hold_if_held() {
  if (std::this_thread::get_id() != held_writer.load() || other_stopped.load()) return;
  ++holds;
  std::unique_lock lock(other_mutex);
  const int seen = other_saves;
  other_saved.wait_for(lock, 2s, [&] { return other_saves > seen; });
}

void other_writer_saved() {
  {
    std::lock_guard lock(other_mutex);
    ++other_saves;
  }
  other_saved.notify_all();
}

int seam_rename(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (((flags & RENAME_EXCHANGE) != 0 && !playing.exchange) || (flags != 0 && !playing.rename_flags)) {
    errno = EINVAL;
    return -1;
  }
  hold_if_held();
  const int r = ::renameat2(from_dir, from, to_dir, to, flags);
  const int code = errno;
  hold_if_held();
  errno = code;
  return r;
}

int seam_link(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  if (!playing.links) {
    errno = EPERM;
    return -1;
  }
  const int r = ::linkat(from_dir, from, to_dir, to, flags);
  const int code = errno;
  hold_if_held();  // between the link and the unlink that follows it
  errno = code;
  return r;
}

int seam_create(int dir, const char* name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE && !playing.tmpfile) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = ::openat(dir, name, flags, mode);
  const int code = errno;
  if ((flags & O_EXCL) != 0 && fd >= 0 && std::string_view(name).find(".tmp") == std::string_view::npos)
    hold_if_held();  // a name reserved, before the rename over it
  errno = code;
  return fd;
}

void PrintTo(const FileSystem& file_system, std::ostream* os) { *os << file_system.name; }

class OwnFileSaves : public ::testing::TestWithParam<FileSystem> {
 protected:
  void SetUp() override {
    playing = GetParam();
    plat::files::test_disk::set_rename(seam_rename);
    plat::files::test_disk::set_link(seam_link);
    plat::files::test_disk::set_create(seam_create);
  }
  void TearDown() override {
    plat::files::test_disk::set_rename(nullptr);
    plat::files::test_disk::set_link(nullptr);
    plat::files::test_disk::set_create(nullptr);
    held_writer.store({});
    EXPECT_TRUE(plat::crash_testing::temporaries_in(dir()).empty());
  }
  fs::path dir() const { return temp_.path(); }
  fs::path target() const { return dir() / "m.obj"; }

  plat::testing::TempDir temp_;
};

// Where a writer's saves land.
fs::path file_of(const OwnFile& own, const fs::path& target) { return own.elsewhere.value_or(target); }

// One writer alone: the earlier file at the path is kept once, every save
// goes in, one file of the writer's stays. The other kinds of saves take
// their names on the same file system.
TEST_P(OwnFileSaves, AWriterAloneSavesAndKeepsTheEarlierFileOnce) {
  std::ofstream(target()) << "earlier";
  OwnFile own;
  for (int save = 0; save < 4; ++save) {
    const std::string content = "save " + std::to_string(save);
    auto r = plat::files::replace_own_file(target(), as_bytes(content), own);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(file_contents(target()), content);
    EXPECT_FALSE(own.elsewhere);
    ASSERT_TRUE(own.kept);
    EXPECT_EQ(*own.kept, dir() / "m.1.obj");
  }
  EXPECT_EQ(file_contents(dir() / "m.1.obj"), "earlier");
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));

  auto published = plat::files::publish_file(dir() / "id", as_bytes("seed"), {plat::files::Mode::Secret});
  ASSERT_TRUE(published) << published.error().message();
  EXPECT_EQ(plat::files::publish_file(dir() / "id", as_bytes("other")).error().code, EEXIST);
  EXPECT_EQ(file_contents(dir() / "id"), "seed");
  auto renamed = plat::files::rename_without_replacing(dir() / "id", dir() / "m.obj");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().code, EEXIST);
  renamed = plat::files::rename_without_replacing(dir() / "id", dir() / "id.old");
  ASSERT_TRUE(renamed) << renamed.error().message();
  auto aside = plat::files::set_aside(dir() / "id.old");
  ASSERT_TRUE(aside && *aside) << (aside ? "nothing kept" : aside.error().message());
  EXPECT_EQ(**aside, dir() / "id.1.old");
  auto replaced = plat::files::replace_file(dir() / "id.1.old", std::string_view{"replaced"});
  ASSERT_TRUE(replaced) << replaced.error().message();
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"id.1.old", "m.1.obj", "m.obj"}));
}

// What one of two writers on one path saw go wrong; empty when nothing did.
struct Writer {
  OwnFile own;
  std::string last;     // the content of its last save reported done
  std::string problem;  // the first save it lost or that failed
  int saves = 0;

  void save(const fs::path& target, const std::string& content) {
    auto r = plat::files::replace_own_file(target, as_bytes(content), own);
    if (!r) {
      if (problem.empty()) problem = "save " + content + " failed: " + r.error().message();
      return;
    }
    last = content;
    ++saves;
    // No other writer touches this writer's file: it holds what was reported.
    if (const std::string there = file_contents(file_of(own, target)); there != content && problem.empty())
      problem = "after save " + content + " its file holds " + there;
  }
};

// `held` saves `saves` times on a thread of its own, held at each step of
// its saves, while `other` saves on this thread until `held` is done (bounded,
// should it never finish: each hold then ends after a while). `other` starts
// at once, or once `held` waits inside its first save. Gives how many times
// `held` was held.
int save_with_one_held(const fs::path& target, Writer& held, int saves, Writer& other, bool after_first_hold) {
  std::atomic<bool> done{false};
  std::jthread holding([&] {
    held_writer.store(std::this_thread::get_id());
    for (int i = 0; i < saves; ++i) held.save(target, "held:" + std::to_string(i));
    held_writer.store({});
    done.store(true);
  });
  while (after_first_hold && holds.load() == 0 && !done.load()) std::this_thread::sleep_for(1ms);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  for (int i = 0; !done.load() && std::chrono::steady_clock::now() < give_up; ++i) {
    other.save(target, "other:" + std::to_string(i));
    other_writer_saved();
    std::this_thread::sleep_for(1ms);
  }
  other_stopped.store(true);
  holding.join();
  other_stopped.store(false);
  return holds.exchange(0);
}

// Two writers at once, as fast as they go: each save reported done is in
// the writer's own file right after it and at the end; the first writer to
// save takes the path, the other the first numbered name, and they keep
// them: two files.
TEST_P(OwnFileSaves, TwoWritersAtOnceLoseNoSaveTheyReported) {
  constexpr int kSaves = 150;
  Writer writers[2];
  std::vector<std::jthread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kSaves; ++i) writers[w].save(target(), std::to_string(w) + ":" + std::to_string(i));
    });
  }
  threads.clear();
  for (const Writer& w : writers) {
    EXPECT_EQ(w.problem, "");
    EXPECT_EQ(w.saves, kSaves);
    EXPECT_EQ(file_contents(file_of(w.own, target())), w.last);
    EXPECT_FALSE(w.own.kept);
  }
  EXPECT_NE(writers[0].own.elsewhere.has_value(), writers[1].own.elsewhere.has_value());
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

// One writer held at every step of its saves (before and after each rename,
// after each link, after reserving a name) while the other finishes a save
// each time: neither loses a save it reported, whichever took the path.
TEST_P(OwnFileSaves, AWriterHeldInsideItsSaveLosesNothingOfTheOther) {
  for (const bool held_first : {true, false}) {
    SCOPED_TRACE(held_first ? "the held writer saves first" : "the other writer saves first");
    for (const auto& name : names_in(dir())) fs::remove(dir() / name);
    Writer held;
    Writer other;
    (held_first ? held : other).save(target(), "first");
    EXPECT_GT(save_with_one_held(target(), held, 6, other, false), 6);
    for (const Writer* w : {&held, &other}) {
      EXPECT_EQ(w->problem, "");
      EXPECT_EQ(file_contents(file_of(w->own, target())), w->last);
    }
    EXPECT_EQ(held.own.elsewhere.has_value(), held_first ? false : true);
    EXPECT_NE(held.own.elsewhere.has_value(), other.own.elsewhere.has_value());
    EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
  }
}

// Two writers' first saves, one held at each step of it (reserving the free
// path, where the file system needs that, before it holds the reservation)
// while the other saves: the first to reserve or rename takes the path, the
// other the first numbered name, and neither loses a save or keeps a file.
TEST_P(OwnFileSaves, TwoFirstSavesOneHeldWhileReservingThePath) {
  Writer held;
  Writer other;
  (void)save_with_one_held(target(), held, 3, other, true);
  for (const Writer* w : {&held, &other}) {
    EXPECT_EQ(w->problem, "");
    EXPECT_EQ(file_contents(file_of(w->own, target())), w->last);
    EXPECT_FALSE(w->own.kept);
  }
  EXPECT_NE(held.own.elsewhere.has_value(), other.own.elsewhere.has_value());
  // Without hard links the held writer reserved the path first, and keeps it.
  if (!playing.links) {
    EXPECT_EQ(other.own.elsewhere, dir() / "m.1.obj");
  }
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

// A writer's hold ends with its process, killed or not: the next writer
// keeps that file aside once and takes the path. While the other process
// lives, the next writer saves beside it, and stays there.
TEST_P(OwnFileSaves, AHoldLastsAsLongAsItsProcess) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "a process killed after its save" : "a process alive after its save");
    for (const auto& name : names_in(dir())) fs::remove(dir() / name);
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OwnFile own;
      const bool ok = plat::files::replace_own_file(target(), as_bytes("child"), own).has_value();
      (void)!::write(saved[1], ok ? "y" : "n", 1);
      for (;;) ::pause();
    }
    ::close(saved[1]);
    char answer = 0;
    ASSERT_EQ(::read(saved[0], &answer, 1), 1);
    ::close(saved[0]);
    ASSERT_EQ(answer, 'y');
    if (killed) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    OwnFile own;
    for (int save = 0; save < 3; ++save) {
      if (save == 2 && !killed) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
      }
      const std::string content = "parent " + std::to_string(save);
      auto r = plat::files::replace_own_file(target(), as_bytes(content), own);
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(file_contents(file_of(own, target())), content);
    }
    if (killed) {
      EXPECT_FALSE(own.elsewhere);
      EXPECT_EQ(own.kept, dir() / "m.1.obj");
    } else {
      EXPECT_EQ(own.elsewhere, dir() / "m.1.obj");
      EXPECT_FALSE(own.kept);
    }
    EXPECT_EQ(file_contents(killed ? dir() / "m.1.obj" : target()), "child");
    EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
  }
}

// A file put at the writer's name by someone else between two saves is kept
// aside, and the writer goes on at its name.
TEST_P(OwnFileSaves, AFilePutAtTheNameByHandIsKept) {
  OwnFile own;
  ASSERT_TRUE(plat::files::replace_own_file(target(), as_bytes("one"), own));
  fs::remove(target());
  std::ofstream(target()) << "by hand";
  auto r = plat::files::replace_own_file(target(), as_bytes("two"), own);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(file_contents(target()), "two");
  EXPECT_EQ(own.kept, dir() / "m.1.obj");
  EXPECT_EQ(file_contents(dir() / "m.1.obj"), "by hand");
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

INSTANTIATE_TEST_SUITE_P(On, OwnFileSaves, ::testing::ValuesIn(kFileSystems), [](const auto& info) {
  std::string name;
  for (const char c : std::string_view(info.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    if (c == '(') break;
  }
  return name;
});

}  // namespace
}  // namespace own_file_test
