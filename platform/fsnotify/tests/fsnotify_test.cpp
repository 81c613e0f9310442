#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plat/chan/chan.hpp"
#include "plat/fsnotify/fsnotify.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plat::fsnotify::Event;
using plat::fsnotify::EventKind;
using plat::fsnotify::Watcher;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fsnotify-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A watcher whose events land in a channel, so the test thread can wait for them.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [tx, rx] = plat::chan::channel<Event>();
    receiver_ = std::make_unique<plat::chan::Receiver<Event>>(std::move(rx));
    auto watcher = Watcher::create([tx](const std::expected<Event, plat::fsnotify::Error>& e) mutable {
      if (e) tx.send(*e);
    });
    ASSERT_TRUE(watcher) << watcher.error().message();
    watcher_ = std::make_unique<Watcher>(std::move(*watcher));
    ASSERT_TRUE(watcher_->watch(dir_.path()));
  }

  // Collects events until `done` says so, or 5 s pass (a generous bound for a loaded machine).
  std::vector<Event> collect_until(const std::function<bool(const std::vector<Event>&)>& done) {
    std::vector<Event> events;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done(events)) {
      auto e = receiver_->recv_until(deadline);
      if (!e) break;
      events.push_back(std::move(*e));
    }
    return events;
  }

  // Waits until 200 ms pass without an event; true when none came after.
  void drain() {
    while (receiver_->recv_for(200ms)) {
    }
  }

  [[nodiscard]] bool quiet_for(std::chrono::milliseconds span) {
    const auto e = receiver_->recv_for(span);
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

  TempDir dir_;
  std::unique_ptr<plat::chan::Receiver<Event>> receiver_;
  std::unique_ptr<Watcher> watcher_;
};

TEST_F(Recorder, CreateWriteRenameAndDeleteAreReportedWithFullPaths) {
  const fs::path tmp = dir_.path() / "config.json.tmp";
  const fs::path target = dir_.path() / "config.json";
  write_text(tmp, "{}");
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
  drain();
  write_text(dir_.path() / "sub" / "deep", "x");
  EXPECT_TRUE(quiet_for(200ms));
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
    EXPECT_EQ(alive.use_count(), 2);
    Watcher moved = std::move(*watcher);  // the moved-from shell destroys nothing
  }
  EXPECT_EQ(alive.use_count(), 1);
}

TEST(Fsnotify, ThreadNamesAreCutToFifteenBytes) {
  std::string seen;
  std::thread t([&] {
    EXPECT_TRUE(plat::fsnotify::name_this_thread("dulox-config-debounce"));
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    seen = name;
  });
  t.join();
  EXPECT_EQ(seen, "dulox-config-de");
}

}  // namespace
