// One undoable edit: at `start`, the text `removed` was replaced by `inserted`.
//
// Promise of every edit operation that returns a delta: right after the
// operation, `undo` turns the buffer back into exactly the text it had before,
// and `apply` on that text gives exactly the text after. Replayed on a buffer
// that changed in between, both are clamped by the buffer and never fail;
// keeping the history in step with the buffer is the caller's duty.
#pragma once

#include <cstddef>
#include <string>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"

namespace nivora_widget_text_editor_core::ops {

struct EditDelta {
  cursor::Cursor before;  // the cursor when the operation was called
  cursor::Cursor after;   // the cursor as the operation left it
  std::string removed;    // taken out at `start`
  std::string inserted;   // put in at `start`
  std::size_t start = 0;  // character index

  friend bool operator==(const EditDelta&, const EditDelta&) = default;

  // Re-applies the change; returns `after`.
  cursor::Cursor apply(buffer::Buffer& buffer) const;
  // Reverts the change; returns `before`.
  cursor::Cursor undo(buffer::Buffer& buffer) const;
};

}  // namespace nivora_widget_text_editor_core::ops
