/*
 * Publishes a widget tree to AT-SPI clients over sd-bus: incoming calls are answered from a shared
 * tree, and changes to that tree go out as signals. register_objects ties handler tables to object
 * paths; for a call, sd-bus first runs a find callback to learn whether the path has the
 * interface, then the handler, which parses the path again and looks the node up. Tree lookups in
 * the callbacks run under shared.mutex, and a node pointer must not outlive that lock. Requests to
 * act on a node go to the toolkit's action handler after the lock is released. The emit functions
 * read the same state but take no lock themselves.
 */
#include <cstring>
#include <mutex>
#include <string>

#include "objects.hpp"

namespace plat::a11y::detail {
namespace {

// Coordinate kinds of the Component interface.
constexpr std::uint32_t kCoordParent = 2;
// Component layers.
constexpr std::uint32_t kLayerWidget = 3;
constexpr std::uint32_t kLayerWindow = 7;

// The userdata is the Objects given to register_objects; the find callbacks hand the same pointer
// on through `found`, so handlers and finders can share this cast.
Objects& self(void* userdata) { return *static_cast<Objects*>(userdata); }

std::optional<NodeId> deepest_at(const Objects& me, NodeId id, double x, double y);
void request(const Objects& me, Action action, NodeId target);

// Sends a finished reply and consumes the caller's reference, whether or not sending works, so the
// caller must not touch `reply` afterwards. The null bus makes sd-bus use the one the message
// belongs to. The 1 tells sd-bus that the call has been answered; a negative value is passed back
// as the error.
int send_reply(sd_bus_message* reply) {
  const int r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r < 0 ? r : 1;
}

// The node a call addresses, looked up under the lock by the caller.
const PublishedNode* node_at(const Objects& me, const char* path) {
  // Null covers a missing path, a path that does not parse, an id the tree lacks and the
  // application object, which is not looked up in the tree. Callers that must tell the application
  // apart parse the path themselves before relying on this.
  auto id = parse_path(path ? path : "");
  if (!id || *id == kApplicationObject) return nullptr;
  return me.shared.tree.find(*id);
}

// An object reference is a pair of bus name and object path. The append copies both strings into
// the message, so the local path may go out of scope and the tree may change before the message is
// sent.
int append_ref(const Objects& me, sd_bus_message* m, NodeId id) {
  const std::string path = path_of(id);
  return sd_bus_message_append(m, "(so)", me.unique_name.c_str(), path.c_str());
}
int append_null_ref(const Objects& me, sd_bus_message* m) {
  return sd_bus_message_append(m, "(so)", me.unique_name.c_str(), kNullPath);
}

// Children of a node, as clients see them (the application object's only
// child is the root).
std::vector<NodeId> children_of(const Objects& me, NodeId id) {
  // A root id of 0 marks an empty tree, so the application has either no child or exactly one. The
  // list is returned by value, and an id the tree lacks gives an empty one.
  if (id == kApplicationObject) {
    if (me.shared.tree.root() == 0) return {};
    return {me.shared.tree.root()};
  }
  const PublishedNode* n = me.shared.tree.find(id);
  return n ? n->node.children : std::vector<NodeId>{};
}

// Finder for the Accessible interface, which the application object and the tree's nodes both
// have. Returning 0 tells sd-bus that the interface does not exist at this path. The lock ends
// with this call, so the node may be gone when the handler runs, and handlers look it up again and
// cope with null.
int find_any(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
  auto& me = self(userdata);
  auto id = parse_path(path);
  if (!id) return 0;
  std::lock_guard lock(me.shared.mutex);
  if (*id != kApplicationObject && !me.shared.tree.find(*id)) return 0;
  *found = userdata;
  return 1;
}
// Finder for Component: node_at gives null for the application object, so that object does not get
// the interface.
int find_node(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  if (!node_at(me, path)) return 0;
  *found = userdata;
  return 1;
}
// A node without actions does not have the Action interface at all. The test must agree with
// interfaces_of, or GetInterfaces would announce an interface that calls cannot reach.
int find_actionable(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  const PublishedNode* n = node_at(me, path);
  if (!n || n->node.actions == 0) return 0;
  *found = userdata;
  return 1;
}
// Compares with the one fixed path and needs neither the tree nor the lock, so the Application
// interface is there even while the tree is empty.
int find_application(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*) {
  if (!path || std::strcmp(path, kRootPath) != 0) return 0;
  *found = userdata;
  return 1;
}

// Accessible -------------------------------------------------------------

int prop_name(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                     sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  auto id = parse_path(path);
  // The application must be handled before the node lookup: node_at returns null for it, which
  // would turn its name into an empty string.
  if (id && *id == kApplicationObject) return sd_bus_message_append(reply, "s", me.shared.app_name.c_str());
  const PublishedNode* n = node_at(me, path);
  return sd_bus_message_append(reply, "s", n && n->node.label ? n->node.label->c_str() : "");
}
int prop_description(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                            void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  const PublishedNode* n = node_at(me, path);
  return sd_bus_message_append(reply, "s", n && n->node.description ? n->node.description->c_str() : "");
}
int prop_empty_string(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                             sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "");
}
// Appends the parent reference for the object at `path`; the caller holds the lock. The
// application's parent is the desktop object on another bus name, or the null reference while no
// desktop name is known. A node that has left the tree is reported as a child of the application.
int append_parent(const Objects& me, sd_bus_message* m, const char* path) {
  auto id = parse_path(path ? path : "");
  if (id && *id == kApplicationObject) {
    if (me.desktop_name.empty()) return append_null_ref(me, m);
    return sd_bus_message_append(m, "(so)", me.desktop_name.c_str(), me.desktop_path.c_str());
  }
  const PublishedNode* n = node_at(me, path);
  return append_ref(me, m, n ? n->parent : kApplicationObject);
}
int prop_parent(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                       sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  return append_parent(me, reply, path);
}
int prop_child_count(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                            void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  auto id = parse_path(path);
  // Counts through children_of, so the number agrees with GetChildren: 1 for the application once
  // there is a root, 0 before that.
  const auto count = id ? children_of(me, *id).size() : 0;
  return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(count));
}

int m_get_child_at_index(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::int32_t index = 0;
  if (int r = sd_bus_message_read(m, "i", &index); r < 0) return r;
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  {
    std::lock_guard lock(me.shared.mutex);
    auto id = parse_path(sd_bus_message_get_path(m));
    const auto children = id ? children_of(me, *id) : std::vector<NodeId>{};
    // The sign is tested before the cast, since -1 as a size_t would be a huge number. With three
    // children, index 2 gives the last one, while 3 and -1 both give the null reference instead of
    // a bus error.
    if (index >= 0 && static_cast<std::size_t>(index) < children.size())
      append_ref(me, reply, children[static_cast<std::size_t>(index)]);
    else
      append_null_ref(me, reply);
  }
  return send_reply(reply);
}
int m_get_children(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  {
    std::lock_guard lock(me.shared.mutex);
    auto id = parse_path(sd_bus_message_get_path(m));
    // The array is opened and closed even when there is nothing to list, because the reply must
    // still carry the type a(so).
    sd_bus_message_open_container(reply, 'a', "(so)");
    if (id)
      for (NodeId child : children_of(me, *id)) append_ref(me, reply, child);
    sd_bus_message_close_container(reply);
  }
  return send_reply(reply);
}
int m_get_index_in_parent(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  const PublishedNode* n = node_at(me, sd_bus_message_get_path(m));
  // The index is stored with the node, so no search through the parent's children is needed. The
  // application and a vanished node give -1.
  return sd_bus_reply_method_return(m, "i", n ? static_cast<std::int32_t>(n->index_in_parent) : -1);
}
// Replies with an empty array of the declared type; no relations are reported for an object,
// whatever its path.
int m_get_relation_set(sd_bus_message* m, void*, sd_bus_error*) {
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  sd_bus_message_open_container(reply, 'a', "(ua(so))");
  sd_bus_message_close_container(reply);
  return send_reply(reply);
}
int m_get_role(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  const PublishedNode* n = node_at(me, sd_bus_message_get_path(m));
  // No node means either the application object or a node that vanished after the finder ran; both
  // are answered with the application role. m_get_role_name makes the same choice, so number and
  // name stay in step.
  return sd_bus_reply_method_return(m, "u", n ? atspi::role_number(n->node.role) : atspi::kRoleApplication);
}
int m_get_role_name(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  const PublishedNode* n = node_at(me, sd_bus_message_get_path(m));
  // Copied into a string because c_str() guarantees the terminating zero that the "s" format
  // needs, which a string_view would not.
  const std::string name(n ? atspi::role_name(n->node.role) : atspi::application_role_name());
  return sd_bus_reply_method_return(m, "s", name.c_str());
}
int m_get_state(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  atspi::StateSet states = 0;
  {
    std::lock_guard lock(me.shared.mutex);
    if (const PublishedNode* n = node_at(me, sd_bus_message_get_path(m))) states = n->states;
  }
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  // The 64-bit set travels as an array of two 32-bit words, low word first; the 2 is the element
  // count that the "au" format expects. A set with just bit 33 on is sent as 0 and 2. A node that
  // is not found sends two zero words.
  sd_bus_message_append(reply, "au", 2, static_cast<std::uint32_t>(states & 0xffffffffu),
                        static_cast<std::uint32_t>(states >> 32));
  return send_reply(reply);
}
int m_get_attributes(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  {
    std::lock_guard lock(me.shared.mutex);
    const PublishedNode* n = node_at(me, sd_bus_message_get_path(m));
    sd_bus_message_open_container(reply, 'a', "{ss}");
    // The value of a node travels as an attribute: the node may be any role.
    if (n && n->node.value) sd_bus_message_append(reply, "{ss}", "value", n->node.value->c_str());
    sd_bus_message_close_container(reply);
  }
  return send_reply(reply);
}
int m_get_application(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  // The answer is the same for each object and uses no tree data, so no lookup or lock is needed.
  append_ref(me, reply, kApplicationObject);
  return send_reply(reply);
}
// The interfaces of the object at a path: the application object's, a
// node's, or only Accessible for an id the tree does not hold.
std::vector<const char*> interfaces_of(bool application, const PublishedNode* n) {
  // Keep these conditions in line with the find callbacks: Component for a node in the tree,
  // Action when it has actions, Application for the application object. Both GetInterfaces and the
  // AddAccessible signal take their list from here.
  std::vector<const char*> out{kAccessible};
  if (application) out.push_back(kApplication);
  if (n) out.push_back(kComponent);
  if (n && n->node.actions != 0) out.push_back(kAction);
  return out;
}
int append_interfaces(sd_bus_message* m, const std::vector<const char*>& interfaces) {
  // The first failure stays in `r`: later names are skipped, the container is not closed, and the
  // error goes back to the caller.
  int r = sd_bus_message_open_container(m, 'a', "s");
  for (const char* name : interfaces)
    if (r >= 0) r = sd_bus_message_append(m, "s", name);
  return r < 0 ? r : sd_bus_message_close_container(m);
}
int m_get_interfaces(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  {
    std::lock_guard lock(me.shared.mutex);
    const char* path = sd_bus_message_get_path(m);
    auto id = parse_path(path ? path : "");
    append_interfaces(reply, interfaces_of(id && *id == kApplicationObject, node_at(me, path)));
  }
  return send_reply(reply);
}


// Component -------------------------------------------------------------

// Extents in the requested coordinates: window and screen alike (the
// toolkit knows no window position), or relative to the parent.
Extents extents_in(const Objects& me, const PublishedNode& n, std::uint32_t coords) {
  // Bounds are held in window coordinates, so just the parent-relative kind needs a conversion.
  // With the parent at (100, 50), a node at (120, 80) becomes (20, 30); width and height stay as
  // they are. If the parent is not found or has no bounds, the window coordinates are returned.
  Extents e = extents_of(n.node.bounds);
  if (coords == kCoordParent) {
    if (const PublishedNode* p = me.shared.tree.find(n.parent); p && p->node.bounds) {
      const Extents pe = extents_of(p->node.bounds);
      e.x -= pe.x;
      e.y -= pe.y;
    }
  }
  return e;
}
// The point in window coordinates.
std::pair<double, double> to_window(const Objects& me, const PublishedNode& n, std::int32_t x, std::int32_t y,
                                    std::uint32_t coords) {
  // Inverse of the shift in extents_in: with the parent at (100, 50), the parent-relative point
  // (20, 30) becomes (120, 80). Without a parent that has bounds the point is taken as a window
  // position. Both functions must use the same fallback, or a client could not feed extents back
  // into a hit test.
  if (coords == kCoordParent) {
    if (const PublishedNode* p = me.shared.tree.find(n.parent); p && p->node.bounds) {
      const Extents pe = extents_of(p->node.bounds);
      return {double(x) + pe.x, double(y) + pe.y};
    }
  }
  return {double(x), double(y)};
}

int m_contains(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::int32_t x = 0, y = 0;
  std::uint32_t coords = 0;
  if (int r = sd_bus_message_read(m, "iiu", &x, &y, &coords); r < 0) return r;
  std::lock_guard lock(me.shared.mutex);
  const PublishedNode* n = node_at(me, sd_bus_message_get_path(m));
  bool inside = false;
  if (n) {
    // Converted first, because the node's bounds are compared in window coordinates.
    auto [wx, wy] = to_window(me, *n, x, y, coords);
    inside = contains(n->node.bounds, wx, wy);
  }
  return sd_bus_reply_method_return(m, "b", inside ? 1 : 0);
}
int m_get_accessible_at_point(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::int32_t x = 0, y = 0;
  std::uint32_t coords = 0;
  if (int r = sd_bus_message_read(m, "iiu", &x, &y, &coords); r < 0) return r;
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  {
    std::lock_guard lock(me.shared.mutex);
    const char* path = sd_bus_message_get_path(m);
    const PublishedNode* n = node_at(me, path);
    std::optional<NodeId> hit;
    if (n) {
      auto [wx, wy] = to_window(me, *n, x, y, coords);
      // Dereferencing the parse result is sound here, because node_at found a node from this same
      // path. The search starts below the node, so a point that hits the node but none of its
      // children gives the null reference.
      hit = deepest_at(me, *parse_path(path), wx, wy);
    }
    if (hit) append_ref(me, reply, *hit);
    else append_null_ref(me, reply);
  }
  return send_reply(reply);
}
// The deepest descendant of `id` under the point (later children lie on
// top), excluding `id` itself.
std::optional<NodeId> deepest_at(const Objects& me, NodeId id, double x, double y) {
  // Walks down one level per round and keeps the last hit. It does not go back up: once a child
  // contains the point, its siblings underneath are no longer tried. A child that does not contain
  // the point hides its own descendants, even one that sticks out of it. The walk ends when no
  // child is hit, which relies on the child lists having no cycle.
  std::optional<NodeId> found;
  NodeId at = id;
  for (;;) {
    const PublishedNode* n = me.shared.tree.find(at);
    if (!n) return found;
    std::optional<NodeId> next;
    // Backwards, so that of two overlapping children the one drawn on top wins: if children 1 and
    // 2 both contain the point, 2 is taken. Listed children that the tree does not hold are passed
    // over.
    for (auto it = n->node.children.rbegin(); it != n->node.children.rend(); ++it) {
      const PublishedNode* c = me.shared.tree.find(*it);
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
int m_get_extents(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::uint32_t coords = 0;
  if (int r = sd_bus_message_read(m, "u", &coords); r < 0) return r;
  Extents e;
  {
    std::lock_guard lock(me.shared.mutex);
    if (const PublishedNode* n = node_at(me, sd_bus_message_get_path(m))) e = extents_in(me, *n, coords);
  }
  return sd_bus_reply_method_return(m, "(iiii)", e.x, e.y, e.w, e.h);
}
int m_get_position(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::uint32_t coords = 0;
  if (int r = sd_bus_message_read(m, "u", &coords); r < 0) return r;
  Extents e;
  {
    std::lock_guard lock(me.shared.mutex);
    if (const PublishedNode* n = node_at(me, sd_bus_message_get_path(m))) e = extents_in(me, *n, coords);
  }
  return sd_bus_reply_method_return(m, "ii", e.x, e.y);
}
// Takes no coordinate kind, since a size is the same in window and parent coordinates.
int m_get_size(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  Extents e;
  {
    std::lock_guard lock(me.shared.mutex);
    if (const PublishedNode* n = node_at(me, sd_bus_message_get_path(m))) e = extents_of(n->node.bounds);
  }
  return sd_bus_reply_method_return(m, "ii", e.w, e.h);
}
int m_get_layer(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  auto id = parse_path(sd_bus_message_get_path(m));
  // The root node stands for the window; the other nodes are reported in the widget layer.
  const bool window = id && *id == me.shared.tree.root();
  return sd_bus_reply_method_return(m, "u", window ? kLayerWindow : kLayerWidget);
}
int m_get_mdi_z_order(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "n", static_cast<std::int16_t>(-1));
}
int m_get_alpha(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "d", 1.0); }
// Shared answer to the calls that would move, resize or scroll a node: it replies false without
// reading the arguments, and nothing changes.
int m_refuse(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "b", 0); }
// Takes the decision under the lock but makes the request after it. The handler is toolkit code
// that may want the tree itself, and calling it with the mutex held could deadlock. The reply
// tells whether the node supports focus, not whether the focus has moved.
int m_grab_focus(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::optional<NodeId> target;
  {
    std::lock_guard lock(me.shared.mutex);
    const char* path = sd_bus_message_get_path(m);
    if (const PublishedNode* n = node_at(me, path); n && n->node.supports(Action::Focus)) target = parse_path(path);
  }
  if (target) request(me, Action::Focus, *target);
  return sd_bus_reply_method_return(m, "b", target ? 1 : 0);
}

// Hands the action to the toolkit's handler with no extra data, or does nothing when no handler is
// set. Call it without holding shared.mutex.
void request(const Objects& me, Action action, NodeId target) {
  if (me.shared.handlers.action) me.shared.handlers.action(ActionRequest{action, target, std::nullopt});
}

// Action ----------------------------------------------------------------

std::vector<Action> actions_at(const Objects& me, const char* path) {
  const PublishedNode* n = node_at(me, path);
  return n ? actions_of(n->node) : std::vector<Action>{};
}
int prop_n_actions(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                          void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::lock_guard lock(me.shared.mutex);
  return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(actions_at(me, path).size()));
}
// Replies with a text about action `i` of the node, "" when there is none.
template <std::string_view (*Text)(Action)>
int m_action_text(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  std::string text;
  {
    std::lock_guard lock(me.shared.mutex);
    const auto actions = actions_at(me, sd_bus_message_get_path(m));
    if (i >= 0 && static_cast<std::size_t>(i) < actions.size()) text = Text(actions[static_cast<std::size_t>(i)]);
  }
  return sd_bus_reply_method_return(m, "s", text.c_str());
}
// Stands in as the text function for key bindings, so GetKeyBinding gives an empty string for
// valid and invalid indexes alike.
std::string_view no_text(Action) { return ""; }
int m_get_actions(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::vector<Action> actions;
  {
    std::lock_guard lock(me.shared.mutex);
    // The list is copied under the lock and the reply is built from the copy; names and
    // descriptions depend on the action alone, not on the tree.
    actions = actions_at(me, sd_bus_message_get_path(m));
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
int m_do_action(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& me = self(userdata);
  std::int32_t i = 0;
  if (int r = sd_bus_message_read(m, "i", &i); r < 0) return r;
  std::optional<Action> action;
  std::optional<NodeId> target;
  {
    // Index and path are resolved in the same locked section, so action and target belong to one
    // state of the tree. With two actions, index 1 picks the second, while 2 or -1 picks none and
    // the reply is false. The reply is true once the index is valid and says nothing about what
    // the handler did.
    std::lock_guard lock(me.shared.mutex);
    const char* path = sd_bus_message_get_path(m);
    const auto actions = actions_at(me, path);
    if (i >= 0 && static_cast<std::size_t>(i) < actions.size()) {
      action = actions[static_cast<std::size_t>(i)];
      target = parse_path(path);
    }
  }
  if (action && target) request(me, *action, *target);
  return sd_bus_reply_method_return(m, "b", action ? 1 : 0);
}

// Application -----------------------------------------------------------

int prop_atspi_version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                              sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "2.1");
}
int prop_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                   sd_bus_error*) {
  return sd_bus_message_append(reply, "i", self(userdata).app_id);
}
// Reads the client's value straight into app_id, which prop_id then reports; a read error goes
// back to sd-bus as a negative result.
int set_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                  sd_bus_error*) {
  return sd_bus_message_read(value, "i", &self(userdata).app_id);
}
int m_get_locale(sd_bus_message* m, void*, sd_bus_error*) {
  std::uint32_t kind = 0;
  if (int r = sd_bus_message_read(m, "u", &kind); r < 0) return r;
  return sd_bus_reply_method_return(m, "s", "");
}
// Accepts the event name and keeps nothing. Signals do not depend on registered listeners:
// emit_change sends without consulting a list.
int m_ignore_listener(sd_bus_message* m, void*, sd_bus_error*) {
  const char* event = nullptr;
  if (int r = sd_bus_message_read(m, "s", &event); r < 0) return r;
  return sd_bus_reply_method_return(m, "");
}

// Cache -----------------------------------------------------------------

// One object as clients cache it (the fields of the "((so)(so)(so)iiassusau)"
// structure): itself, its application, its parent, its index there, its child
// count, interfaces, name, role, description, states.
constexpr const char* kCacheItemFields = "(so)(so)(so)iiassusau";

int m_get_items(sd_bus_message* m, void*, sd_bus_error*) {
  sd_bus_message* reply = nullptr;
  if (int r = sd_bus_message_new_method_return(m, &reply); r < 0) return r;
  sd_bus_message_open_container(reply, 'a', "((so)(so)(so)iiassusau)");
  sd_bus_message_close_container(reply);
  return send_reply(reply);
}

// AddAccessible for node `id` as `n` shows it.
void emit_added(sd_bus* bus, const Objects& me, NodeId id, const PublishedNode& n) {
  // A node no parent lists has no place among the application's children.
  const bool listed = n.parent != kApplicationObject || id == me.shared.tree.root();
  const std::int32_t index = listed ? static_cast<std::int32_t>(n.index_in_parent) : -1;
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_signal(bus, &m, kCachePath, kCache, "AddAccessible");
  // The 'r' container takes the field types without the outer parentheses. The appends below must
  // follow the order of kCacheItemFields, and each runs only if those before it succeeded, so a
  // partly built signal is not sent.
  if (r >= 0) r = sd_bus_message_open_container(m, 'r', kCacheItemFields);
  if (r >= 0) r = append_ref(me, m, id);
  if (r >= 0) r = append_ref(me, m, kApplicationObject);
  if (r >= 0) r = append_ref(me, m, n.parent);
  if (r >= 0) r = sd_bus_message_append(m, "ii", index, static_cast<std::int32_t>(n.node.children.size()));
  // The first argument is false because this signal describes a tree node, not the application
  // object.
  if (r >= 0) r = append_interfaces(m, interfaces_of(false, &n));
  if (r >= 0)
    r = sd_bus_message_append(m, "sus", n.node.label ? n.node.label->c_str() : "", atspi::role_number(n.node.role),
                              n.node.description ? n.node.description->c_str() : "");
  if (r >= 0)
    r = sd_bus_message_append(m, "au", 2, static_cast<std::uint32_t>(n.states & 0xffffffffu),
                              static_cast<std::uint32_t>(n.states >> 32));
  if (r >= 0) r = sd_bus_message_close_container(m);
  // The send result is dropped: a lost signal is not reported to the caller. The unref below also
  // runs after a failure, and sd-bus accepts null there if the message was never created.
  if (r >= 0) (void)sd_bus_send(bus, m, nullptr);
  sd_bus_message_unref(m);
}

// The type strings are a contract with the handlers: sd-bus checks incoming arguments against
// them, and the formats used for reading and replying must match. sd-bus keeps a pointer to a
// table, so the tables need static lifetime.
const sd_bus_vtable kAccessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", &prop_name, 0, 0),
    SD_BUS_PROPERTY("Description", "s", &prop_description, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", &prop_parent, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", &prop_child_count, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", &prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", &prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("HelpText", "s", &prop_empty_string, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", &m_get_child_at_index, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", &m_get_children, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", &m_get_index_in_parent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", &m_get_relation_set, 0),
    SD_BUS_METHOD("GetRole", "", "u", &m_get_role, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", &m_get_role_name, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", &m_get_role_name, 0),
    SD_BUS_METHOD("GetState", "", "au", &m_get_state, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", &m_get_attributes, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", &m_get_application, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", &m_get_interfaces, 0),
    SD_BUS_VTABLE_END,
};

// Calls that would change geometry are listed too, so clients get a plain false from m_refuse
// instead of an unknown-method error.
const sd_bus_vtable kComponentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", &m_contains, 0),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", &m_get_accessible_at_point, 0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", &m_get_extents, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", &m_get_position, 0),
    SD_BUS_METHOD("GetSize", "", "ii", &m_get_size, 0),
    SD_BUS_METHOD("GetLayer", "", "u", &m_get_layer, 0),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", &m_get_mdi_z_order, 0),
    SD_BUS_METHOD("GrabFocus", "", "b", &m_grab_focus, 0),
    SD_BUS_METHOD("GetAlpha", "", "d", &m_get_alpha, 0),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", &m_refuse, 0),
    SD_BUS_METHOD("SetPosition", "iiu", "b", &m_refuse, 0),
    SD_BUS_METHOD("SetSize", "ii", "b", &m_refuse, 0),
    SD_BUS_METHOD("ScrollTo", "u", "b", &m_refuse, 0),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", &m_refuse, 0),
    SD_BUS_VTABLE_END,
};

// GetName and GetLocalizedName share one text function, so both give the same name.
const sd_bus_vtable kActionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", &prop_n_actions, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", &m_action_text<&action_description>, 0),
    SD_BUS_METHOD("GetName", "i", "s", &m_action_text<&action_name>, 0),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", &m_action_text<&action_name>, 0),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", &m_action_text<&no_text>, 0),
    SD_BUS_METHOD("GetActions", "", "a(sss)", &m_get_actions, 0),
    SD_BUS_METHOD("DoAction", "i", "b", &m_do_action, 0),
    SD_BUS_VTABLE_END,
};

// Id is the one property here that clients can write; set_id stores it and prop_id reads it back.
const sd_bus_vtable kApplicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", &prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("Version", "s", &prop_empty_string, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", &prop_atspi_version, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", &prop_id, &set_id, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", &m_get_locale, 0),
    SD_BUS_METHOD("RegisterEventListener", "s", "", &m_ignore_listener, 0),
    SD_BUS_METHOD("DeregisterEventListener", "s", "", &m_ignore_listener, 0),
    SD_BUS_VTABLE_END,
};

// The signal entries have no handler: they declare the signals for introspection. The signals
// themselves are sent by emit_added and emit_change.
const sd_bus_vtable kCacheTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", &m_get_items, 0),
    SD_BUS_SIGNAL("AddAccessible", "((so)(so)(so)iiassusau)", 0),
    SD_BUS_SIGNAL("RemoveAccessible", "(so)", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Attaches the tables to the bus and appends the resulting slots to `slots`. A slot keeps its
// registration alive, and releasing it is up to the caller. `objects` is stored by address, so it
// must outlive the slots. On false, slots added before the failure remain in the vector for the
// caller to release.
bool register_objects(sd_bus* bus, Objects& objects, std::vector<sd_bus_slot*>& slots) {
  struct Entry {
    const char* iface;
    const sd_bus_vtable* table;
    sd_bus_object_find_t find;
  };
  const Entry entries[] = {
      {kAccessible, kAccessibleTable, &find_any},
      {kComponent, kComponentTable, &find_node},
      {kAction, kActionTable, &find_actionable},
      {kApplication, kApplicationTable, &find_application},
  };
  for (const Entry& e : entries) {
    sd_bus_slot* slot = nullptr;
    // A fallback table serves the whole path range below kPrefix, so nodes need no registration of
    // their own as they come and go; the finder decides for each call whether the object exists.
    if (sd_bus_add_fallback_vtable(bus, &slot, kPrefix, e.iface, e.table, e.find, &objects) < 0) return false;
    slots.push_back(slot);
  }
  sd_bus_slot* cache = nullptr;
  // The cache is a single object at a fixed path, so it needs no finder and sd-bus passes &objects
  // to its handlers directly.
  if (sd_bus_add_object_vtable(bus, &cache, kCachePath, kCache, kCacheTable, &objects) < 0) return false;
  slots.push_back(cache);
  return true;
}

// Turns one tree change into one signal, or none if the node it needs is missing. It reads the
// tree without locking, so the caller must keep the tree from changing meanwhile. `added` is used
// for the Added kind alone, and null there means nothing is sent.
void emit_change(sd_bus* bus, const Objects& objects, const Change& c, const PublishedNode* added) {
  const std::string path = path_of(c.node);
  const char* p = path.c_str();
  switch (c.kind) {
    // Needs just the path, which comes from the id, so it works after the node has left the tree.
    case Change::Kind::Removed:
      (void)sd_bus_emit_signal(bus, kCachePath, kCache, "RemoveAccessible", "(so)", objects.unique_name.c_str(), p);
      break;
    case Change::Kind::Added:
      if (added) emit_added(bus, objects, c.node, *added);
      break;
    case Change::Kind::ChildAdded:
    case Change::Kind::ChildRemoved: {
      // The event body "siiva{sv}" is a detail string, two integers, a variant and a dictionary.
      // Here they are "add" or "remove", the child's index, 0, and a variant holding the child's
      // reference; the closing 0 is the dictionary's entry count. Since the child's path comes
      // from its id, a removed child can still be named.
      const std::string child = path_of(c.child);
      (void)sd_bus_emit_signal(bus, p, kEventObject, "ChildrenChanged", "siiva{sv}",
                               c.kind == Change::Kind::ChildAdded ? "add" : "remove",
                               static_cast<std::int32_t>(c.index), 0, "(so)", objects.unique_name.c_str(), child.c_str(),
                               0);
      break;
    }
    case Change::Kind::DescriptionChanged: {
      // The change carries no text, so the current description is read from the tree. A node that
      // is already gone sends nothing, and a description that was cleared is sent as an empty
      // string.
      const PublishedNode* n = objects.shared.tree.find(c.node);
      if (!n) break;
      const auto& text = n->node.description;
      (void)sd_bus_emit_signal(bus, p, kEventObject, "PropertyChange", "siiva{sv}", "accessible-description", 0, 0, "s",
                               text ? text->c_str() : "", 0);
      break;
    }
    case Change::Kind::StateChanged: {
      // The detail string names the state and the first integer gives its new value, 1 for on and
      // 0 for off. The variant is an unused integer 0, followed by an empty dictionary.
      const std::string state(atspi::state_name(c.state));
      (void)sd_bus_emit_signal(bus, p, kEventObject, "StateChanged", "siiva{sv}", state.c_str(),
                               c.on ? 1 : 0, 0, "i", 0, 0);
      break;
    }
    case Change::Kind::BoundsChanged: {
      const PublishedNode* n = objects.shared.tree.find(c.node);
      if (!n) break;
      // Sent in window coordinates, without the parent-relative shift of extents_in.
      const Extents e = extents_of(n->node.bounds);
      (void)sd_bus_emit_signal(bus, p, kEventObject, "BoundsChanged", "siiva{sv}", "", 0, 0, "(iiii)", e.x, e.y,
                               e.w, e.h, 0);
      break;
    }
  }
}

}  // namespace plat::a11y::detail
