// The bus thread: the session bus (where the launcher says whether assistive
// technology is on and where the accessibility bus is), the accessibility bus
// while active, and the events raised by the UI side. Everything that touches
// sd-bus runs on this thread.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "objects.hpp"
#include "plat/base/invariant.hpp"
#include "shared.hpp"

namespace plat::a11y::detail {
namespace {

// Synchronous calls (the launcher's properties and address) give up after
// this long, so that closing the window never waits on a stuck bus for more.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;

// Owns both connections and runs wholly inside `serve` on the bus thread. `bus_` is non-null only
// while connected to the accessibility bus, and the status code uses it to tell whether to connect
// or disconnect. Callbacks receive `this` as user data, so the object must not move while slots
// are alive.
class Server {
 public:
  explicit Server(Shared& shared) : s_(shared) {}
  // Passes false so that no handler runs during teardown. The accessibility bus goes first, then
  // the match slot, then the session connection it belongs to.
  ~Server() {
    deactivate(false);
    sd_bus_slot_unref(status_match_);
    sd_bus_flush_close_unref(session_);
  }

  // Each round handles incoming messages before sending queued events, then sleeps. Driving the
  // session bus may itself open or close `bus_` through the status callback, which is why `bus_`
  // is tested only afterwards.
  void run() {
    if (!open_session()) return;
    while (!s_.stopping.load()) {
      if (!drive(session_)) {
        deactivate(true);  // the session went away: so did the launcher
        return;
      }
      // Losing the accessibility bus does not end the loop; a later status signal can connect
      // again.
      if (bus_ && !drive(bus_)) deactivate(true);
      flush_outbox();
      wait();
    }
  }

 private:
  Shared& s_;
  sd_bus* session_ = nullptr;
  sd_bus* bus_ = nullptr;  // the accessibility bus, while active
  sd_bus_slot* status_match_ = nullptr;
  // Registrations on `bus_`, released together in `close_bus`.
  std::vector<sd_bus_slot*> slots_;
  std::string launcher_;  // unique name of the bus launcher: the only sender we listen to
  bool is_enabled_ = false;
  bool screen_reader_enabled_ = false;
  Objects objects_{s_};

  // --- session bus and activation -------------------------------------------------------------

  bool open_session() {
    if (sd_bus_open_user(&session_) < 0) return false;
    (void)sd_bus_set_method_call_timeout(session_, kCallTimeoutUs);
    // Reading a property starts the launcher when it is installed.
    if (!read_status()) return false;
    sd_bus_message* reply = nullptr;
    // Signals carry the sender's unique name, not the well-known one, so the owner is looked up
    // for the match and for the sender check in the callback.
    if (sd_bus_call_method(session_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", nullptr, &reply, "s", "org.a11y.Bus") < 0)
      return false;
    const char* owner = nullptr;
    if (sd_bus_message_read(reply, "s", &owner) >= 0 && owner) launcher_ = owner;
    sd_bus_message_unref(reply);
    if (launcher_.empty()) return false;
    if (sd_bus_match_signal(session_, &status_match_, launcher_.c_str(), "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties", "PropertiesChanged", &Server::on_status_changed,
                            this) < 0)
      return false;
    if (!read_status()) return false;  // a change may have come before the match
    apply_status();
    return true;
  }

  // Sets both flags, or neither when IsEnabled cannot be read. A failing ScreenReaderEnabled
  // merely counts as false.
  bool read_status() {
    int enabled = 0, reader = 0;
    if (sd_bus_get_property_trivial(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", "IsEnabled",
                                    nullptr, 'b', &enabled) < 0)
      return false;
    if (sd_bus_get_property_trivial(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status",
                                    "ScreenReaderEnabled", nullptr, 'b', &reader) < 0)
      reader = 0;
    is_enabled_ = enabled != 0;
    screen_reader_enabled_ = reader != 0;
    return true;
  }

  // The signal may carry just one of the two properties, so the other flag keeps its last value.
  // If IsEnabled turns false while ScreenReaderEnabled is still true, the adapter stays active.
  static int on_status_changed(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Server*>(userdata);
    const char* sender = sd_bus_message_get_sender(m);
    if (!sender || self->launcher_ != sender) return 0;
    const char* iface = nullptr;
    if (sd_bus_message_read(m, "s", &iface) < 0 || !iface || std::strcmp(iface, "org.a11y.Status") != 0) return 0;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* name = nullptr;
      if (sd_bus_message_read(m, "s", &name) < 0 || !name) return 0;
      bool* target = std::strcmp(name, "IsEnabled") == 0             ? &self->is_enabled_
                     : std::strcmp(name, "ScreenReaderEnabled") == 0 ? &self->screen_reader_enabled_
                                                                     : nullptr;
      int value = 0;
      // A value that is not wanted must still be skipped, because a container can be left only
      // once its contents are consumed.
      if (target && sd_bus_message_read(m, "v", "b", &value) >= 0) {
        *target = value != 0;
      } else if (sd_bus_message_skip(m, "v") < 0) {
        return 0;
      }
      if (sd_bus_message_exit_container(m) < 0) return 0;
    }
    self->apply_status();
    return 0;
  }

  // Acts only on a difference between wish and connection, so repeated signals with the same
  // values do nothing.
  void apply_status() {
    const bool wanted = is_enabled_ || screen_reader_enabled_;
    if (wanted && !bus_) activate();
    else if (!wanted && bus_) deactivate(true);
  }

  // Asks the launcher for the bus address, connects, exports the objects and announces them. A
  // failure before the announcement leaves `bus_` null and `active` false, so the next status
  // signal tries again.
  void activate() {
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, &reply,
                           "") < 0)
      return;
    const char* address = nullptr;
    std::string addr;
    if (sd_bus_message_read(reply, "s", &address) >= 0 && address) addr = address;
    sd_bus_message_unref(reply);
    if (addr.empty()) return;

    if (sd_bus_new(&bus_) < 0) {
      bus_ = nullptr;
      return;
    }
    const char* unique = nullptr;
    (void)sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
    // The objects are registered before Embed is sent, so they can answer as soon as the registry
    // learns of them.
    if (sd_bus_set_address(bus_, addr.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_get_unique_name(bus_, &unique) < 0 || !unique || !register_objects(bus_, objects_, slots_)) {
      close_bus();
      return;
    }
    objects_.unique_name = unique;
    objects_.desktop_name.clear();
    objects_.desktop_path = kNullPath;
    sd_bus_slot* embed = nullptr;
    // Sent asynchronously because a blocking call would not dispatch requests arriving meanwhile.
    // Until the reply comes, the desktop keeps the empty name and null path set above.
    if (sd_bus_call_method_async(bus_, &embed, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed",
                                 &Server::on_embedded, this, "(so)", objects_.unique_name.c_str(), kRootPath) >= 0)
      slots_.push_back(embed);
    // Set before the handler runs, so an update made in response to it finds the adapter active.
    s_.active.store(true, std::memory_order_release);
    if (s_.handlers.activated) s_.handlers.activated();
  }

  // On an error reply the desktop stays unset, but the adapter remains active.
  static int on_embedded(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Server*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr)) return 0;
    const char* name = nullptr;
    const char* path = nullptr;
    if (sd_bus_message_read(m, "(so)", &name, &path) >= 0 && name && path) {
      self->objects_.desktop_name = name;
      self->objects_.desktop_path = path;
    }
    return 0;
  }

  void deactivate(bool notify) {
    // Cleared before the lock is taken: `publish` and `raise` test the flag again under the same
    // mutex, so neither can add to the tree or outbox after the clearing below. The old value
    // keeps a second call from notifying twice.
    const bool was = s_.active.exchange(false);
    {
      std::lock_guard lock(s_.mutex);
      s_.tree.clear();
      s_.outbox.clear();
      s_.outbox_added.clear();
    }
    if (bus_) {
      sd_bus_message* m = nullptr;
      // Unembed is sent without expecting a reply; `close_bus` flushes it out before the
      // connection closes.
      if (sd_bus_message_new_method_call(bus_, &m, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket",
                                         "Unembed") >= 0 &&
          sd_bus_message_append(m, "(so)", objects_.unique_name.c_str(), kRootPath) >= 0) {
        (void)sd_bus_message_set_expect_reply(m, 0);
        (void)sd_bus_send(bus_, m, nullptr);
      }
      sd_bus_message_unref(m);
      close_bus();
    }
    if (notify && was && s_.handlers.deactivated) s_.handlers.deactivated();
  }

  // Also used when activation fails halfway, so it accepts an empty slot list and a null bus.
  void close_bus() {
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    slots_.clear();
    if (bus_) sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
  }

  // --- loop -----------------------------------------------------------------------------------

  // Processes everything pending; false when the connection is gone.
  static bool drive(sd_bus* bus) {
    // One call handles at most one step, so it repeats until 0 says that nothing is left.
    for (;;) {
      const int r = sd_bus_process(bus, nullptr);
      if (r < 0) return false;
      if (r == 0) return true;
    }
  }

  // Sleeps until the UI side wakes it, a connection has work or a bus timeout is due. The array
  // has room for the wake descriptor and two buses.
  void wait() {
    pollfd fds[3];
    int n = 0;
    std::uint64_t deadline = UINT64_MAX;
    auto add_bus = [&](sd_bus* bus) {
      const int fd = sd_bus_get_fd(bus);
      const int events = sd_bus_get_events(bus);
      if (fd < 0 || events < 0) return;
      fds[n++] = {fd, static_cast<short>(events), 0};
      std::uint64_t t = UINT64_MAX;
      // The bus reports an absolute time on the monotonic clock in microseconds; the earlier of
      // the two wins.
      if (sd_bus_get_timeout(bus, &t) >= 0 && t < deadline) deadline = t;
    };
    fds[n++] = {s_.wake_fd, POLLIN, 0};
    add_bus(session_);
    if (bus_) add_bus(bus_);
    int timeout_ms = -1;
    if (deadline != UINT64_MAX) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const std::uint64_t now_us = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
                                   static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
      // Rounds up so as not to wake early and spin: 1500 microseconds left gives 2 ms. The cap of
      // 60 seconds keeps the value within int and merely costs an extra round.
      timeout_ms = deadline <= now_us ? 0 : static_cast<int>(std::min<std::uint64_t>((deadline - now_us + 999) / 1000, 60'000));
    }
    // Reading resets the counter, so many wakes collapse into one round. A wake that comes between
    // the flush and the poll leaves the descriptor readable, so it is not lost.
    if (::poll(fds, static_cast<nfds_t>(n), timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t count = 0;
      (void)!::read(s_.wake_fd, &count, sizeof count);
    }
  }

  // --- events ---------------------------------------------------------------------------------

  void flush_outbox() {
    if (!bus_) return;
    // Held until the whole outbox is emitted, so `publish` and `raise` wait meanwhile and events
    // leave in the order they were raised.
    std::lock_guard lock(s_.mutex);
    std::size_t added = 0;
    for (const Change& c : s_.outbox) {
      const PublishedNode* node = nullptr;
      // Nodes are stored apart, one per Added change in the same order, so a running index pairs
      // them. With Removed, Added, Added queued, the last takes entry 1.
      if (c.kind == Change::Kind::Added) {
        INVARIANT(added < s_.outbox_added.size(), "the node of an added object");
        node = &s_.outbox_added[added++];
      }
      emit_change(bus_, objects_, c, node);
    }
    s_.outbox.clear();
    s_.outbox_added.clear();
  }
};

}  // namespace

// Returns when stopping is set, the session bus is lost or it could not be set up; the Server's
// destructor then cleans up on this same thread.
void serve(Shared& shared) {
  Server server(shared);
  server.run();
}

}  // namespace plat::a11y::detail
