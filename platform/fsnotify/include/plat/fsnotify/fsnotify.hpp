// File-change notification for directories (Linux inotify).
//
// A Watcher owns one inotify instance and one thread that waits on it with
// poll(); the handler given to create() runs on that thread, once per event or
// error, never concurrently with itself. watch() adds a directory, not
// recursively: changes to the entries directly inside it are reported, each
// event with the full path of the entry. Destroying the Watcher wakes the
// thread through an eventfd and joins it, so after the destructor returns the
// handler is never called again and has been destroyed. The handler must not
// destroy its own Watcher.
//
// Event kinds: a new entry or one moved in is Create; written, closed after
// writing or changed attributes is Modify; deleted or moved out is Remove (the
// watched directory itself going away is Remove of the directory). A kernel
// queue overflow is an Overflow event without paths: events were lost, and
// which entries changed is unknown.
//
// A watched directory that is deleted or renamed away is watched for its
// return: the nearest existing ancestor is watched meanwhile, and once a
// directory exists at the path again the watch is re-armed on it and reported
// as a Create of the directory followed by a Create of every entry already in
// it (entries made before the watch took hold are not missed).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fsnotify {

enum class EventKind : std::uint8_t {
  Create = 0,
  Modify = 1,
  Remove = 2,
  Other = 3,
  Overflow = 4,
};

struct Event {
  EventKind kind;
  std::vector<std::filesystem::path> paths;
};

struct Error {
  int code = 0;           // errno value
  std::string_view step;  // "inotify_init1", "inotify_add_watch", "read", ...
  [[nodiscard]] std::string message() const;
};

using Handler = std::function<void(const std::expected<Event, Error>&)>;

class Watcher {
 public:
  // Creates the inotify instance and starts the thread.
  [[nodiscard]] static std::expected<Watcher, Error> create(Handler handler);

  Watcher(Watcher&&) noexcept;
  Watcher& operator=(Watcher&&) noexcept;
  ~Watcher();

  // Starts watching `directory` (not recursively), for as long as the
  // Watcher lives, also across its deletion and return. It must exist now.
  [[nodiscard]] std::expected<void, Error> watch(const std::filesystem::path& directory);

 private:
  struct Impl;
  explicit Watcher(std::unique_ptr<Impl> impl) noexcept;
  std::unique_ptr<Impl> impl_;
};

// Names the calling thread, cut to the 15 bytes Linux keeps. Failing to name
// a thread is harmless, so the result only says whether it worked.
bool name_this_thread(std::string_view name) noexcept;

}  // namespace plat::fsnotify
