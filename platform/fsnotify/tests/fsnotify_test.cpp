/*
 * Exercises the directory watcher against a real file system. The fixtures watch a temporary
 * directory, and the watcher's handler sends events from its own thread into a channel that the
 * test thread reads. A test makes a change, collects events until the awaited one arrives, then
 * checks what was collected. Tests that expect silence first empty the channel, since late events
 * from earlier steps would count against them. The last tests build their own watcher to check
 * queue overflow, errors, destruction and thread names.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plat/chan/chan.hpp"
#include "plat/fsnotify/fsnotify.hpp"
#include "plat/testing/testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plat::fsnotify::Event;
using plat::fsnotify::EventKind;
using plat::fsnotify::Watcher;

using plat::testing::TempDir;

// The temporary stream closes at the end of the statement, so both the write and the close have
// happened on return.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A watcher whose events land in a channel, so the test thread can wait for them.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [tx, rx] = plat::chan::channel<Event>();
    receiver_ = std::make_unique<plat::chan::Receiver<Event>>(std::move(rx));
    // Errors are dropped here, so a test sees one only as an event that never comes.
    auto watcher = Watcher::create([tx](const std::expected<Event, plat::fsnotify::Error>& e) mutable {
      if (e) tx.send(*e);
    });
    ASSERT_TRUE(watcher) << watcher.error().message();
    watcher_ = std::make_unique<Watcher>(std::move(*watcher));
    // Comes before watch(), which fails with ENOENT on a missing directory.
    fs::create_directories(watched());
    ASSERT_TRUE(watcher_->watch(watched()));
  }

  // The directory watched: the temporary directory itself, unless a fixture
  // needs room around it.
  [[nodiscard]] virtual fs::path watched() const { return dir_.path(); }

  // Collects events until `done` says so, or 20 s pass (a generous bound for a loaded machine).
  std::vector<Event> collect_until(const std::function<bool(const std::vector<Event>&)>& done) {
    std::vector<Event> events;
    // One deadline for the whole call: a steady stream of unrelated events can't extend it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done(events)) {
      auto e = receiver_->recv_until(deadline);
      // A timeout returns what has arrived so far, which is why callers test the condition again
      // on the result.
      if (!e) break;
      events.push_back(std::move(*e));
    }
    return events;
  }

  // Waits until 200 ms pass without an event. On a loaded machine events can
  // come later than that: wait for the last expected one first.
  void drain() {
    // Each event restarts the 200 ms.
    while (receiver_->recv_for(200ms)) {
    }
  }

  [[nodiscard]] bool quiet_for(std::chrono::milliseconds span) {
    const auto e = receiver_->recv_for(span);
    // Only a timeout counts as quiet; any other receive error gives false.
    return !e && e.error() == plat::chan::RecvError::Timeout;
  }

  static bool has(const std::vector<Event>& events, EventKind kind, const fs::path& path) {
    for (const Event& e : events) {
      if (e.kind != kind) continue;
      for (const auto& p : e.paths) {
        if (p == path) return true;
      }
    }
    return false;
  }

  // Members are destroyed in reverse order: the watcher goes first, then the receiver, and the
  // directory last.
  TempDir dir_;
  std::unique_ptr<plat::chan::Receiver<Event>> receiver_;
  std::unique_ptr<Watcher> watcher_;
};

TEST_F(Recorder, CreateWriteRenameAndDeleteAreReportedWithFullPaths) {
  const fs::path tmp = dir_.path() / "config.json.tmp";
  const fs::path target = dir_.path() / "config.json";
  write_text(tmp, "{}");
  // Modify follows Create for a new file, so waiting for it collects both.
  auto events = collect_until([&](const auto& ev) { return has(ev, EventKind::Modify, tmp); });
  EXPECT_TRUE(has(events, EventKind::Create, tmp));
  EXPECT_TRUE(has(events, EventKind::Modify, tmp));

  fs::rename(tmp, target);
  events = collect_until([&](const auto& ev) { return has(ev, EventKind::Create, target); });
  EXPECT_TRUE(has(events, EventKind::Remove, tmp));
  EXPECT_TRUE(has(events, EventKind::Create, target)) << "a rename is reported with the final name";

  fs::remove(target);
  events = collect_until([&](const auto& ev) { return has(ev, EventKind::Remove, target); });
  EXPECT_TRUE(has(events, EventKind::Remove, target));
}

TEST_F(Recorder, ReadingAFileReportsNothing) {
  const fs::path file = dir_.path() / "a";
  write_text(file, "x");
  (void)collect_until([&](const auto& ev) { return has(ev, EventKind::Modify, file); });
  // One write can leave further events behind, which would look like the result of the read below.
  drain();
  {
    std::ifstream in(file);
    std::string s;
    in >> s;
  }
  EXPECT_TRUE(quiet_for(200ms));
}

TEST_F(Recorder, EntriesOfSubdirectoriesAreNotWatched) {
  fs::create_directory(dir_.path() / "sub");
  (void)collect_until([&](const auto& ev) { return has(ev, EventKind::Create, dir_.path() / "sub"); });
  drain();
  write_text(dir_.path() / "sub" / "deep", "x");
  EXPECT_TRUE(quiet_for(200ms));
}

// The watched directory sits two levels down, so that it and its parent can
// go away and come back.
class Returning : public Recorder {
 protected:
  // SetUp runs after construction is complete, so its calls to watched() reach this override.
  [[nodiscard]] fs::path watched() const override { return dir_.path() / "config" / "dulox"; }

  // Waits for the re-armed watch to report `file` written in the watched directory.
  [[nodiscard]] bool sees_write_of(const fs::path& file) {
    write_text(file, "x");
    auto events = collect_until([&](const auto& ev) { return has(ev, EventKind::Modify, file); });
    return has(events, EventKind::Modify, file);
  }
};

TEST_F(Returning, ADeletedDirectoryCreatedAgainIsWatchedAgain) {
  fs::remove_all(watched());
  auto events = collect_until([&](const auto& ev) { return has(ev, EventKind::Remove, watched()); });
  EXPECT_TRUE(has(events, EventKind::Remove, watched()));
  // The parent still exists, so one level is enough. Waiting for Create before writing makes the
  // next check depend on the new watch.
  fs::create_directory(watched());
  events = collect_until([&](const auto& ev) { return has(ev, EventKind::Create, watched()); });
  EXPECT_TRUE(has(events, EventKind::Create, watched()));
  EXPECT_TRUE(sees_write_of(watched() / "config.json"));
}

TEST_F(Returning, ARenamedDirectoryIsLeftAndItsSuccessorWatched) {
  const fs::path moved = dir_.path() / "config" / "dulox.viejo";
  fs::rename(watched(), moved);
  auto events = collect_until([&](const auto& ev) { return has(ev, EventKind::Remove, watched()); });
  EXPECT_TRUE(has(events, EventKind::Remove, watched()));
  // An inotify watch follows the directory itself, not its name, so this write would still be
  // reported if the old watch were kept.
  write_text(moved / "config.json", "x");
  EXPECT_TRUE(quiet_for(200ms)) << "the moved directory is no longer ours";

  // Made elsewhere with a file inside, then moved in whole: the file is reported too.
  const fs::path made = dir_.path() / "config" / "nuevo";
  fs::create_directory(made);
  // Written before the move, so no write happens under the watched name: the file can only be
  // reported by looking inside the directory that arrives.
  write_text(made / "context.json", "{}");
  drain();
  fs::rename(made, watched());
  events = collect_until([&](const auto& ev) { return has(ev, EventKind::Create, watched() / "context.json"); });
  EXPECT_TRUE(has(events, EventKind::Create, watched()));
  EXPECT_TRUE(has(events, EventKind::Create, watched() / "context.json"));
  EXPECT_TRUE(sees_write_of(watched() / "config.json"));
}

TEST_F(Returning, AParentDeletedTooIsWaitedFor) {
  fs::remove_all(dir_.path() / "config");
  (void)collect_until([&](const auto& ev) { return has(ev, EventKind::Remove, watched()); });
  drain();
  // Makes parent and child in quick succession, so the child may already exist by the time the
  // parent is noticed.
  fs::create_directories(watched());
  auto events = collect_until([&](const auto& ev) { return has(ev, EventKind::Create, watched()); });
  EXPECT_TRUE(has(events, EventKind::Create, watched()));
  EXPECT_TRUE(sees_write_of(watched() / "config.json"));
}

TEST(Fsnotify, AQueueOverflowIsReported) {
  TempDir dir;
  std::mutex mutex;
  std::condition_variable changed;
  bool blocked = false;
  bool release = false;
  bool overflow = false;
  // Declared after the state it captures by reference, so it is destroyed before that state.
  auto watcher = Watcher::create([&](const std::expected<Event, plat::fsnotify::Error>& e) {
    std::unique_lock lock(mutex);
    if (e && e->kind == EventKind::Overflow) {
      EXPECT_TRUE(e->paths.empty());
      overflow = true;
    }
    blocked = true;
    changed.notify_all();
    // Waiting frees the mutex for the test thread. Once release is true, later calls pass straight
    // through.
    changed.wait(lock, [&] { return release; });  // holds the reading thread: the kernel queue fills
  });
  ASSERT_TRUE(watcher);
  ASSERT_TRUE(watcher->watch(dir.path()));
  write_text(dir.path() / "first", "x");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return blocked; }));
  }
  // Kept if the file below can't be opened. With 16384, the loop writes 8292 files, giving 16584
  // events, more than the queue holds.
  std::size_t limit = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  // Every file gives a creation and a close after writing: distinct events.
  for (std::size_t i = 0; i < limit / 2 + 100; ++i) write_text(dir.path() / ("f" + std::to_string(i)), "");
  // Declared after the watcher, so the mutex is unlocked before the watcher's destructor waits for
  // a thread that may need it.
  std::unique_lock lock(mutex);
  release = true;
  changed.notify_all();
  EXPECT_TRUE(changed.wait_for(lock, 5s, [&] { return overflow; }));
}

TEST(Fsnotify, WatchingWhatIsNoDirectoryFails) {
  TempDir dir;
  auto watcher = Watcher::create([](const auto&) {});
  ASSERT_TRUE(watcher);
  const auto missing = watcher->watch(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().message(), std::string("inotify_add_watch: ") + std::strerror(ENOENT));
  write_text(dir.path() / "file", "x");
  // The same watcher is used after a failed watch(). inotify itself accepts plain files, so
  // refusing one is the watcher's own rule.
  const auto file = watcher->watch(dir.path() / "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().code, ENOTDIR);
}

TEST(Fsnotify, DestroyingTheWatcherJoinsItsThreadAndReleasesTheHandler) {
  TempDir dir;
  auto alive = std::make_shared<int>(0);
  {
    auto watcher = Watcher::create([alive](const auto&) {});
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(watcher->watch(dir.path()));
    // One reference here and one in the stored handler.
    EXPECT_EQ(alive.use_count(), 2);
    Watcher moved = std::move(*watcher);  // the moved-from shell destroys nothing
  }
  EXPECT_EQ(alive.use_count(), 1);
}

TEST(Fsnotify, ThreadNamesAreCutToFifteenBytes) {
  std::string seen;
  // A separate thread keeps the test runner's own name unchanged.
  std::thread t([&] {
    // Linux allows 16 bytes including the terminator and refuses longer names, so these 21
    // characters must be cut to 15 first.
    EXPECT_TRUE(plat::fsnotify::name_this_thread("dulox-config-debounce"));
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    seen = name;
  });
  t.join();
  EXPECT_EQ(seen, "dulox-config-de");
}

}  // namespace
