// The editor's highlight: served from its cache while the text and the
// language stay the same, otherwise recomputed with the syntax tree brought
// in step with the recorded edits.
#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"

namespace nivora_widget_text_editor::state {

namespace hl = core::highlight;

std::vector<std::vector<hl::Span>> EditorState::highlighted_spans(hl::Language language) {
  if (language == hl::Language::Text) return {};
  if (highlight_cache.spans && highlight_cache.revision == revision && highlight_cache.language == language) {
    return *highlight_cache.spans;
  }
  PendingTreeWork work = take_pending_edits();
  // A stale tree cannot be brought in step: the next parse starts afresh.
  if (work.reparse) hl::invalidate_tree_cache(language);
  hl::apply_pending_edits(language, std::move(work.edits));
  auto spans = hl::Highlighter::highlight(language, buffer.text(), hl::TreeOwner{editor_id(), revision});
  highlight_cache = HighlightCache{spans, revision, language};
  return spans;
}

}  // namespace nivora_widget_text_editor::state
