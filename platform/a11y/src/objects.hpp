// The objects the AT-SPI2 server answers for, on the accessibility bus:
//
//   /org/a11y/atspi/accessible/root   the application object: Accessible, Application
//   /org/a11y/atspi/accessible/<id>   node <id>: Accessible, Component, Action (when it has actions)
//   /org/a11y/atspi/cache             a Cache: no items to ask for (clients query objects
//                                     directly), and the signals that keep what they cached true
//
// They are served from fallback vtables under one prefix, so a new tree needs
// no registration: a path names a node while the published tree holds it.
// Handlers run on the bus thread and read the tree under the shared lock;
// actions are handed to the adapter's action handler.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "atspi_paths.hpp"
#include "shared.hpp"

namespace plat::a11y::detail {

struct Objects {
  Shared& shared;
  std::string unique_name;             // ours on the accessibility bus
  std::string desktop_name;            // the registry's root: the application's parent
  std::string desktop_path = kNullPath;
  std::int32_t app_id = 0;             // set by the registry
};

// Registers every object on `bus`; the slots keep them alive.
[[nodiscard]] bool register_objects(sd_bus* bus, Objects& objects, std::vector<sd_bus_slot*>& slots);

// Sends the event of one change; the caller holds the shared lock. An
// `Added` change carries the node as the tree that added it showed it.
void emit_change(sd_bus* bus, const Objects& objects, const Change& change, const PublishedNode* added);

}  // namespace plat::a11y::detail
