// Writers that must never replace each other's files (replace_own_file), on
// file systems that lack renameat2's flags, O_TMPFILE, hard links or locks
// (played through the disk seams), by two writers at once, by a writer held
// at every step of its saves while the other saves, and beside what other
// users put at the path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A writer's stall, armed in a process of its own (Player): at the next
// rename of its saves that replaces what is at a name (a plain rename, over
// its reservation or its own file, or an exchange) it says so and waits
// until the test lets it go.
bool stall_armed = false;
int stall_told = -1;  // where it says so
int stall_go = -1;    // what it waits on

void stall_if_armed() {
  if (!stall_armed) return;
  stall_armed = false;
  (void)!::write(stall_told, "stalled\n", 8);
  char go = 0;
  (void)!::read(stall_go, &go, 1);
}

int seam_rename(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (((flags & RENAME_EXCHANGE) != 0 && !playing.exchange) || (flags != 0 && !playing.rename_flags)) {
    errno = EINVAL;
    return -1;
  }
  if (flags == 0 || (flags & RENAME_EXCHANGE) != 0) stall_if_armed();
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

// A file system whose locks fail, as on some network and FUSE mounts.
int no_locks(int, int) {
  errno = ENOLCK;
  return -1;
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
    plat::files::test_disk::set_lock(nullptr);
    held_writer.store({});
    EXPECT_TRUE(plat::crash_testing::temporaries_in(dir()).empty());
    for (const auto& e : fs::directory_iterator(dir())) {
      if (e.is_directory() && !e.is_symlink()) {
        EXPECT_TRUE(plat::crash_testing::temporaries_in(e.path()).empty());
      }
    }
  }
  fs::path dir() const { return temp_.path(); }
  fs::path target() const { return dir() / "m.obj"; }

  plat::testing::TempDir temp_;
};

// Where a writer's saves land.
fs::path file_of(const OwnFile& own, const fs::path& target) { return own.elsewhere.value_or(target); }

// Another user of the machine, and the user writers run as in processes of
// their own when the tests run as root (nobody).
constexpr uid_t kOtherUser = 65533;
constexpr uid_t kPlayerUser = 65534;

bool read_line(int fd, std::string& line) {
  line.clear();
  for (char c = 0; ::read(fd, &c, 1) == 1;) {
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

void write_line(int fd, const std::string& line) { (void)!::write(fd, (line + "\n").data(), line.size() + 1); }

// A writer in a process of its own, as `uid` when the tests run as root (as
// the test's own user otherwise), with the umask `mask`. It saves when told,
// as the game does (Special::WriteInPlace), and answers each save in one
// line: "ok " and the name of its file, then " in use" when it saves beside
// a target that holds something it may not touch; else what went wrong, a
// save it reported that its file does not hold included.
class Player {
 public:
  Player(const fs::path& target, uid_t uid, mode_t mask = 022) {
    int orders[2];
    int answers[2];
    int go[2];
    if (::pipe(orders) != 0 || ::pipe(answers) != 0 || ::pipe(go) != 0) {
      ADD_FAILURE() << "no pipes";
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(orders[1]);
      ::close(answers[0]);
      ::close(go[1]);
      if (::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
        ::_exit(3);
      ::umask(mask);
      stall_told = answers[1];
      stall_go = go[0];
      serve(target, orders[0], answers[1]);
    }
    ::close(orders[0]);
    ::close(answers[1]);
    ::close(go[0]);
    orders_ = orders[1];
    answers_ = answers[0];
    go_ = go[1];
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player() {
    ::close(orders_);
    ::close(go_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    ::close(answers_);
  }

  std::string save(const std::string& content) {
    tell("save " + content);
    return answer();
  }
  // "save <content>", or "stall" to arm the stall of its saves.
  void tell(const std::string& order) { write_line(orders_, order); }
  // Its next line; "stalled" once the stall holds it.
  std::string answer() {
    std::string line;
    return read_line(answers_, line) ? line : "no answer: the writer's process ended";
  }
  void let_go() { (void)!::write(go_, "g", 1); }

 private:
  [[noreturn]] static void serve(const fs::path& target, int orders, int answers) {
    OwnFile own;
    for (std::string order; read_line(orders, order);) {
      if (order == "stall") {
        stall_armed = true;
        continue;
      }
      const std::string content = order.substr(std::string_view("save ").size());
      auto r = plat::files::replace_own_file(target, as_bytes(content), own,
                                             {.special = plat::files::Special::WriteInPlace});
      const fs::path file = file_of(own, target);
      if (!r) {
        write_line(answers, "failed: " + r.error().message());
      } else if (!own.written) {
        write_line(answers, "written in place into " + target.filename().string());
      } else if (const std::string there = file_contents(file); there != content) {
        write_line(answers, "lost " + content + ": " + file.filename().string() + " holds " + there);
      } else {
        write_line(answers, "ok " + file.filename().string() + (own.target_in_use ? " in use" : ""));
      }
    }
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int orders_ = -1;
  int answers_ = -1;
  int go_ = -1;
};

// A folder under the test's own that the writers' user may write in: shared
// by every user, sticky or not, as /tmp is, when the tests run as root.
fs::path shared_folder(const fs::path& under, const std::string& name, bool sticky) {
  const fs::path folder = under / name;
  fs::create_directory(folder);
  if (::geteuid() == 0) {
    EXPECT_EQ(::chmod(under.c_str(), 0755), 0);
    EXPECT_EQ(::chmod(folder.c_str(), sticky ? 01777 : 0777), 0);
  }
  return folder;
}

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
void two_writers_at_once(const fs::path& target) {
  constexpr int kSaves = 150;
  Writer writers[2];
  std::vector<std::jthread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kSaves; ++i) writers[w].save(target, std::to_string(w) + ":" + std::to_string(i));
    });
  }
  threads.clear();
  for (const Writer& w : writers) {
    EXPECT_EQ(w.problem, "");
    EXPECT_EQ(w.saves, kSaves);
    EXPECT_EQ(file_contents(file_of(w.own, target)), w.last);
    EXPECT_FALSE(w.own.kept);
  }
  EXPECT_NE(writers[0].own.elsewhere.has_value(), writers[1].own.elsewhere.has_value());
  EXPECT_EQ(names_in(target.parent_path()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

TEST_P(OwnFileSaves, TwoWritersAtOnceLoseNoSaveTheyReported) { two_writers_at_once(target()); }

// One writer held at every step of its saves (before and after each rename,
// after each link, after reserving a name) while the other finishes a save
// each time: neither loses a save it reported, whichever took the path.
void one_writer_held_inside_its_saves(const fs::path& target) {
  const fs::path dir = target.parent_path();
  for (const bool held_first : {true, false}) {
    SCOPED_TRACE(held_first ? "the held writer saves first" : "the other writer saves first");
    for (const auto& name : names_in(dir)) fs::remove(dir / name);
    Writer held;
    Writer other;
    (held_first ? held : other).save(target, "first");
    EXPECT_GT(save_with_one_held(target, held, 6, other, false), 6);
    for (const Writer* w : {&held, &other}) {
      EXPECT_EQ(w->problem, "");
      EXPECT_EQ(file_contents(file_of(w->own, target)), w->last);
    }
    EXPECT_EQ(held.own.elsewhere.has_value(), held_first ? false : true);
    EXPECT_NE(held.own.elsewhere.has_value(), other.own.elsewhere.has_value());
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"m.1.obj", "m.obj"}));
  }
}

TEST_P(OwnFileSaves, AWriterHeldInsideItsSaveLosesNothingOfTheOther) { one_writer_held_inside_its_saves(target()); }

// Where the file system's locks fail (ENOLCK), whether a file is held cannot
// be known, so no writer moves or replaces a file it did not write: an
// earlier file at the path stays and the writer saves beside it, saying the
// path is in use; two writers at once, or one held inside its saves while
// the other saves, keep one file each and lose no save they reported.
TEST_P(OwnFileSaves, WithoutLocksNoWriterTouchesAFileItDidNotWrite) {
  plat::files::test_disk::set_lock(no_locks);
  std::ofstream(target()) << "earlier";
  OwnFile own;
  for (int save = 0; save < 3; ++save) {
    const std::string content = "save " + std::to_string(save);
    auto r = plat::files::replace_own_file(target(), as_bytes(content), own);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(own.elsewhere, dir() / "m.1.obj");
    EXPECT_TRUE(own.target_in_use);
    EXPECT_FALSE(own.kept);
    EXPECT_EQ(file_contents(dir() / "m.1.obj"), content);
  }
  EXPECT_EQ(file_contents(target()), "earlier");
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
  own = OwnFile{};
  fs::remove(dir() / "m.1.obj");
  fs::remove(target());
  {
    SCOPED_TRACE("two writers at once");
    two_writers_at_once(target());
  }
  one_writer_held_inside_its_saves(target());
}

// One writer stalled inside a save, at the rename that puts its file over
// its reservation of the path or over its own file, for longer than any age
// a writer could take a file for left behind by (11 s), while another writer
// of the same user starts and saves: the other saves beside the stalled
// one's file, and neither loses a save it reported. As the unprivileged
// user when the tests run as root, who may not open a reservation made
// without permissions.
TEST_P(OwnFileSaves, AWriterStalledLongerThanAnyAgeLosesNothingOfTheOther) {
  const fs::path target = shared_folder(dir(), "shared", false) / "m.obj";
  plat::crash_testing::HangGuard guard(60);
  Player stalled(target, kPlayerUser);
  Player other(target, kPlayerUser);
  stalled.tell("stall");
  // The first save stalls where it reserved the path; one that took the
  // path by a rename without replacing, the second, over its own file.
  std::string answer = stalled.save("stalled 0");
  if (answer != "stalled") {
    EXPECT_EQ(answer, "ok m.obj");
    answer = stalled.save("stalled 1");
  }
  ASSERT_EQ(answer, "stalled");
  std::this_thread::sleep_for(11s);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(other.save("other " + std::to_string(i)), "ok m.1.obj in use");
  stalled.let_go();
  EXPECT_EQ(stalled.answer(), "ok m.obj");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stalled.save("stalled " + std::to_string(i + 2)), "ok m.obj");
    EXPECT_EQ(other.save("other " + std::to_string(i + 3)), "ok m.1.obj in use");
  }
  EXPECT_EQ(file_contents(target), "stalled 4");
  EXPECT_EQ(file_contents(target.parent_path() / "m.1.obj"), "other 5");
  EXPECT_EQ(names_in(target.parent_path()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

// Two users, each with the umask 077, on one path in a folder both may
// write in, without the sticky bit, taking turns: neither may open the
// other's file, nor moves it. The first keeps the path, the second saves
// beside it from its first save on.
TEST_P(OwnFileSaves, TwoUsersWhoMayNotOpenEachOthersFilesKeepOneFileEach) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "a second user needs root");
  const fs::path target = shared_folder(dir(), "shared", false) / "m.obj";
  Player first(target, kOtherUser, 077);
  Player second(target, kPlayerUser, 077);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(first.save("first " + std::to_string(i)), "ok m.obj");
    EXPECT_EQ(second.save("second " + std::to_string(i)), "ok m.1.obj in use");
  }
  EXPECT_EQ(file_contents(target), "first 6");
  EXPECT_EQ(file_contents(target.parent_path() / "m.1.obj"), "second 6");
  EXPECT_EQ(names_in(target.parent_path()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

// What another user put at the target in a shared sticky folder (as /tmp
// is), and a file of the writer's own that it may not open, are left as
// they are: not moved, followed or written into. The writer saves beside
// them from its first save on, saying the path is in use; a link that was
// followed would have led to a file of the writer's own elsewhere.
TEST_P(OwnFileSaves, WhatTheWriterMayNotTouchAtThePathIsLeftAndItSavesBeside) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's files need root to be made");
  const fs::path elsewhere = shared_folder(dir(), "elsewhere", false);
  std::ofstream(elsewhere / "mine.obj") << "mine";
  ASSERT_EQ(::chown((elsewhere / "mine.obj").c_str(), kPlayerUser, kPlayerUser), 0);
  const auto owned = [](uid_t uid, mode_t mode) {
    return [uid, mode](const fs::path& at) {
      EXPECT_EQ(::lchown(at.c_str(), uid, uid), 0);
      if (!fs::is_symlink(at)) {
        EXPECT_EQ(::chmod(at.c_str(), mode), 0);
      }
    };
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> own;
    bool read = false;  // the test reads the FIFO meanwhile
  } rows[] = {
      {"another user's match", [](const fs::path& at) { std::ofstream(at) << "their match"; }, owned(kOtherUser, 0644)},
      {"another user's empty file without permissions", [](const fs::path& at) { std::ofstream{at}; },
       owned(kOtherUser, 0)},
      {"another user's link to a file of the writer's",
       [&](const fs::path& at) { fs::create_symlink(elsewhere / "mine.obj", at); }, owned(kOtherUser, 0)},
      {"another user's FIFO nobody reads", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
       owned(kOtherUser, 0666)},
      {"another user's FIFO the test reads", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
       owned(kOtherUser, 0666), true},
      {"another user's folder", [](const fs::path& at) { fs::create_directory(at); }, owned(kOtherUser, 0777)},
      {"a file of the writer's it may not open", [](const fs::path& at) { std::ofstream(at) << "unopenable"; },
       owned(kPlayerUser, 0)},
  };
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path shared = shared_folder(dir(), "shared" + std::to_string(row++), true);
    const fs::path target = shared / "m.obj";
    r.make(target);
    r.own(target);
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    const std::string content_before = S_ISREG(before.st_mode) ? file_contents(target) : "";
    const int reader = r.read ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    {
      plat::crash_testing::HangGuard guard(30);
      Player player(target, kPlayerUser);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(player.save("save " + std::to_string(i)), "ok m.1.obj in use");
    }
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(file_contents(target), content_before);
    }
    if (S_ISDIR(before.st_mode)) {
      EXPECT_TRUE(fs::is_empty(target));
    }
    if (reader >= 0) {
      char got = 0;
      EXPECT_LE(::read(reader, &got, 1), 0) << "the match went into the other user's FIFO";
      ::close(reader);
    }
    EXPECT_EQ(file_contents(shared / "m.1.obj"), "save 2");
    EXPECT_EQ(names_in(shared), (std::vector<std::string>{"m.1.obj", "m.obj"}));
    EXPECT_EQ(names_in(elsewhere), (std::vector<std::string>{"mine.obj"}));
    EXPECT_EQ(file_contents(elsewhere / "mine.obj"), "mine");
  }
}

// Two writers' first saves, one held at each step of it (reserving the free
// path, where the file system needs that, before it holds the reservation)
// while the other saves: the first to hold its reservation or to rename
// takes the path, the other the first numbered name, and neither loses a
// save or keeps a file.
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
  // Without hard links the held writer reserved the path first, but waits
  // before it holds the reservation: the other writer holds it, takes the
  // path over it (nothing is kept), and keeps it.
  if (!playing.links) {
    EXPECT_EQ(held.own.elsewhere, dir() / "m.1.obj");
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
      // In use while the other process lives, and no longer.
      EXPECT_EQ(own.target_in_use, !killed && save < 2);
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

// A special file the writer names for itself is written as it is: what
// --out /dev/stdout names when standard output is a pipe, and a FIFO of the
// writer's own in a sticky shared folder, read meanwhile.
TEST_P(OwnFileSaves, ASpecialFileOfTheWritersOwnIsWrittenInPlace) {
  plat::crash_testing::HangGuard guard(30);
  const plat::files::Options in_place{.special = plat::files::Special::WriteInPlace};
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  OwnFile own;
  const fs::path standard_output = "/proc/self/fd/" + std::to_string(pipe_ends[1]);
  ASSERT_TRUE(plat::files::replace_own_file(standard_output, as_bytes("to the pipe"), own, in_place));
  ::close(pipe_ends[1]);
  char got[32] = {};
  EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 11);
  EXPECT_EQ(std::string_view(got), "to the pipe");
  ::close(pipe_ends[0]);

  const fs::path fifo = shared_folder(dir(), "shared", true) / "m.obj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(plat::files::replace_own_file(fifo, as_bytes("to the fifo"), own, in_place));
  std::fill(std::begin(got), std::end(got), '\0');
  EXPECT_EQ(::read(reader, got, sizeof got), 11);
  EXPECT_EQ(std::string_view(got), "to the fifo");
  ::close(reader);
  EXPECT_FALSE(own.written);
  EXPECT_EQ(names_in(fifo.parent_path()), (std::vector<std::string>{"m.obj"}));
}

// A reservation of the path left by a writer that was killed (an empty file
// only its owner may write, which nobody holds) is no earlier file and no
// sign of another writer: the next writer takes the path at once and keeps
// nothing.
TEST_P(OwnFileSaves, AReservationLeftBehindIsReplacedAndNotKept) {
  const int fd = ::open(target().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0200);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchmod(fd, 0200), 0);
  ::close(fd);
  OwnFile own;
  auto r = plat::files::replace_own_file(target(), as_bytes("one"), own);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_FALSE(own.elsewhere);
  EXPECT_FALSE(own.kept);
  EXPECT_EQ(file_contents(target()), "one");
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"m.obj"}));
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
