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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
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
// their own when the tests run as root (nobody); both are in the group
// kSharedGroup, which a group's shared folder belongs to.
constexpr uid_t kOtherUser = 65533;
constexpr uid_t kPlayerUser = 65534;
constexpr gid_t kSharedGroup = 65530;

// What a writer's last save says of the target it saves beside.
std::string occupant_said(const OwnFile& own) {
  switch (own.occupant) {
    case plat::files::Occupant::Writer: return " in use";
    case plat::files::Occupant::Unknown: return " unknown";
    case plat::files::Occupant::OtherUser: return " other user's";
    case plat::files::Occupant::None: break;
  }
  return "";
}

bool read_line(int fd, std::string& line) {
  line.clear();
  for (char c = 0; ::read(fd, &c, 1) == 1;) {
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

void write_line(int fd, const std::string& line) { (void)!::write(fd, (line + "\n").data(), line.size() + 1); }

// A writer in a process of its own, as `uid` in the groups `groups` when
// the tests run as root (as the test's own user otherwise), with the umask
// `mask` and, when given, `standard_output` as its descriptor 1. It saves
// when told, as the game does (Special::WriteInPlace), and answers each
// save in one line: "ok " and the name of its file, then what the target it
// saves beside holds (" in use", " unknown", " other user's") and " kept "
// with the name an earlier file went to; "written in place into " and the
// target's name; else what went wrong, a save it reported that its file
// does not hold included.
class Player {
 public:
  Player(const fs::path& target, uid_t uid, mode_t mask = 022, std::vector<gid_t> groups = {},
         int standard_output = -1) {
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
      if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                               ::setresuid(uid, uid, uid) != 0))
        ::_exit(3);
      if (standard_output >= 0 && ::dup2(standard_output, STDOUT_FILENO) < 0) ::_exit(4);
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
      } else if (own.elsewhere.has_value() != own.occupied.has_value() ||
                 (own.elsewhere && own.elsewhere->parent_path() != own.occupied->parent_path())) {
        write_line(answers, "saved beside no target: " + file.string());
      } else {
        write_line(answers, "ok " + file.filename().string() + occupant_said(own) +
                                (own.kept ? " kept " + own.kept->filename().string() : ""));
      }
    }
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int orders_ = -1;
  int answers_ = -1;
  int go_ = -1;
};

// Folders other users may make entries in, as the tests make them: the
// writer's user and the other user are both in the group a group's folder
// belongs to.
struct SharedKind {
  const char* what;
  mode_t mode;
  uid_t owner;
  gid_t group;
};
constexpr SharedKind kAsTmp{"a sticky, world-writable folder (as /tmp)", 01777, 0, 0};
constexpr SharedKind kWritableByAll{"a world-writable folder without the sticky bit", 0777, 0, 0};
const SharedKind kSharedKinds[] = {
    kAsTmp,
    {"a sticky, world-writable folder of the other user's", 01777, kOtherUser, kOtherUser},
    {"a sticky folder of a group both users are in", 01770, 0, kSharedGroup},
    {"a setgid folder of a group both users are in", 02775, 0, kSharedGroup},
    kWritableByAll,
};

// Made so when the tests run as root; a folder of the test's own otherwise.
fs::path make_shared_folder(const fs::path& under, const std::string& name, const SharedKind& kind) {
  const fs::path folder = under / name;
  fs::create_directory(folder);
  if (::geteuid() != 0) return folder;
  EXPECT_EQ(::chmod(under.c_str(), 0755), 0);
  EXPECT_EQ(::chown(folder.c_str(), kind.owner, kind.group), 0);
  EXPECT_EQ(::chmod(folder.c_str(), kind.mode), 0);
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
// earlier file at the path stays and the writer saves beside it, saying
// that who holds the path cannot be known; two writers at once, or one held inside its saves while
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
    EXPECT_EQ(own.occupant, plat::files::Occupant::Unknown);
    EXPECT_EQ(own.occupied, target());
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
  const fs::path target = make_shared_folder(dir(), "shared", kWritableByAll) / "m.obj";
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
  const fs::path target = make_shared_folder(dir(), "shared", kWritableByAll) / "m.obj";
  Player first(target, kOtherUser, 077);
  Player second(target, kPlayerUser, 077);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(first.save("first " + std::to_string(i)), "ok m.obj");
    EXPECT_EQ(second.save("second " + std::to_string(i)), "ok m.1.obj other user's");
  }
  EXPECT_EQ(file_contents(target), "first 6");
  EXPECT_EQ(file_contents(target.parent_path() / "m.1.obj"), "second 6");
  EXPECT_EQ(names_in(target.parent_path()), (std::vector<std::string>{"m.1.obj", "m.obj"}));
}

// A folder of the writer's own, only it may make entries in.
fs::path make_home(const fs::path& under, const std::string& name) {
  const fs::path folder = under / name;
  fs::create_directory(folder);
  EXPECT_EQ(::chmod(under.c_str(), 0755), 0);
  EXPECT_EQ(::chown(folder.c_str(), kPlayerUser, kPlayerUser), 0);
  EXPECT_EQ(::chmod(folder.c_str(), 0755), 0);
  return folder;
}

// How the writer's path reaches the target: directly, or through a link of
// the writer's own in a folder of its own (~/partida.obj -> /tmp/m.obj).
enum class Reach : bool { Directly, ThroughItsOwnLink };
const char* name_of(Reach reach) { return reach == Reach::Directly ? "directly" : "through its own link"; }

fs::path reached(const fs::path& target, Reach reach, const fs::path& home) {
  if (reach == Reach::Directly) return target;
  const fs::path link = home / "partida.obj";
  fs::create_symlink(target, link);
  EXPECT_EQ(::lchown(link.c_str(), kPlayerUser, kPlayerUser), 0);
  return link;
}

// A socket another user listens on at `at`; its listening descriptor.
int listening_socket(const fs::path& at) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  EXPECT_LT(at.native().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, at.c_str(), std::min(at.native().size(), sizeof address.sun_path - 1));
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  EXPECT_EQ(::listen(s, 4), 0);
  return s;
}

// What another user put at the target, and a file of the writer's own that
// it may not open, are left as they are (not moved, followed, written into
// or connected to) in every folder other users may make entries in, reached
// directly or through a link of the writer's own: the folder that holds the
// thing decides. The writer saves beside it, in that folder, from its first
// save on, saying what is there; a link that was followed would have led to
// a file of the writer's own elsewhere. 8 things x 5 folders x 2 reaches.
TEST_P(OwnFileSaves, WhatTheWriterMayNotTouchAtThePathIsLeftAndItSavesBeside) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's files need root to be made");
  const auto owned = [](uid_t uid, mode_t mode) {
    return [uid, mode](const fs::path& at) {
      EXPECT_EQ(::lchown(at.c_str(), uid, uid), 0);
      if (!fs::is_symlink(at)) {
        EXPECT_EQ(::chmod(at.c_str(), mode), 0);
      }
    };
  };
  // What the other user keeps open on the thing while the writer saves.
  enum class Open : std::uint8_t { Nothing, Reading, Listening };
  const auto fifo = [](const fs::path& at, const fs::path&) { EXPECT_EQ(::mkfifo(at.c_str(), 0666), 0); };
  const struct {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& mine)> make;  // `mine`: a file of the writer's
    std::function<void(const fs::path&)> own;
    const char* said;  // what the writer says of it
    Open open = Open::Nothing;
  } rows[] = {
      {"another user's match", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "their match"; },
       owned(kOtherUser, 0644), " other user's"},
      {"another user's empty file without permissions", [](const fs::path& at, const fs::path&) { std::ofstream{at}; },
       owned(kOtherUser, 0), " other user's"},
      {"another user's link to a file of the writer's",
       [](const fs::path& at, const fs::path& mine) { fs::create_symlink(mine, at); }, owned(kOtherUser, 0),
       " other user's"},
      {"another user's FIFO nobody reads", fifo, owned(kOtherUser, 0666), " other user's"},
      {"another user's FIFO that user reads", fifo, owned(kOtherUser, 0666), " other user's", Open::Reading},
      {"another user's socket that user listens on", [](const fs::path&, const fs::path&) {}, owned(kOtherUser, 0777),
       " other user's", Open::Listening},
      {"another user's folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
       owned(kOtherUser, 0777), " other user's"},
      {"a file of the writer's it may not open",
       [](const fs::path& at, const fs::path&) { std::ofstream(at) << "unopenable"; }, owned(kPlayerUser, 0),
       " unknown"},
  };
  int row = 0;
  for (const SharedKind& kind : kSharedKinds) {
    for (const auto& r : rows) {
      for (const Reach reach : {Reach::Directly, Reach::ThroughItsOwnLink}) {
        SCOPED_TRACE(std::string(r.what) + " in " + kind.what + ", reached " + name_of(reach));
        const std::string n = std::to_string(row++);
        const fs::path shared = make_shared_folder(dir(), "shared" + n, kind);
        const fs::path home = make_home(dir(), "home" + n);
        const fs::path mine = home / "mine.obj";
        std::ofstream(mine) << "mine";
        ASSERT_EQ(::chown(mine.c_str(), kPlayerUser, kPlayerUser), 0);
        const fs::path target = shared / "m.obj";
        const int open = r.open == Open::Listening ? listening_socket(target) : -1;
        r.make(target, mine);
        r.own(target);
        struct stat before {};
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        const std::string content_before = S_ISREG(before.st_mode) ? file_contents(target) : "";
        const int reader = r.open == Open::Reading ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const fs::path path = reached(target, reach, home);
        {
          plat::crash_testing::HangGuard guard(30);
          Player player(path, kPlayerUser, 022, {kSharedGroup});
          for (int i = 0; i < 3; ++i)
            EXPECT_EQ(player.save("save " + std::to_string(i)), "ok m.1.obj" + std::string(r.said));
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
        if (open >= 0) {
          EXPECT_LT(::accept4(open, nullptr, nullptr, SOCK_CLOEXEC), 0) << "the writer connected to the socket";
          EXPECT_EQ(errno, EAGAIN);
          ::close(open);
        }
        EXPECT_EQ(file_contents(shared / "m.1.obj"), "save 2");
        EXPECT_EQ(names_in(shared), (std::vector<std::string>{"m.1.obj", "m.obj"}));
        EXPECT_EQ(file_contents(mine), "mine");
        if (reach == Reach::ThroughItsOwnLink) {
          EXPECT_EQ(fs::read_symlink(path), target);
          EXPECT_EQ(names_in(home), (std::vector<std::string>{"mine.obj", "partida.obj"}));
        } else {
          EXPECT_EQ(names_in(home), (std::vector<std::string>{"mine.obj"}));
        }
      }
    }
  }
}

// Another user who made every numbered name beside the path (m.1.obj to
// m.1000.obj) stops no save: past them the writer takes a name no one can
// foresee, to save beside another user's file at the path, or to keep the
// earlier file of its own there.
TEST_P(OwnFileSaves, NumberedNamesAnotherUserMadeStopNoSave) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's files need root to be made");
  // "m.<16 hexadecimal digits>.obj"
  const auto unforeseen = [](std::string_view name) {
    return name.size() == 22 && name.starts_with("m.") && name.ends_with(".obj") &&
           std::all_of(name.begin() + 2, name.end() - 4, [](char c) { return std::isxdigit(c) && !std::isupper(c); });
  };
  for (const bool earlier_of_its_own : {false, true}) {
    SCOPED_TRACE(earlier_of_its_own ? "the writer's own earlier file at the path" : "another user's file at the path");
    const fs::path shared = make_shared_folder(dir(), earlier_of_its_own ? "own" : "other", kAsTmp);
    const fs::path target = shared / "m.obj";
    std::ofstream(target) << "earlier";
    ASSERT_EQ(::chown(target.c_str(), earlier_of_its_own ? kPlayerUser : kOtherUser, 0), 0);
    for (int n = 1; n <= 1000; ++n) {
      const fs::path made = shared / ("m." + std::to_string(n) + ".obj");
      std::ofstream{made};
      ASSERT_EQ(::chown(made.c_str(), kOtherUser, kOtherUser), 0);
    }
    plat::crash_testing::HangGuard guard(60);
    Player player(target, kPlayerUser);
    const std::string first = player.save("save 0");
    const std::string prefix = earlier_of_its_own ? "ok m.obj kept " : "ok ";
    const std::string suffix = earlier_of_its_own ? "" : " other user's";
    ASSERT_TRUE(first.starts_with(prefix) && first.ends_with(suffix)) << first;
    const std::string name = first.substr(prefix.size(), first.size() - prefix.size() - suffix.size());
    EXPECT_TRUE(unforeseen(name)) << name;
    for (int i = 1; i < 3; ++i) EXPECT_EQ(player.save("save " + std::to_string(i)), prefix + name + suffix);
    EXPECT_EQ(file_contents(earlier_of_its_own ? target : shared / name), "save 2");
    EXPECT_EQ(file_contents(earlier_of_its_own ? shared / name : target), "earlier");
    EXPECT_EQ(names_in(shared).size(), 1002u);
  }
}

// A folder the writer may make entries in but not list (1733, or 1730 of a
// group it is in) cannot be flushed, so no save goes in there: each save
// fails before anything is written, and says so. Before, the match was put
// in place and the save then reported failed. Whatever is there stays as it
// is (another user's FIFO that user reads gets nothing); a FIFO of the
// writer's own there, which needs no flush, is still written in place.
TEST_P(OwnFileSaves, AFolderTheWriterMayNotListTakesNoSaveAndTheSaveSaysSo) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's files need root to be made");
  const SharedKind kinds[] = {
      {"a sticky folder all may write in and none may list", 01733, 0, 0},
      {"a sticky folder of a group both users are in, not listable", 01730, 0, kSharedGroup},
  };
  enum class There : std::uint8_t { Nothing, OtherUsersFifo, EarlierFile, OwnFifo };
  const struct {
    const char* what;
    There there;
  } rows[] = {
      {"nothing at the path", There::Nothing},
      {"another user's FIFO that user reads", There::OtherUsersFifo},
      {"an earlier file of the writer's", There::EarlierFile},
      {"a FIFO of the writer's own, read", There::OwnFifo},
  };
  int row = 0;
  for (const SharedKind& kind : kinds) {
    for (const auto& r : rows) {
      for (const Reach reach : {Reach::Directly, Reach::ThroughItsOwnLink}) {
        SCOPED_TRACE(std::string(r.what) + " in " + kind.what + ", reached " + name_of(reach));
        const std::string n = std::to_string(row++);
        const fs::path shared = make_shared_folder(dir(), "shared" + n, kind);
        const fs::path target = shared / "m.obj";
        int reader = -1;
        if (r.there == There::OtherUsersFifo || r.there == There::OwnFifo) {
          ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
          const uid_t owner = r.there == There::OwnFifo ? kPlayerUser : kOtherUser;
          ASSERT_EQ(::chown(target.c_str(), owner, owner), 0);
          reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
          ASSERT_GE(reader, 0);
        }
        if (r.there == There::EarlierFile) {
          std::ofstream(target) << "earlier";
          ASSERT_EQ(::chown(target.c_str(), kPlayerUser, kPlayerUser), 0);
        }
        const std::vector<std::string> before = names_in(shared);
        const fs::path path = reached(target, reach, make_home(dir(), "home" + n));
        {
          plat::crash_testing::HangGuard guard(30);
          Player player(path, kPlayerUser, 022, {kSharedGroup});
          for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(player.save("save " + std::to_string(i)),
                      r.there == There::OwnFifo ? "written in place into " + path.filename().string()
                                                : "failed: open directory: Permission denied");
          }
        }
        EXPECT_EQ(names_in(shared), before);
        if (r.there == There::EarlierFile) {
          EXPECT_EQ(file_contents(target), "earlier");
        }
        if (reader >= 0) {
          char got[64] = {};
          const ssize_t n_read = ::read(reader, got, sizeof got);
          if (r.there == There::OwnFifo) {
            EXPECT_EQ(std::string_view(got, std::max<ssize_t>(n_read, 0)), "save 0save 1");
          } else {
            EXPECT_LE(n_read, 0) << "the match went into the other user's FIFO";
          }
          ::close(reader);
        }
      }
    }
  }
}

std::string repeated(std::string_view part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// A name as long as a name may be (NAME_MAX bytes) still has names beside
// it: the stem gives way (whole UTF-8 characters of it), then the extension.
// Another user's FIFO at such a name makes no save fail, and an earlier file
// of the writer's there is kept. Before, every such save failed with "File
// name too long": the match was lost to the other user's FIFO.
TEST_P(OwnFileSaves, ANameAsLongAsANameMayBeStillHasNamesBesideIt) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's files need root to be made");
  const struct {
    const char* what;
    std::string name;
    std::string beside;  // its first name beside
  } names[] = {
      {"a long stem", std::string(251, 'a') + ".obj", std::string(249, 'a') + ".1.obj"},
      // 125 two-byte characters then "a": the cut, 249 bytes in, would fall
      // inside the 125th, which goes whole.
      {"a long stem of two-byte characters", repeated("\xc3\xb1", 125) + "a.obj", repeated("\xc3\xb1", 124) + ".1.obj"},
      {"a long extension", "m." + std::string(253, 'x'), ".1." + std::string(252, 'x')},
  };
  int row = 0;
  for (const auto& name : names) {
    ASSERT_EQ(name.name.size(), 255u);
    ASSERT_LE(name.beside.size(), 255u);
    for (const bool earlier_of_its_own : {false, true}) {
      SCOPED_TRACE(std::string(name.what) + (earlier_of_its_own ? ", the writer's own earlier file there"
                                                                : ", another user's FIFO there that user reads"));
      const fs::path shared = make_shared_folder(dir(), "shared" + std::to_string(row++), kAsTmp);
      const fs::path target = shared / name.name;
      int reader = -1;
      if (earlier_of_its_own) {
        std::ofstream(target) << "earlier";
        ASSERT_EQ(::chown(target.c_str(), kPlayerUser, kPlayerUser), 0);
      } else {
        ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
        ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherUser), 0);
        reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
      }
      {
        plat::crash_testing::HangGuard guard(30);
        Player player(target, kPlayerUser);
        for (int i = 0; i < 2; ++i) {
          EXPECT_EQ(player.save("save " + std::to_string(i)),
                    earlier_of_its_own ? "ok " + name.name + " kept " + name.beside
                                       : "ok " + name.beside + " other user's");
        }
      }
      EXPECT_EQ(file_contents(shared / (earlier_of_its_own ? name.name : name.beside)), "save 1");
      if (earlier_of_its_own) {
        EXPECT_EQ(file_contents(shared / name.beside), "earlier");
      }
      if (reader >= 0) {
        char got = 0;
        EXPECT_LE(::read(reader, &got, 1), 0) << "the match went into the other user's FIFO";
        ::close(reader);
      }
      std::vector<std::string> expected{name.name, name.beside};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names_in(shared), expected);
    }
  }
}

// A special file the writer names for itself is written as it is, as the
// unprivileged user: what --out /dev/stdout names when standard output is a
// pipe, /dev/null, and a FIFO of the writer's own, read meanwhile, in every
// folder other users may make entries in, directly and through a link of
// the writer's own.
TEST_P(OwnFileSaves, ASpecialFileOfTheWritersOwnIsWrittenInPlace) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "a writer of its own user needs root to be started");
  plat::crash_testing::HangGuard guard(60);
  char got[64] = {};
  {
    SCOPED_TRACE("--out /dev/stdout, a pipe");
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    // The player's shell makes the pipe: it is the player's to open again.
    ASSERT_EQ(::fchown(pipe_ends[1], kPlayerUser, kPlayerUser), 0);
    {
      Player player("/dev/stdout", kPlayerUser, 022, {}, pipe_ends[1]);
      ::close(pipe_ends[1]);
      EXPECT_EQ(player.save("to the pipe"), "written in place into stdout");
    }
    EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 11);
    EXPECT_EQ(std::string_view(got), "to the pipe");
    ::close(pipe_ends[0]);
  }
  {
    SCOPED_TRACE("/dev/null");
    Player player("/dev/null", kPlayerUser);
    EXPECT_EQ(player.save("discarded"), "written in place into null");
  }
  int row = 0;
  for (const SharedKind& kind : kSharedKinds) {
    for (const Reach reach : {Reach::Directly, Reach::ThroughItsOwnLink}) {
      SCOPED_TRACE(std::string("the writer's own FIFO in ") + kind.what + ", reached " + name_of(reach));
      const std::string n = std::to_string(row++);
      const fs::path shared = make_shared_folder(dir(), "shared" + n, kind);
      const fs::path fifo = shared / "m.obj";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      ASSERT_EQ(::chown(fifo.c_str(), kPlayerUser, kPlayerUser), 0);
      const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      const fs::path path = reached(fifo, reach, make_home(dir(), "home" + n));
      {
        Player player(path, kPlayerUser, 022, {kSharedGroup});
        EXPECT_EQ(player.save("to the fifo"), "written in place into " + path.filename().string());
      }
      std::fill(std::begin(got), std::end(got), '\0');
      EXPECT_EQ(::read(reader, got, sizeof got), 11);
      EXPECT_EQ(std::string_view(got), "to the fifo");
      ::close(reader);
      EXPECT_EQ(names_in(shared), (std::vector<std::string>{"m.obj"}));
    }
  }
}

// Another user renames a FIFO of theirs over the writer's earlier file at
// the path, in a folder without the sticky bit, where anyone may, once the
// writer judged that file and before it moves it aside: what the move takes
// is not the file judged, so it goes back, and the writer saves beside the
// FIFO and says whose it is. Before, the FIFO was moved to m.1.obj and the
// save said the earlier file went there. The rename is made by the seams,
// on the writer's first move or link to a name beside the path.
fs::path renamed_from;
fs::path renamed_over;
void rename_over_once(const char* to) {
  if (renamed_from.empty() || std::string_view(to) != "m.1.obj") return;
  EXPECT_EQ(::rename(renamed_from.c_str(), renamed_over.c_str()), 0);
  renamed_from.clear();
}
int rename_over_then_rename(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  rename_over_once(to);
  return seam_rename(from_dir, from, to_dir, to, flags);
}
int rename_over_then_link(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  rename_over_once(to);
  return seam_link(from_dir, from, to_dir, to, flags);
}

TEST_P(OwnFileSaves, WhatIsRenamedOverTheEarlierFileBeforeItIsMovedAsideIsLeft) {
  REQUIRE_OR_SKIP(::geteuid() == 0, "another user's FIFO needs root to be made");
  const fs::path shared = make_shared_folder(dir(), "shared", kWritableByAll);
  const fs::path target = shared / "m.obj";
  std::ofstream(target) << "earlier";
  const fs::path theirs = shared / "theirs";
  ASSERT_EQ(::mkfifo(theirs.c_str(), 0666), 0);
  ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  struct stat fifo {};
  ASSERT_EQ(::lstat(theirs.c_str(), &fifo), 0);
  renamed_from = theirs;
  renamed_over = target;
  plat::crash_testing::HangGuard guard(30);
  plat::files::test_disk::set_rename(rename_over_then_rename);
  plat::files::test_disk::set_link(rename_over_then_link);
  OwnFile own;
  auto r =
      plat::files::replace_own_file(target, as_bytes("save"), own, {.special = plat::files::Special::WriteInPlace});
  EXPECT_TRUE(renamed_from.empty()) << "the writer moved nothing aside";
  ASSERT_TRUE(r) << r.error().message();
  struct stat there {};
  ASSERT_EQ(::lstat(target.c_str(), &there), 0);
  EXPECT_EQ(there.st_ino, fifo.st_ino) << "the other user's FIFO was moved";
  EXPECT_EQ(own.elsewhere, shared / "m.1.obj");
  EXPECT_EQ(own.occupant, plat::files::Occupant::OtherUser);
  EXPECT_FALSE(own.kept) << "said the earlier file went to " << own.kept->string();
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(shared / "m.1.obj"))) << "the FIFO went to m.1.obj";
  EXPECT_EQ(file_contents(shared / "m.1.obj"), "save");
  EXPECT_EQ(names_in(shared), (std::vector<std::string>{"m.1.obj", "m.obj"}));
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
