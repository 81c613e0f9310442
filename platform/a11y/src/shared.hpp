// State the UI side and the bus thread share. The tree and the outbox are
// guarded by `mutex`; the flags are atomics; `wake_fd` is an eventfd the bus
// thread polls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "plat/a11y/adapter.hpp"
#include "plat/a11y/published_tree.hpp"

namespace plat::a11y::detail {

struct Shared {
  std::string app_name;
  Handlers handlers;
  std::atomic<bool> active{false};
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  PublishedTree tree;          // what clients see
  std::vector<Change> outbox;  // raised, not yet sent
  // The nodes of the outbox's `Added` changes, one each, in order: as the
  // tree that added them showed them.
  std::vector<PublishedNode> outbox_added;
  int wake_fd = -1;

  // Wakes the bus thread (from any thread).
  void wake() const noexcept;
};

// The bus thread's body; returns once `stopping` is set (or at once when
// there is no session bus).
void serve(Shared& shared);

}  // namespace plat::a11y::detail
