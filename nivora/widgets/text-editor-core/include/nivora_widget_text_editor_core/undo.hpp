// The undo and redo history of one editor, in steps, bounded by a number of
// steps and by the bytes it holds.
//
// A step is what one command did: one edit, or the edits one keystroke made
// at several cursors (`push_step`); undo and redo take a whole step. The
// stack owns its deltas and does not know the buffer: the caller replays
// them on the buffer they were made on. Runs of typed text can be merged into
// one step (`push_coalesce`), so one undo removes a whole typed run; there is
// no time window for merging. Pushing, undoing and redoing keep the steps of
// both lists together at or below `limit`, and their bytes at or below
// `byte_limit` or the newest step alone: the oldest steps go first, and the
// newest is kept whatever its size, so a step larger than the bound is the
// only one left.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"

namespace nivora_widget_text_editor_core::undo {

class UndoStack {
 public:
  static constexpr std::size_t kDefaultLimit = 256;
  // Room to undo replacing a 50 MB text by another (100 MB of removed and
  // inserted text), while a history of huge pastes stays near two copies of
  // such a text instead of 256.
  static constexpr std::size_t kDefaultByteLimit = std::size_t{128} << 20;

  // Called with each delta that undo or redo has just replayed, in the order
  // replayed, with the buffer as that delta left it.
  using Replayed = std::function<void(const ops::EditDelta&)>;

  // Empty, limit 256 steps and `kDefaultByteLimit` bytes.
  UndoStack();
  // Empty with the given step limit; limit 0 keeps nothing.
  [[nodiscard]] static UndoStack with_capacity(std::size_t limit);
  // Empty with both limits.
  [[nodiscard]] static UndoStack with_limits(std::size_t limit, std::size_t byte_limit);

  // Records a new edit as one step; ends the redo history and drops the
  // oldest steps beyond the limits.
  void push(ops::EditDelta delta);
  // Records a new edit, merged into the last step when `coalesce` is true,
  // that step is one edit, and both are pure insertions without LF that
  // continue one another (the last may not end with LF; the new text may hold
  // none).
  void push_coalesce(ops::EditDelta delta, bool coalesce);
  // Records the edits of one command, in the order they were made, as one
  // step that undo hands back as `before` and redo as `after`. Nothing when
  // `edits` is empty.
  void push_step(std::vector<ops::EditDelta> edits, const cursor::Cursor& before, const cursor::Cursor& after);
  // Reverts the last step (its edits last first) and writes its `before`
  // cursor to `cursor`; false (and nothing changed) when there is nothing to
  // undo.
  bool undo(buffer::Buffer& buffer, cursor::Cursor& cursor, const Replayed& replayed = {});
  // Re-applies the most recently undone step and writes its `after` cursor;
  // false (and nothing changed) when there is nothing to redo.
  bool redo(buffer::Buffer& buffer, cursor::Cursor& cursor, const Replayed& replayed = {});
  // Empties both lists; the limits stay.
  void clear() noexcept;

  // The edits of the steps, oldest first / most recently undone last.
  [[nodiscard]] const std::deque<ops::EditDelta>& undo_entries() const noexcept { return undo_entries_; }
  [[nodiscard]] const std::deque<ops::EditDelta>& redo_entries() const noexcept { return redo_entries_; }
  [[nodiscard]] std::size_t undo_steps() const noexcept { return undo_steps_.size(); }
  [[nodiscard]] std::size_t redo_steps() const noexcept { return redo_steps_.size(); }
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }
  [[nodiscard]] std::size_t byte_limit() const noexcept { return byte_limit_; }
  // Bytes held by both lists: each edit's record and texts.
  [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }

 private:
  struct Step {
    std::size_t edits = 0;  // the last `edits` entries of its list
    cursor::Cursor before;
    cursor::Cursor after;
    std::size_t bytes = 0;
  };

  UndoStack(std::size_t limit, std::size_t byte_limit);
  bool can_merge(const ops::EditDelta& next);
  void push_new_step(Step step);
  void clear_redo() noexcept;
  // Drops the oldest steps until both limits hold, or only the newest step is
  // left of those over the byte bound.
  void trim();

  std::deque<ops::EditDelta> undo_entries_;  // oldest first
  std::deque<ops::EditDelta> redo_entries_;  // most recently undone last
  std::deque<Step> undo_steps_;
  std::deque<Step> redo_steps_;
  std::size_t limit_;
  std::size_t byte_limit_;
  std::size_t bytes_ = 0;
  // Characters of the last undo entry's `inserted`, kept so that typing a long
  // run does not recount the run at every key.
  std::optional<std::size_t> last_inserted_chars_;
};

}  // namespace nivora_widget_text_editor_core::undo
