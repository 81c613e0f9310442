// The AT-SPI2 server: everything that touches sd-bus runs here, on the bus
// thread. Objects are served from fallback vtables under one prefix, so a
// new tree needs no registration: a path names a node while the published
// tree holds it.
//
//   /org/a11y/atspi/accessible/root   the application object: Accessible, Application
//   /org/a11y/atspi/accessible/<id>   node <id>: Accessible, Component, Action (when it has actions)
//   /org/a11y/atspi/cache             an empty Cache, so clients query objects directly
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/a11y/atspi.hpp"
#include "plat/base/numeric.hpp"
#include "shared.hpp"

namespace plat::a11y::detail {
namespace {

constexpr const char* kPrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kEventObject = "org.a11y.atspi.Event.Object";

// Coordinate kinds of the Component interface.
constexpr std::uint32_t kCoordParent = 2;
// Synchronous calls (the launcher's properties and address) give up after
// this long, so that closing the window never waits on a stuck bus for more.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;
// Component layers.
constexpr std::uint32_t kLayerWidget = 3;
constexpr std::uint32_t kLayerWindow = 7;

// The node a path names: 0 for the application object.
std::optional<NodeId> parse_path(std::string_view path) {
  if (path == kRootPath) return kApplicationObject;
  const std::string_view prefix = kPrefix;
  if (path.size() <= prefix.size() + 1 || path.substr(0, prefix.size()) != prefix || path[prefix.size()] != '/')
    return std::nullopt;
  const std::string_view digits = path.substr(prefix.size() + 1);
  NodeId id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc{} || end != digits.data() + digits.size() || id == kApplicationObject) return std::nullopt;
  return id;
}

std::string path_of(NodeId id) {
  if (id == kApplicationObject) return kRootPath;
  return std::string(kPrefix) + "/" + std::to_string(id);
}

// Actions a node offers, in the order clients index them.
std::vector<Action> actions_of(const Node& node) {
  std::vector<Action> out;
  for (Action a : {Action::Click, Action::Focus})
    if (node.supports(a)) out.push_back(a);
  return out;
}

std::string_view action_name(Action a) { return a == Action::Click ? "click" : "focus"; }
std::string_view action_description(Action a) { return a == Action::Click ? "Click" : "Focus"; }

struct Extents {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

Extents extents_of(const std::optional<Bounds>& b) {
  if (!b) return {};
  using plat::base::saturate_cast;
  const auto x0 = saturate_cast<std::int32_t>(std::round(b->x0));
  const auto y0 = saturate_cast<std::int32_t>(std::round(b->y0));
  const auto x1 = saturate_cast<std::int32_t>(std::round(b->x1));
  const auto y1 = saturate_cast<std::int32_t>(std::round(b->y1));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool contains(const std::optional<Bounds>& b, double x, double y) {
  return b && x >= b->x0 && x < b->x1 && y >= b->y0 && y < b->y1;
}

class Server {
 public:
  explicit Server(Shared& shared) : s_(shared) {}
  ~Server() {
    deactivate(false);
    sd_bus_slot_unref(status_match_);
    sd_bus_flush_close_unref(session_);
  }

  void run() {
    if (!open_session()) return;
    while (!s_.stopping.load()) {
      if (!drive(session_)) {
        deactivate(true);  // the session went away: so did the launcher
        return;
      }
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
  std::vector<sd_bus_slot*> slots_;
  std::string launcher_;  // unique name of the bus launcher: the only sender we listen to
  bool is_enabled_ = false;
  bool screen_reader_enabled_ = false;
  std::string unique_name_;
  std::string desktop_name_;
  std::string desktop_path_ = kNullPath;
  std::int32_t app_id_ = 0;

  // --- session bus and activation -------------------------------------------------------------

  bool open_session() {
    if (sd_bus_open_user(&session_) < 0) return false;
    (void)sd_bus_set_method_call_timeout(session_, kCallTimeoutUs);
    // Reading a property starts the launcher when it is installed.
    if (!read_status()) return false;
    sd_bus_message* reply = nullptr;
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

  void apply_status() {
    const bool wanted = is_enabled_ || screen_reader_enabled_;
    if (wanted && !bus_) activate();
    else if (!wanted && bus_) deactivate(true);
  }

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
    if (sd_bus_set_address(bus_, addr.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_get_unique_name(bus_, &unique) < 0 || !unique || !register_objects()) {
      close_bus();
      return;
    }
    unique_name_ = unique;
    desktop_name_.clear();
    desktop_path_ = kNullPath;
    sd_bus_slot* embed = nullptr;
    if (sd_bus_call_method_async(bus_, &embed, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed",
                                 &Server::on_embedded, this, "(so)", unique_name_.c_str(), kRootPath) >= 0)
      slots_.push_back(embed);
    s_.active.store(true, std::memory_order_release);
    if (s_.handlers.activated) s_.handlers.activated();
  }

  static int on_embedded(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Server*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr)) return 0;
    const char* name = nullptr;
    const char* path = nullptr;
    if (sd_bus_message_read(m, "(so)", &name, &path) >= 0 && name && path) {
      self->desktop_name_ = name;
      self->desktop_path_ = path;
    }
    return 0;
  }

  void deactivate(bool notify) {
    const bool was = s_.active.exchange(false);
    {
      std::lock_guard lock(s_.mutex);
      s_.tree.clear();
      s_.outbox.clear();
    }
    if (bus_) {
      sd_bus_message* m = nullptr;
      if (sd_bus_message_new_method_call(bus_, &m, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket",
                                         "Unembed") >= 0 &&
          sd_bus_message_append(m, "(so)", unique_name_.c_str(), kRootPath) >= 0) {
        (void)sd_bus_message_set_expect_reply(m, 0);
        (void)sd_bus_send(bus_, m, nullptr);
      }
      sd_bus_message_unref(m);
      close_bus();
    }
    if (notify && was && s_.handlers.deactivated) s_.handlers.deactivated();
  }

  void close_bus() {
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    slots_.clear();
    if (bus_) sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
  }

  // --- loop -----------------------------------------------------------------------------------

  // Processes everything pending; false when the connection is gone.
  static bool drive(sd_bus* bus) {
    for (;;) {
      const int r = sd_bus_process(bus, nullptr);
      if (r < 0) return false;
      if (r == 0) return true;
    }
  }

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
      timeout_ms = deadline <= now_us ? 0 : static_cast<int>(std::min<std::uint64_t>((deadline - now_us + 999) / 1000, 60'000));
    }
    if (::poll(fds, static_cast<nfds_t>(n), timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t count = 0;
      (void)!::read(s_.wake_fd, &count, sizeof count);
    }
  }

  // --- events ---------------------------------------------------------------------------------

  void flush_outbox() {
    if (!bus_) return;
    std::lock_guard lock(s_.mutex);
    for (const Change& c : s_.outbox) emit(c);
    s_.outbox.clear();
  }

  void emit(const Change& c) {
    const std::string path = path_of(c.node);
    const char* p = path.c_str();
    switch (c.kind) {
      case Change::Kind::ChildAdded:
      case Change::Kind::ChildRemoved: {
        const std::string child = path_of(c.child);
        (void)sd_bus_emit_signal(bus_, p, kEventObject, "ChildrenChanged", "siiva{sv}",
                                 c.kind == Change::Kind::ChildAdded ? "add" : "remove",
                                 static_cast<std::int32_t>(c.index), 0, "(so)", unique_name_.c_str(), child.c_str(),
                                 0);
        break;
      }
      case Change::Kind::NameChanged:
      case Change::Kind::DescriptionChanged: {
        const PublishedNode* n = s_.tree.find(c.node);
        if (!n) break;
        const bool name = c.kind == Change::Kind::NameChanged;
        const auto& text = name ? n->node.label : n->node.description;
        (void)sd_bus_emit_signal(bus_, p, kEventObject, "PropertyChange", "siiva{sv}",
                                 name ? "accessible-name" : "accessible-description", 0, 0, "s",
                                 text ? text->c_str() : "", 0);
        break;
      }
      case Change::Kind::RoleChanged: {
        const PublishedNode* n = s_.tree.find(c.node);
        if (!n) break;
        (void)sd_bus_emit_signal(bus_, p, kEventObject, "PropertyChange", "siiva{sv}", "accessible-role", 0, 0, "u",
                                 atspi::role_number(n->node.role), 0);
        break;
      }
      case Change::Kind::StateChanged: {
        const std::string state(atspi::state_name(c.state));
        (void)sd_bus_emit_signal(bus_, p, kEventObject, "StateChanged", "siiva{sv}", state.c_str(),
                                 c.on ? 1 : 0, 0, "i", 0, 0);
        break;
      }
      case Change::Kind::BoundsChanged: {
        const PublishedNode* n = s_.tree.find(c.node);
        if (!n) break;
        const Extents e = extents_of(n->node.bounds);
        (void)sd_bus_emit_signal(bus_, p, kEventObject, "BoundsChanged", "siiva{sv}", "", 0, 0, "(iiii)", e.x, e.y,
                                 e.w, e.h, 0);
        break;
      }
    }
  }

  // --- objects --------------------------------------------------------------------------------

  bool register_objects();

  static Server& self(void* userdata) { return *static_cast<Server*>(userdata); }

  // The node a call addresses, looked up under the lock by the caller.
  const PublishedNode* node_at(const char* path) const {
    auto id = parse_path(path ? path : "");
    if (!id || *id == kApplicationObject) return nullptr;
    return s_.tree.find(*id);
  }

  int append_ref(sd_bus_message* m, NodeId id) const {
    const std::string path = path_of(id);
    return sd_bus_message_append(m, "(so)", unique_name_.c_str(), path.c_str());
  }
  int append_null_ref(sd_bus_message* m) const {
    return sd_bus_message_append(m, "(so)", unique_name_.c_str(), kNullPath);
  }

  // Children of a node, as clients see them (the application object's only
  // child is the root).
  std::vector<NodeId> children_of(NodeId id) const {
    if (id == kApplicationObject) {
      if (s_.tree.root() == 0) return {};
      return {s_.tree.root()};
    }
    const PublishedNode* n = s_.tree.find(id);
    return n ? n->node.children : std::vector<NodeId>{};
  }

  static int find_any(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
    auto& me = self(userdata);
    auto id = parse_path(path);
    if (!id) return 0;
    std::lock_guard lock(me.s_.mutex);
    if (*id != kApplicationObject && !me.s_.tree.find(*id)) return 0;
    *found = userdata;
    return 1;
  }
  static int find_node(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    if (!me.node_at(path)) return 0;
    *found = userdata;
    return 1;
  }
  static int find_actionable(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    const PublishedNode* n = me.node_at(path);
    if (!n || n->node.actions == 0) return 0;
    *found = userdata;
    return 1;
  }
  static int find_application(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
    if (!path || std::strcmp(path, kRootPath) != 0) return 0;
    *found = userdata;
    return 1;
  }

  // Accessible -------------------------------------------------------------

  static int prop_name(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                       sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    auto id = parse_path(path);
    if (id && *id == kApplicationObject) return sd_bus_message_append(reply, "s", me.s_.app_name.c_str());
    const PublishedNode* n = me.node_at(path);
    return sd_bus_message_append(reply, "s", n && n->node.label ? n->node.label->c_str() : "");
  }
  static int prop_description(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                              void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    const PublishedNode* n = me.node_at(path);
    return sd_bus_message_append(reply, "s", n && n->node.description ? n->node.description->c_str() : "");
  }
  static int prop_empty_string(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                               sd_bus_error*) {
    return sd_bus_message_append(reply, "s", "");
  }
  int append_parent(sd_bus_message* m, const char* path) const {
    auto id = parse_path(path ? path : "");
    if (id && *id == kApplicationObject) {
      if (desktop_name_.empty()) return append_null_ref(m);
      return sd_bus_message_append(m, "(so)", desktop_name_.c_str(), desktop_path_.c_str());
    }
    const PublishedNode* n = node_at(path);
    return append_ref(m, n ? n->parent : kApplicationObject);
  }
  static int prop_parent(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                         sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    return me.append_parent(reply, path);
  }
  static int prop_child_count(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                              void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    auto id = parse_path(path);
    const auto count = id ? me.children_of(*id).size() : 0;
    return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(count));
  }

  static int m_get_child_at_index(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::int32_t index = 0;
    if (int r = sd_bus_message_read(m, "i", &index); r < 0) return r;
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    {
      std::lock_guard lock(me.s_.mutex);
      auto id = parse_path(sd_bus_message_get_path(m));
      const auto children = id ? me.children_of(*id) : std::vector<NodeId>{};
      if (index >= 0 && static_cast<std::size_t>(index) < children.size())
        me.append_ref(reply, children[static_cast<std::size_t>(index)]);
      else
        me.append_null_ref(reply);
    }
    return send_reply(reply);
  }
  static int m_get_children(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    {
      std::lock_guard lock(me.s_.mutex);
      auto id = parse_path(sd_bus_message_get_path(m));
      sd_bus_message_open_container(reply, 'a', "(so)");
      if (id)
        for (NodeId child : me.children_of(*id)) me.append_ref(reply, child);
      sd_bus_message_close_container(reply);
    }
    return send_reply(reply);
  }
  static int m_get_index_in_parent(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    const PublishedNode* n = me.node_at(sd_bus_message_get_path(m));
    return sd_bus_reply_method_return(m, "i", n ? static_cast<std::int32_t>(n->index_in_parent) : -1);
  }
  static int m_get_relation_set(sd_bus_message* m, void*, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    sd_bus_message_open_container(reply, 'a', "(ua(so))");
    sd_bus_message_close_container(reply);
    return send_reply(reply);
  }
  static int m_get_role(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    const PublishedNode* n = me.node_at(sd_bus_message_get_path(m));
    return sd_bus_reply_method_return(m, "u", n ? atspi::role_number(n->node.role) : atspi::kRoleApplication);
  }
  static int m_get_role_name(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    const PublishedNode* n = me.node_at(sd_bus_message_get_path(m));
    const std::string name(n ? atspi::role_name(n->node.role) : atspi::application_role_name());
    return sd_bus_reply_method_return(m, "s", name.c_str());
  }
  static int m_get_state(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    atspi::StateSet states = 0;
    {
      std::lock_guard lock(me.s_.mutex);
      if (const PublishedNode* n = me.node_at(sd_bus_message_get_path(m))) states = n->states;
    }
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    sd_bus_message_append(reply, "au", 2, static_cast<std::uint32_t>(states & 0xffffffffu),
                          static_cast<std::uint32_t>(states >> 32));
    return send_reply(reply);
  }
  static int m_get_attributes(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    {
      std::lock_guard lock(me.s_.mutex);
      const PublishedNode* n = me.node_at(sd_bus_message_get_path(m));
      sd_bus_message_open_container(reply, 'a', "{ss}");
      // The value of a node travels as an attribute: the node may be any role.
      if (n && n->node.value) sd_bus_message_append(reply, "{ss}", "value", n->node.value->c_str());
      sd_bus_message_close_container(reply);
    }
    return send_reply(reply);
  }
  static int m_get_application(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    me.append_ref(reply, kApplicationObject);
    return send_reply(reply);
  }
  static int m_get_interfaces(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    {
      std::lock_guard lock(me.s_.mutex);
      const char* path = sd_bus_message_get_path(m);
      auto id = parse_path(path ? path : "");
      const PublishedNode* n = me.node_at(path);
      sd_bus_message_open_container(reply, 'a', "s");
      sd_bus_message_append(reply, "s", kAccessible);
      if (id && *id == kApplicationObject) sd_bus_message_append(reply, "s", kApplication);
      if (n) sd_bus_message_append(reply, "s", kComponent);
      if (n && n->node.actions != 0) sd_bus_message_append(reply, "s", kAction);
      sd_bus_message_close_container(reply);
    }
    return send_reply(reply);
  }

  static int send_reply(sd_bus_message* reply) {
    const int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r < 0 ? r : 1;
  }

  // Component -------------------------------------------------------------

  // Extents in the requested coordinates: window and screen alike (the
  // toolkit knows no window position), or relative to the parent.
  Extents extents_in(const PublishedNode& n, std::uint32_t coords) const {
    Extents e = extents_of(n.node.bounds);
    if (coords == kCoordParent) {
      if (const PublishedNode* p = s_.tree.find(n.parent); p && p->node.bounds) {
        const Extents pe = extents_of(p->node.bounds);
        e.x -= pe.x;
        e.y -= pe.y;
      }
    }
    return e;
  }
  // The point in window coordinates.
  std::pair<double, double> to_window(const PublishedNode& n, std::int32_t x, std::int32_t y,
                                      std::uint32_t coords) const {
    if (coords == kCoordParent) {
      if (const PublishedNode* p = s_.tree.find(n.parent); p && p->node.bounds) {
        const Extents pe = extents_of(p->node.bounds);
        return {double(x) + pe.x, double(y) + pe.y};
      }
    }
    return {double(x), double(y)};
  }

  static int m_contains(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::int32_t x = 0, y = 0;
    std::uint32_t coords = 0;
    if (int r = sd_bus_message_read(m, "iiu", &x, &y, &coords); r < 0) return r;
    std::lock_guard lock(me.s_.mutex);
    const PublishedNode* n = me.node_at(sd_bus_message_get_path(m));
    bool inside = false;
    if (n) {
      auto [wx, wy] = me.to_window(*n, x, y, coords);
      inside = contains(n->node.bounds, wx, wy);
    }
    return sd_bus_reply_method_return(m, "b", inside ? 1 : 0);
  }
  static int m_get_accessible_at_point(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::int32_t x = 0, y = 0;
    std::uint32_t coords = 0;
    if (int r = sd_bus_message_read(m, "iiu", &x, &y, &coords); r < 0) return r;
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    {
      std::lock_guard lock(me.s_.mutex);
      const char* path = sd_bus_message_get_path(m);
      const PublishedNode* n = me.node_at(path);
      std::optional<NodeId> hit;
      if (n) {
        auto [wx, wy] = me.to_window(*n, x, y, coords);
        hit = me.deepest_at(*parse_path(path), wx, wy);
      }
      if (hit) me.append_ref(reply, *hit);
      else me.append_null_ref(reply);
    }
    return send_reply(reply);
  }
  // The deepest descendant of `id` under the point (later children lie on
  // top), excluding `id` itself.
  std::optional<NodeId> deepest_at(NodeId id, double x, double y) const {
    std::optional<NodeId> found;
    NodeId at = id;
    for (;;) {
      const PublishedNode* n = s_.tree.find(at);
      if (!n) return found;
      std::optional<NodeId> next;
      for (auto it = n->node.children.rbegin(); it != n->node.children.rend(); ++it) {
        const PublishedNode* c = s_.tree.find(*it);
        if (c && contains(c->node.bounds, x, y)) {
          next = *it;
          break;
        }
      }
      if (!next) return found;
      found = next;
      at = *next;
    }
  }
  static int m_get_extents(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::uint32_t coords = 0;
    if (int r = sd_bus_message_read(m, "u", &coords); r < 0) return r;
    Extents e;
    {
      std::lock_guard lock(me.s_.mutex);
      if (const PublishedNode* n = me.node_at(sd_bus_message_get_path(m))) e = me.extents_in(*n, coords);
    }
    return sd_bus_reply_method_return(m, "(iiii)", e.x, e.y, e.w, e.h);
  }
  static int m_get_position(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::uint32_t coords = 0;
    if (int r = sd_bus_message_read(m, "u", &coords); r < 0) return r;
    Extents e;
    {
      std::lock_guard lock(me.s_.mutex);
      if (const PublishedNode* n = me.node_at(sd_bus_message_get_path(m))) e = me.extents_in(*n, coords);
    }
    return sd_bus_reply_method_return(m, "ii", e.x, e.y);
  }
  static int m_get_size(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    Extents e;
    {
      std::lock_guard lock(me.s_.mutex);
      if (const PublishedNode* n = me.node_at(sd_bus_message_get_path(m))) e = extents_of(n->node.bounds);
    }
    return sd_bus_reply_method_return(m, "ii", e.w, e.h);
  }
  static int m_get_layer(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    auto id = parse_path(sd_bus_message_get_path(m));
    const bool window = id && *id == me.s_.tree.root();
    return sd_bus_reply_method_return(m, "u", window ? kLayerWindow : kLayerWidget);
  }
  static int m_get_mdi_z_order(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "n", static_cast<std::int16_t>(-1));
  }
  static int m_get_alpha(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "d", 1.0); }
  static int m_refuse(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "b", 0); }
  static int m_grab_focus(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::optional<NodeId> target;
    {
      std::lock_guard lock(me.s_.mutex);
      const char* path = sd_bus_message_get_path(m);
      if (const PublishedNode* n = me.node_at(path); n && n->node.supports(Action::Focus)) target = parse_path(path);
    }
    if (target) me.request(Action::Focus, *target);
    return sd_bus_reply_method_return(m, "b", target ? 1 : 0);
  }

  void request(Action action, NodeId target) {
    if (s_.handlers.action) s_.handlers.action(ActionRequest{action, target, std::nullopt});
  }

  // Action ----------------------------------------------------------------

  std::vector<Action> actions_at(const char* path) const {
    const PublishedNode* n = node_at(path);
    return n ? actions_of(n->node) : std::vector<Action>{};
  }
  static int prop_n_actions(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                            void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::lock_guard lock(me.s_.mutex);
    return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(me.actions_at(path).size()));
  }
  // Replies with a text about action `i` of the node, "" when there is none.
  template <std::string_view (*Text)(Action)>
  static int m_action_text(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::int32_t i = 0;
    if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
    std::string text;
    {
      std::lock_guard lock(me.s_.mutex);
      const auto actions = me.actions_at(sd_bus_message_get_path(m));
      if (i >= 0 && static_cast<std::size_t>(i) < actions.size()) text = Text(actions[static_cast<std::size_t>(i)]);
    }
    return sd_bus_reply_method_return(m, "s", text.c_str());
  }
  static std::string_view no_text(Action) { return ""; }
  static int m_get_actions(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::vector<Action> actions;
    {
      std::lock_guard lock(me.s_.mutex);
      actions = me.actions_at(sd_bus_message_get_path(m));
    }
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    sd_bus_message_open_container(reply, 'a', "(sss)");
    for (Action a : actions) {
      const std::string name(action_name(a)), description(action_description(a));
      sd_bus_message_append(reply, "(sss)", name.c_str(), description.c_str(), "");
    }
    sd_bus_message_close_container(reply);
    return send_reply(reply);
  }
  static int m_do_action(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& me = self(userdata);
    std::int32_t i = 0;
    if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
    std::optional<Action> action;
    std::optional<NodeId> target;
    {
      std::lock_guard lock(me.s_.mutex);
      const char* path = sd_bus_message_get_path(m);
      const auto actions = me.actions_at(path);
      if (i >= 0 && static_cast<std::size_t>(i) < actions.size()) {
        action = actions[static_cast<std::size_t>(i)];
        target = parse_path(path);
      }
    }
    if (action && target) me.request(*action, *target);
    return sd_bus_reply_method_return(m, "b", action ? 1 : 0);
  }

  // Application -----------------------------------------------------------

  static int prop_atspi_version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                                sd_bus_error*) {
    return sd_bus_message_append(reply, "s", "2.1");
  }
  static int prop_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                     sd_bus_error*) {
    return sd_bus_message_append(reply, "i", self(userdata).app_id_);
  }
  static int set_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                    sd_bus_error*) {
    return sd_bus_message_read(value, "i", &self(userdata).app_id_);
  }
  static int m_get_locale(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint32_t kind = 0;
    if (int r = sd_bus_message_read(m, "u", &kind); r < 0) return r;
    return sd_bus_reply_method_return(m, "s", "");
  }
  static int m_ignore_listener(sd_bus_message* m, void*, sd_bus_error*) {
    const char* event = nullptr;
    if (int r = sd_bus_message_read(m, "s", &event); r < 0) return r;
    return sd_bus_reply_method_return(m, "");
  }

  // Cache -----------------------------------------------------------------

  static int m_get_items(sd_bus_message* m, void*, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
    sd_bus_message_open_container(reply, 'a', "((so)(so)(so)iiassusau)");
    sd_bus_message_close_container(reply);
    return send_reply(reply);
  }

  static const sd_bus_vtable kAccessibleTable[];
  static const sd_bus_vtable kComponentTable[];
  static const sd_bus_vtable kActionTable[];
  static const sd_bus_vtable kApplicationTable[];
  static const sd_bus_vtable kCacheTable[];
};

const sd_bus_vtable Server::kAccessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", &Server::prop_name, 0, 0),
    SD_BUS_PROPERTY("Description", "s", &Server::prop_description, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", &Server::prop_parent, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", &Server::prop_child_count, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", &Server::prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", &Server::prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("HelpText", "s", &Server::prop_empty_string, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", &Server::m_get_child_at_index, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", &Server::m_get_children, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", &Server::m_get_index_in_parent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", &Server::m_get_relation_set, 0),
    SD_BUS_METHOD("GetRole", "", "u", &Server::m_get_role, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", &Server::m_get_role_name, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", &Server::m_get_role_name, 0),
    SD_BUS_METHOD("GetState", "", "au", &Server::m_get_state, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", &Server::m_get_attributes, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", &Server::m_get_application, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", &Server::m_get_interfaces, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable Server::kComponentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", &Server::m_contains, 0),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", &Server::m_get_accessible_at_point, 0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", &Server::m_get_extents, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", &Server::m_get_position, 0),
    SD_BUS_METHOD("GetSize", "", "ii", &Server::m_get_size, 0),
    SD_BUS_METHOD("GetLayer", "", "u", &Server::m_get_layer, 0),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", &Server::m_get_mdi_z_order, 0),
    SD_BUS_METHOD("GrabFocus", "", "b", &Server::m_grab_focus, 0),
    SD_BUS_METHOD("GetAlpha", "", "d", &Server::m_get_alpha, 0),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", &Server::m_refuse, 0),
    SD_BUS_METHOD("SetPosition", "iiu", "b", &Server::m_refuse, 0),
    SD_BUS_METHOD("SetSize", "ii", "b", &Server::m_refuse, 0),
    SD_BUS_METHOD("ScrollTo", "u", "b", &Server::m_refuse, 0),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", &Server::m_refuse, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable Server::kActionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", &Server::prop_n_actions, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", &Server::m_action_text<&action_description>, 0),
    SD_BUS_METHOD("GetName", "i", "s", &Server::m_action_text<&action_name>, 0),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", &Server::m_action_text<&action_name>, 0),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", &Server::m_action_text<&Server::no_text>, 0),
    SD_BUS_METHOD("GetActions", "", "a(sss)", &Server::m_get_actions, 0),
    SD_BUS_METHOD("DoAction", "i", "b", &Server::m_do_action, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable Server::kApplicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", &Server::prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("Version", "s", &Server::prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", &Server::prop_atspi_version, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", &Server::prop_id, &Server::set_id, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", &Server::m_get_locale, 0),
    SD_BUS_METHOD("RegisterEventListener", "s", "", &Server::m_ignore_listener, 0),
    SD_BUS_METHOD("DeregisterEventListener", "s", "", &Server::m_ignore_listener, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable Server::kCacheTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", &Server::m_get_items, 0),
    SD_BUS_VTABLE_END,
};

bool Server::register_objects() {
  struct Entry {
    const char* iface;
    const sd_bus_vtable* table;
    sd_bus_object_find_t find;
  };
  const Entry entries[] = {
      {kAccessible, kAccessibleTable, &Server::find_any},
      {kComponent, kComponentTable, &Server::find_node},
      {kAction, kActionTable, &Server::find_actionable},
      {kApplication, kApplicationTable, &Server::find_application},
  };
  for (const Entry& e : entries) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_fallback_vtable(bus_, &slot, kPrefix, e.iface, e.table, e.find, this) < 0) return false;
    slots_.push_back(slot);
  }
  sd_bus_slot* cache = nullptr;
  if (sd_bus_add_object_vtable(bus_, &cache, kCachePath, "org.a11y.atspi.Cache", kCacheTable, this) < 0)
    return false;
  slots_.push_back(cache);
  return true;
}

}  // namespace

void serve(Shared& shared) {
  Server server(shared);
  server.run();
}

}  // namespace plat::a11y::detail
