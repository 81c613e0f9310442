/*
 * Keeps undo and redo history as two stacks of edits, each paired with a stack of steps that say
 * how many edits belong together and where the cursor stood before and after. The edit counts of
 * the steps must add up to the entries held, because undo, redo and trimming take entries by those
 * counts. Undo and redo move a step from one side to the other, while a new or merged edit
 * discards the redo side. One byte total covers both sides, and a cached character count of the
 * newest insertion speeds up merging typed text.
 */
#include "nivora_widget_text_editor_core/undo.hpp"

#include <algorithm>

#include "chars.hpp"

namespace nivora_widget_text_editor_core::undo {
namespace {

// What an edit holds: its record and the heap bytes of its texts.
std::size_t bytes_of(const ops::EditDelta& delta) noexcept {
  return sizeof(ops::EditDelta) + delta.removed.size() + delta.inserted.size();
}

}  // namespace

UndoStack::UndoStack() : UndoStack(kDefaultLimit, kDefaultByteLimit) {}

UndoStack::UndoStack(std::size_t limit, std::size_t byte_limit) : limit_(limit), byte_limit_(byte_limit) {}

UndoStack UndoStack::with_capacity(std::size_t limit) { return UndoStack(limit, kDefaultByteLimit); }

UndoStack UndoStack::with_limits(std::size_t limit, std::size_t byte_limit) { return UndoStack(limit, byte_limit); }

void UndoStack::push(ops::EditDelta delta) {
  // Built before the move below, which may empty the texts that bytes_of measures.
  Step step{.edits = 1, .before = delta.before, .after = delta.after, .bytes = bytes_of(delta)};
  undo_entries_.push_back(std::move(delta));
  push_new_step(step);
}

void UndoStack::push_step(std::vector<ops::EditDelta> edits, const cursor::Cursor& before,
                          const cursor::Cursor& after) {
  // An empty step would make undo report success while changing no text.
  if (edits.empty()) return;
  Step step{.edits = edits.size(), .before = before, .after = after, .bytes = 0};
  for (ops::EditDelta& delta : edits) {
    step.bytes += bytes_of(delta);
    undo_entries_.push_back(std::move(delta));
  }
  push_new_step(step);
}

// The step's edits must already be in undo_entries_, since trim may erase them by count. Redo is
// cleared first so that its bytes do not push out undo steps.
void UndoStack::push_new_step(Step step) {
  clear_redo();
  bytes_ += step.bytes;
  undo_steps_.push_back(step);
  last_inserted_chars_.reset();
  trim();
}

void UndoStack::clear_redo() noexcept {
  for (const Step& step : redo_steps_) bytes_ -= step.bytes;
  redo_entries_.clear();
  redo_steps_.clear();
}

void UndoStack::trim() {
  // The byte bound stops growth; it never takes the newest step, which is the
  // one the user most likely wants back, however large it is.
  const auto over_bound = [&] {
    // limit_ counts steps, not edits, and a limit of zero drops even the newest step.
    return undo_steps_.size() > limit_ || (undo_steps_.size() > 1 && bytes_ > byte_limit_);
  };
  while (!undo_steps_.empty() && over_bound()) {
    const Step& oldest = undo_steps_.front();
    // The entries go before pop_front, which would leave the reference oldest dangling.
    undo_entries_.erase(undo_entries_.begin(), undo_entries_.begin() + static_cast<std::ptrdiff_t>(oldest.edits));
    bytes_ -= oldest.bytes;
    undo_steps_.pop_front();
  }
  if (undo_steps_.empty()) last_inserted_chars_.reset();
}

// Accepts only an insertion that continues the previous one: if "ab" went in at 5, the next must
// start at 7. A last insertion ending in a line break, or a new one containing any, starts a fresh
// step.
bool UndoStack::can_merge(const ops::EditDelta& next) {
  if (undo_steps_.empty() || undo_steps_.back().edits != 1) return false;
  const ops::EditDelta& last = undo_entries_.back();
  if (!last.removed.empty() || last.inserted.empty() || last.inserted.back() == '\n') return false;
  if (!next.removed.empty() || next.inserted.empty() || next.inserted.find('\n') != std::string::npos) return false;
  // Counted once and then kept up to date by push_coalesce, so a long run of typing is not
  // recounted at each key.
  if (!last_inserted_chars_) last_inserted_chars_ = chars::count(last.inserted);
  return next.start == last.start + *last_inserted_chars_;
}

void UndoStack::push_coalesce(ops::EditDelta delta, bool coalesce) {
  if (!coalesce || !can_merge(delta)) {
    push(std::move(delta));
    return;
  }
  ops::EditDelta& last = undo_entries_.back();
  Step& step = undo_steps_.back();
  last.inserted += delta.inserted;
  last.after = delta.after;
  // step.before is left alone, so one undo returns the cursor to where the whole run began.
  step.after = delta.after;
  // Only the text is added; the record's own size was counted when the step was pushed.
  step.bytes += delta.inserted.size();
  bytes_ += delta.inserted.size();
  *last_inserted_chars_ += chars::count(delta.inserted);
  clear_redo();
  trim();
}

bool UndoStack::undo(buffer::Buffer& buffer, cursor::Cursor& cursor, const Replayed& replayed) {
  if (undo_steps_.empty()) return false;
  const Step step = undo_steps_.back();
  // Edits are undone last to first. For A then B, the redo stack receives B then A, so redo takes
  // A from its back first and restores the original order.
  for (std::size_t k = 0; k < step.edits; ++k) {
    undo_entries_.back().undo(buffer);
    // The callback runs after the buffer has changed and before the entry is moved away.
    if (replayed) replayed(undo_entries_.back());
    redo_entries_.push_back(std::move(undo_entries_.back()));
    undo_entries_.pop_back();
  }
  undo_steps_.pop_back();
  // bytes_ does not change, because it counts steps on both sides.
  redo_steps_.push_back(step);
  cursor = step.before;
  last_inserted_chars_.reset();
  return true;
}

bool UndoStack::redo(buffer::Buffer& buffer, cursor::Cursor& cursor, const Replayed& replayed) {
  if (redo_steps_.empty()) return false;
  const Step step = redo_steps_.back();
  for (std::size_t k = 0; k < step.edits; ++k) {
    redo_entries_.back().apply(buffer);
    if (replayed) replayed(redo_entries_.back());
    undo_entries_.push_back(std::move(redo_entries_.back()));
    redo_entries_.pop_back();
  }
  redo_steps_.pop_back();
  undo_steps_.push_back(step);
  cursor = step.after;
  // The newest entry is now a different one, so the cached count no longer describes it.
  last_inserted_chars_.reset();
  return true;
}

void UndoStack::clear() noexcept {
  undo_entries_.clear();
  redo_entries_.clear();
  undo_steps_.clear();
  redo_steps_.clear();
  bytes_ = 0;
  last_inserted_chars_.reset();
}

}  // namespace nivora_widget_text_editor_core::undo
