#include "nivora_widget_text_editor_core/undo.hpp"

#include <algorithm>

#include "chars.hpp"

namespace nivora_widget_text_editor_core::undo {

UndoStack::UndoStack() : UndoStack(kDefaultLimit) {}

UndoStack::UndoStack(std::size_t limit) : limit_(limit) { undo_entries_.reserve(std::min<std::size_t>(limit, 64)); }

UndoStack UndoStack::with_capacity(std::size_t limit) { return UndoStack(limit); }

void UndoStack::push(ops::EditDelta delta) {
  undo_entries_.push_back(std::move(delta));
  redo_entries_.clear();
  last_inserted_chars_.reset();
  if (undo_entries_.size() > limit_) {
    undo_entries_.erase(undo_entries_.begin(),
                        undo_entries_.begin() + static_cast<std::ptrdiff_t>(undo_entries_.size() - limit_));
  }
}

bool UndoStack::can_merge(const ops::EditDelta& next) {
  if (undo_entries_.empty()) return false;
  const ops::EditDelta& last = undo_entries_.back();
  if (!last.removed.empty() || last.inserted.empty() || last.inserted.back() == '\n') return false;
  if (!next.removed.empty() || next.inserted.empty() || next.inserted.find('\n') != std::string::npos) return false;
  if (!last_inserted_chars_) last_inserted_chars_ = chars::count(last.inserted);
  return next.start == last.start + *last_inserted_chars_;
}

void UndoStack::push_coalesce(ops::EditDelta delta, bool coalesce) {
  if (!coalesce || !can_merge(delta)) {
    push(std::move(delta));
    return;
  }
  ops::EditDelta& last = undo_entries_.back();
  last.inserted += delta.inserted;
  last.after = delta.after;
  *last_inserted_chars_ += chars::count(delta.inserted);
  redo_entries_.clear();
}

bool UndoStack::undo(buffer::Buffer& buffer, cursor::Cursor& cursor) {
  if (undo_entries_.empty()) return false;
  cursor = undo_entries_.back().undo(buffer);
  redo_entries_.push_back(std::move(undo_entries_.back()));
  undo_entries_.pop_back();
  last_inserted_chars_.reset();
  return true;
}

bool UndoStack::redo(buffer::Buffer& buffer, cursor::Cursor& cursor) {
  if (redo_entries_.empty()) return false;
  cursor = redo_entries_.back().apply(buffer);
  undo_entries_.push_back(std::move(redo_entries_.back()));
  redo_entries_.pop_back();
  last_inserted_chars_.reset();
  return true;
}

void UndoStack::clear() noexcept {
  undo_entries_.clear();
  redo_entries_.clear();
  last_inserted_chars_.reset();
}

}  // namespace nivora_widget_text_editor_core::undo
