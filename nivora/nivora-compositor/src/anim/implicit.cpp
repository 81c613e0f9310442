/*
 * Animates changes in node properties (transform, alpha, radius, background) and fades out the
 * content of nodes that left. On each frame AnimRegistry::reconcile reads a node's properties as
 * the target, compares them with the AnimEntry stored under its key, and writes the interpolated
 * values back into the node. Scenes handed to store_live_exit wait in live_exits_ until reconcile
 * finds their key gone or its exit token changed, and then become ghosts. Ghosts are drawn either
 * below their node by prepare_underlays or on top by replay_ghosts, so prepare_underlays has to
 * run between reconcile and replay_ghosts.
 */
#include <algorithm>
#include <iterator>
#include <memory>
#include <tuple>

#include "nivora_compositor/anim/implicit.hpp"
#include "plat/base/numeric.hpp"
#include "plat/geom/rect.hpp"

namespace nivora_compositor::anim {

namespace {

using plat::base::same_bits;

float linear(float t) { return t; }

// Two empty values match, but an empty value and a default Affine do not, so switching between
// them counts as a new target and restarts the animation.
bool same_affine(const std::optional<Affine>& a, const std::optional<Affine>& b) noexcept {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return same_bits(a->a, b->a) && same_bits(a->b, b->b) && same_bits(a->c, b->c) && same_bits(a->d, b->d) &&
         same_bits(a->e, b->e) && same_bits(a->f, b->f);
}

bool same_colour(const std::optional<Color>& a, const std::optional<Color>& b) noexcept {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return same_bits(a->r, b->r) && same_bits(a->g, b->g) && same_bits(a->b, b->b) && same_bits(a->a, b->a);
}

// The progress p is not clamped, so an easing that overshoots extrapolates: from 0 to 10 with p =
// 1.1 gives 11.
Affine lerp(const Affine& from, const Affine& to, double p) {
  return {from.a + (to.a - from.a) * p, from.b + (to.b - from.b) * p, from.c + (to.c - from.c) * p,
          from.d + (to.d - from.d) * p, from.e + (to.e - from.e) * p, from.f + (to.f - from.f) * p};
}

void write(render::montaje::MountedNode& node, view::ViewRare& rare, const AnimProps& props) {
  rare.transform = props.transform;
  node.alpha = props.alpha;
  node.radius = props.radius;
  node.background = props.background;
}

// A layer that clips nothing in practice: the underlay keeps the ghost whole.
constexpr plat::geom::Rect kNoClip{-1'000'000.0, -1'000'000.0, 1'000'000.0, 1'000'000.0};

}  // namespace

// Dereferences node.rare, so the caller must have checked that it is set, as reconcile does.
AnimProps AnimProps::of(const render::montaje::MountedNode& node) {
  return {node.rare->transform, node.alpha, node.radius, node.background};
}

bool AnimProps::same_as(const AnimProps& other) const noexcept {
  return same_bits(radius, other.radius) && same_colour(background, other.background) &&
         alpha.has_value() == other.alpha.has_value() && (!alpha || same_bits(*alpha, *other.alpha)) &&
         same_affine(transform, other.transform);
}

// A transform or alpha missing on one side is blended against a default Affine or against 1. With
// from.alpha 0.2, no target alpha and p = 0.5, the result is 0.2 + 0.8 * 0.5 = 0.6. If both sides
// are missing, the output stays empty.
AnimProps AnimEntry::value(Instant now) const {
  const float p = eased_progress(start, duration, easing, now);
  const double pd = p;
  AnimProps out;
  if (from.transform) out.transform = lerp(*from.transform, to.transform.value_or(Affine{}), pd);
  else if (to.transform) out.transform = lerp(Affine{}, *to.transform, pd);
  if (from.alpha) out.alpha = *from.alpha + (to.alpha.value_or(1.0f) - *from.alpha) * p;
  else if (to.alpha) out.alpha = 1.0f + (*to.alpha - 1.0f) * p;
  out.radius = from.radius + (to.radius - from.radius) * pd;
  // Colours blend only when both ends have one. Otherwise the target takes effect at once, so a
  // background appears or vanishes without a fade.
  if (from.background && to.background) {
    const Color& f = *from.background;
    const Color& t = *to.background;
    out.background = Color{f.r + (t.r - f.r) * p, f.g + (t.g - f.g) * p, f.b + (t.b - f.b) * p, f.a + (t.a - f.a) * p};
  } else {
    out.background = to.background;
  }
  return out;
}

std::optional<Affine> Ghost::xf(Instant now) const {
  if (!exit) return std::nullopt;
  const double p = eased_progress(start, duration, easing, now);
  const Affine m = lerp(Affine{}, *exit, p);
  // The two translations make the exit transform act around the stored centre instead of the
  // origin, so a scaled ghost shrinks in place.
  return Affine::translate(centre_x, centre_y) * m * Affine::translate(-double{centre_x}, -double{centre_y});
}

float Ghost::alpha(Instant now) const noexcept {
  // A held ghost stays fully opaque for its whole duration and then drops to 0 in one step.
  if (ghost_hold) return done(now) ? 0.0f : 1.0f;
  // An easing that leaves the range 0 to 1 pushes this outside it too, which is why the drawing
  // methods limit the result.
  return 1.0f - eased_progress(start, duration, easing, now);
}

bool AnimRegistry::reconcile(render::montaje::Mounted& mounted, Instant now) {
  // Slots are stamped with this number, so anything carrying an older stamp is stale and no flags
  // need resetting between frames.
  ++frame_;
  cancelling_.clear();
  bool animating = false;
  std::size_t distinct_seen = 0;

  for (auto& node : mounted.nodes) {
    view::ViewRare* rare = node.rare.get_mut();
    if (rare == nullptr || !rare->anim) continue;
    const AnimSpec& spec = *rare->anim;
    // This is the target, so the node must arrive with its plain values. Interpolated values left
    // over from the previous pass would be taken for a new target.
    const AnimProps current = AnimProps::of(node);

    auto [it, created] = entries_.try_emplace(spec.key);
    Slot& slot = it->second;
    // Nodes sharing a key share a slot, and the stamp makes the slot count once however many nodes
    // carry it.
    if (slot.seen_frame != frame_) {
      slot.seen_frame = frame_;
      ++distinct_seen;
    }

    bool switched = false;
    if (spec.exit_on_removal) {
      // The stamp keeps the stored live exit from turning into a ghost while the node exists.
      // Queueing the key also removes a ghost left by an earlier removal, so a returning node is
      // not drawn together with its own ghost.
      slot.exiting_frame = frame_;
      cancelling_.push_back(spec.key);
    } else if (spec.exit_token) {
      slot.exiting_frame = frame_;
      // The first token seen for a slot is only recorded. A switch needs an earlier token that
      // differs.
      if (slot.exit_token && *slot.exit_token != *spec.exit_token) {
        switched = true;
        // The old content leaves with the node's current exit settings.
        if (auto live = live_exits_.extract(spec.key)) {
          LiveExit& old = live.mapped();
          // Only these three settings are refreshed. Scene, centre, duration and easing stay as
          // they were when the live exit was stored.
          old.exit = spec.exit;
          old.ghost_under = spec.ghost_under;
          old.ghost_hold = spec.ghost_hold;
          make_ghost(spec.key, std::move(old), now);
        }
      }
      slot.exit_token = *spec.exit_token;
    }

    AnimEntry& entry = slot.entry;
    if (created) {
      // With from and to both equal to the current values, the retarget check below finds no
      // difference, and a new node without appear shows its target immediately.
      entry.from = current;
      entry.to = current;
      entry.start = now;
      if (spec.appear) {
        entry.from.alpha = 0.0f;
        if (spec.enter) entry.from.transform = spec.enter;
        entry.duration = spec.duration;
        entry.easing = spec.easing;
      } else {
        entry.duration = Duration::zero();
        entry.easing = &linear;
      }
    }

    if (switched) {
      // A switch restarts the entry even if no property changed, since the content itself is new.
      // Without enter or fade_on_switch both ends are equal and the values stay put.
      entry.from = current;
      if (spec.enter) entry.from.transform = spec.enter;
      if (spec.fade_on_switch) entry.from.alpha = 0.0f;
      entry.to = current;
      entry.start = now;
      entry.duration = spec.duration;
      entry.easing = spec.easing;
    } else if (!entry.to.same_as(current)) {
      // Continue from what is on screen, with a full duration.
      entry.from = entry.value(now);
      // These fields may change only after entry.value(now) has read the old ones. If alpha runs
      // from 0 to 1 and is at 0.4 when the target returns to 0, the new run goes from 0.4 to 0.
      entry.to = current;
      entry.start = now;
      entry.duration = spec.duration;
      entry.easing = spec.easing;
    }

    const bool done = entry.done(now);
    // Writing entry.to at the end gives the exact target, including empty optionals, which value()
    // would fill in if the start had a transform or alpha.
    write(node, *rare, done ? entry.to : entry.value(now));
    if (!done) animating = true;
  }

  // Forget keys no node carries any more; with duplicated keys the count of
  // distinct keys is what tells whether any entry went stale.
  if (entries_.size() != distinct_seen)
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.seen_frame != frame_; });

  // A live exit becomes a ghost when its key has no entry left, and also when the node remains but
  // no longer asks for an exit, because exiting_frame is then out of date.
  for (auto it = live_exits_.begin(); it != live_exits_.end();) {
    const auto slot = entries_.find(it->first);
    if (slot != entries_.end() && slot->second.exiting_frame == frame_) {
      ++it;
      continue;
    }
    // Taken before extract, which invalidates the iterator to the extracted element.
    const auto next = std::next(it);
    auto live = live_exits_.extract(it);
    make_ghost(live.key(), std::move(live.mapped()), now);
    it = next;
  }

  for (const std::uint64_t key : cancelling_) ghosts_.erase(key);
  std::erase_if(ghosts_, [&](const auto& kv) { return kv.second.done(now); });

  return animating || !ghosts_.empty();
}

// There is one ghost per key, so a second switch during a fade replaces the older ghost. The fade
// starts at now, not when the scene was stored.
void AnimRegistry::make_ghost(std::uint64_t key, LiveExit&& live, Instant now) {
  ghosts_.insert_or_assign(key, Ghost{live.exit, std::move(live.scene), now, live.duration, live.easing, live.centre_x,
                                      live.centre_y, live.ghost_under, live.ghost_hold});
}

void AnimRegistry::prepare_underlays(render::montaje::Mounted& mounted, Instant now) {
  // Cleared before the early return, because replay_ghosts skips every key listed here and a
  // leftover key would hide its ghost.
  underlay_keys_.clear();
  if (ghosts_.empty() || mounted.nodes.empty()) return;
  for (auto& node : mounted.nodes) {
    const view::ViewRare* rare = node.rare.get_mut();
    if (rare == nullptr || !rare->anim || !rare->anim->exit_token) continue;
    const std::uint64_t key = rare->anim->key;
    const auto it = ghosts_.find(key);
    if (it == ghosts_.end() || !it->second.ghost_under) continue;
    const Ghost& ghost = it->second;
    const float a = ghost.alpha(now);
    // Written as a negation so that NaN is skipped as well. Since a is above 0 from here on, only
    // the upper bound needs limiting.
    if (!(a > 0.0f)) continue;
    auto scene = std::make_shared<plat::scene::Scene>();
    scene->push_layer(plat::scene::BlendMode{}, std::min(a, 1.0f), Affine{}, kNoClip);
    scene->append(ghost.scene, ghost.xf(now));
    scene->pop_layer();
    node.underlay = std::move(scene);
    underlay_keys_.push_back(key);
  }
}

// The results hold indices into mounted.nodes, so they are valid only while that list keeps its
// order.
std::vector<LiveExitNode> AnimRegistry::live_exit_nodes(const render::montaje::Mounted& mounted) {
  std::vector<LiveExitNode> out;
  for (std::size_t i = 0; i < mounted.nodes.size(); ++i) {
    const auto& node = mounted.nodes[i];
    if (!node.rare) continue;
    const auto& anim = node.rare->anim;
    if (anim && (anim->exit_token || anim->exit_on_removal)) out.push_back({i, node.subtree_end, anim->key});
  }
  return out;
}

void AnimRegistry::store_live_exit(std::uint64_t key, plat::scene::Scene scene, float centre_x, float centre_y,
                                   const AnimSpec& spec) {
  live_exits_.insert_or_assign(key, LiveExit{spec.exit, std::move(scene), spec.duration, spec.easing, centre_x,
                                             centre_y, spec.ghost_under, spec.ghost_hold});
}

bool AnimRegistry::replay_ghosts(plat::scene::Scene& target, Instant now, float viewport_width,
                                 float viewport_height) const {
  if (ghosts_.empty()) return false;
  // Hash order is random per map: draw older ghosts first, so overlapping
  // ghosts stack the same way on every run.
  std::vector<std::pair<std::uint64_t, const Ghost*>> order;
  // The collected pointers stay valid because nothing in this const method changes ghosts_.
  order.reserve(ghosts_.size());
  for (const auto& [key, ghost] : ghosts_)
    if (std::find(underlay_keys_.begin(), underlay_keys_.end(), key) == underlay_keys_.end())
      order.emplace_back(key, &ghost);
  std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
    // Ghosts made in the same reconcile share one start time, so the key breaks the tie.
    return std::tie(x.second->start, x.first) < std::tie(y.second->start, y.first);
  });
  const plat::geom::Rect viewport{0.0, 0.0, viewport_width, viewport_height};
  for (const auto& [key, ghost] : order) {
    const float a = ghost->alpha(now);
    if (!(a > 0.0f)) continue;
    target.push_layer(plat::scene::BlendMode{}, std::clamp(a, 0.0f, 1.0f), Affine{}, viewport);
    target.append(ghost->scene, ghost->xf(now));
    target.pop_layer();
  }
  // True whenever ghosts exist, even if each one was skipped as an underlay or as invisible.
  return true;
}

// The pointer refers into the map, and a later reconcile may erase the entry, so it should not be
// kept across frames.
const AnimEntry* AnimRegistry::entry(std::uint64_t key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.entry;
}

const Ghost* AnimRegistry::ghost(std::uint64_t key) const {
  const auto it = ghosts_.find(key);
  return it == ghosts_.end() ? nullptr : &it->second;
}

}  // namespace nivora_compositor::anim
