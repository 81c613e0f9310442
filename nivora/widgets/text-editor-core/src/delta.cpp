/*
 * Replays or reverts an edit by swapping its two stored texts at one start, so the buffer must
 * already hold the outgoing text there.
 */
#include "nivora_widget_text_editor_core/delta.hpp"

#include "chars.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_widget_text_editor_core::ops {
namespace {

void replace(buffer::Buffer& buffer, std::size_t start, std::string_view out, std::string_view in) {
  // Offsets count characters, not bytes: taking out "é" at 4 deletes 4 to 5, though it fills two
  // bytes.
  buffer.delete_range(start, plat::base::saturating_add(start, chars::count(out)));
  if (!in.empty()) buffer.insert(start, in);
}

}  // namespace

cursor::Cursor EditDelta::apply(buffer::Buffer& buffer) const {
  replace(buffer, start, removed, inserted);
  return after;
}

cursor::Cursor EditDelta::undo(buffer::Buffer& buffer) const {
  replace(buffer, start, inserted, removed);
  return before;
}

}  // namespace nivora_widget_text_editor_core::ops
