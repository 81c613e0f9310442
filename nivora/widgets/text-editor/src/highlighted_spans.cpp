// The editor's highlight: served from its cache while the text and the
// language stay the same, otherwise recomputed with the syntax tree brought
// in step with the recorded edits.
#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"

namespace nivora_widget_text_editor::state {

namespace hl = core::highlight;

hl::LineSpans EditorState::highlighted_spans(hl::Language language) {
  if (language == hl::Language::Text) return {};
  if (highlight_cache.spans && highlight_cache.revision == revision && highlight_cache.language == language) {
    return *highlight_cache.spans;
  }
  // Let go of the stale lines first: the highlighter changes the lines it
  // shares with them in place only when nothing else holds them.
  highlight_cache.spans.reset();
  PendingTreeWork work = take_pending_edits();
  // A stale tree cannot be brought in step: the next parse starts afresh.
  if (work.reparse) hl::invalidate_tree_cache(language);
  // A tree another language's highlight left behind missed the edits taken
  // since, and is dropped rather than brought in step.
  hl::apply_pending_edits(language, std::move(work.edits), hl::TreeOwner{editor_id(), work.since}, revision);
  hl::LineSpans spans = hl::Highlighter::highlight(language, buffer.text(), hl::TreeOwner{editor_id(), revision});
  highlight_cache = HighlightCache{spans, revision, language};
  return spans;
}

}  // namespace nivora_widget_text_editor::state
