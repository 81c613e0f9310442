// The undo and redo history of one editor, bounded by an entry limit.
//
// The stack owns its deltas and does not know the buffer: the caller replays
// them on the buffer they were made on. Runs of typed text can be merged into
// one entry (`push_coalesce`), so one undo removes a whole typed run; there
// is no time window for merging. Pushing, undoing and redoing keep the
// entries of both lists together at or below `limit`.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"

namespace nivora_widget_text_editor_core::undo {

class UndoStack {
 public:
  static constexpr std::size_t kDefaultLimit = 256;

  // Empty, limit 256.
  UndoStack();
  // Empty with the given limit; limit 0 keeps nothing.
  [[nodiscard]] static UndoStack with_capacity(std::size_t limit);

  // Records a new edit; ends the redo history and drops the oldest entries
  // beyond the limit.
  void push(ops::EditDelta delta);
  // Records a new edit, merged into the last entry when `coalesce` is true and
  // both are pure insertions without LF that continue one another (the last
  // entry may not end with LF; the new text may hold none).
  void push_coalesce(ops::EditDelta delta, bool coalesce);
  // Reverts the last edit and writes its `before` cursor to `cursor`; false
  // (and nothing changed) when there is nothing to undo.
  bool undo(buffer::Buffer& buffer, cursor::Cursor& cursor);
  // Re-applies the most recently undone edit and writes its `after` cursor;
  // false (and nothing changed) when there is nothing to redo.
  bool redo(buffer::Buffer& buffer, cursor::Cursor& cursor);
  // Empties both lists; the limit stays.
  void clear() noexcept;

  [[nodiscard]] const std::vector<ops::EditDelta>& undo_entries() const noexcept { return undo_entries_; }
  [[nodiscard]] const std::vector<ops::EditDelta>& redo_entries() const noexcept { return redo_entries_; }
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }

 private:
  explicit UndoStack(std::size_t limit);
  bool can_merge(const ops::EditDelta& next);

  std::vector<ops::EditDelta> undo_entries_;  // oldest first
  std::vector<ops::EditDelta> redo_entries_;  // most recently undone last
  std::size_t limit_;
  // Characters of the last undo entry's `inserted`, kept so that typing a long
  // run does not recount the run at every key.
  std::optional<std::size_t> last_inserted_chars_;
};

}  // namespace nivora_widget_text_editor_core::undo
