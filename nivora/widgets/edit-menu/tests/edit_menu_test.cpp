// The edit menu: its rows and flags, keyboard steps, the actions carried out
// as keystrokes, and the request mounted through the context menu.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "nivora_widget_edit_menu/nivora_widget_edit_menu.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"

namespace {

// The comma expression runs the call while this global is initialized, before main and so before
// the tests start.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_edit_menu;
using nivora_widget_text_editor_core::buffer::Position;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using nivora_widget_text_input::TextInputState;

// Reduces the menu to one boolean per row, in row order; the separators count as false, which is
// why the tables below have 0 at positions 2 and 7.
std::vector<bool> enabled(const EditFlags& flags) {
  std::vector<bool> out;
  for (const auto& row : edit_menu_items(flags)) out.push_back(row.enabled);
  return out;
}

TEST(EditMenu, RowsAndActions) {
  // The flags are given in field order: selection, undo, redo, paste, text, read-only.
  const auto [items, actions] = entries(EditFlags{true, true, true, true, true, false});
  ASSERT_EQ(items.size(), kEditMenuRows);
  ASSERT_EQ(actions.size(), kEditMenuRows);
  const std::vector<std::string> labels{"Deshacer", "Rehacer", "", "Cortar", "Copiar",
                                        "Pegar", "Eliminar", "", "Seleccionar todo"};
  const std::vector<std::string> shortcuts{"Ctrl+Z", "Ctrl+Y", "", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Supr", "", "Ctrl+A"};
  const std::vector<std::string> glyphs{"↩", "↪", "", "✂", "⧉", "⎘", "✗", "", "❐"};
  const std::vector<EditAction> want{EditAction::Undo,  EditAction::Redo,   EditAction::SelectAll,
                                     EditAction::Cut,   EditAction::Copy,   EditAction::Paste,
                                     EditAction::Delete, EditAction::SelectAll, EditAction::SelectAll};
  EXPECT_EQ(actions, want);
  for (std::size_t i = 0; i < kEditMenuRows; ++i) {
    EXPECT_EQ(items[i].label, labels[i]);
    // Rows 2 and 7 split the menu into undo and redo, the editing actions, and select all.
    const bool separator = i == 2 || i == 7;
    EXPECT_EQ(items[i].separator, separator);
    // Row 6, delete, is the one row marked as dangerous.
    EXPECT_EQ(items[i].danger, i == 6);
    EXPECT_TRUE(items[i].submenu.empty());
    EXPECT_FALSE(items[i].checked.has_value());
    // Separators leave the loop here, as shortcut and glyph are compared for action rows only.
    if (separator) {
      EXPECT_FALSE(items[i].enabled);
      continue;
    }
    EXPECT_EQ(items[i].shortcut, shortcuts[i]);
    EXPECT_EQ(items[i].glyph, glyphs[i]);
  }
}

TEST(EditMenu, FlagsEnableRows) {
  // One set of flags and the enabled mark expected for each of the nine rows.
  struct Case {
    EditFlags flags;
    std::vector<bool> rows;
  };
  const std::vector<Case> cases{
      // Fresh empty field: only paste.
      {{false, false, false, true, false, false}, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {{true, true, true, true, true, false}, {1, 1, 0, 1, 1, 1, 1, 0, 1}},
      // Read-only: cut and copy off, delete stays.
      {{true, false, false, true, true, true}, {0, 0, 0, 0, 0, 1, 1, 0, 1}},
      {{false, false, false, false, false, false}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(enabled(c.flags), c.rows);

  nivora_widget_text_editor::state::EditorState editor;
  EXPECT_EQ(EditFlags::from_editor(editor, false), (EditFlags{false, false, false, true, false, false}));
  editor.set_text("abc");
  // Typing a character after set_text gives the editor something to undo, so can_undo is expected
  // to be true below while can_redo stays false.
  editor.apply_key({.key = nivora_entrada::Tecla::caracter_de("d"), .text = "d"});
  editor.select_all();
  EXPECT_EQ(EditFlags::from_editor(editor, true), (EditFlags{true, true, false, true, true, true}));
  // The last argument reaches can_paste unchanged, whatever the editor holds.
  EXPECT_FALSE(EditFlags::from_editor_with_paste(editor, false, false).can_paste);

  TextInputState masked = TextInputState::masked();
  masked.set_text("clave");
  masked.select_all();
  // The caller passes false for read-only, so the flag checked next can only come from the mask.
  const EditFlags flags = EditFlags::from_text_input(masked, false);
  EXPECT_TRUE(flags.read_only) << "a masked field offers neither cut nor copy";
  EXPECT_EQ(edit_menu_action_at(flags, 3), std::nullopt);
  EXPECT_EQ(edit_menu_action_at(flags, 4), std::nullopt);
  // Delete needs just a selection, because it puts nothing on the clipboard.
  EXPECT_EQ(edit_menu_action_at(flags, 6), EditAction::Delete);
}

TEST(EditMenu, ActionAtAndSteps) {
  // With every row enabled, the rows that still give no action are the two separators and index 9,
  // one past the end.
  const EditFlags all{true, true, true, true, true, false};
  EXPECT_EQ(edit_menu_action_at(all, 0), EditAction::Undo);
  EXPECT_EQ(edit_menu_action_at(all, 2), std::nullopt);
  EXPECT_EQ(edit_menu_action_at(all, 7), std::nullopt);
  EXPECT_EQ(edit_menu_action_at(all, 8), EditAction::SelectAll);
  EXPECT_EQ(edit_menu_action_at(all, 9), std::nullopt);
  EXPECT_EQ(edit_menu_action_at(EditFlags{}, 0), std::nullopt) << "disabled";
  // No action maps to 7, one above SelectAll, the highest real value, so the two cannot be
  // confused.
  EXPECT_EQ(action_byte(std::nullopt), 7);
  EXPECT_EQ(action_byte(EditAction::SelectAll), 6);

  const EditFlags fresh{false, false, false, true, false, false};
  // Going forward the search starts at -1 and passes rows 0 to 4, all disabled; going back it
  // starts at 9 and passes 8, 7 and 6. Both stop at paste, row 5.
  EXPECT_EQ(edit_menu_step(fresh, std::nullopt, 1), 5U);
  EXPECT_EQ(edit_menu_step(fresh, std::nullopt, -1), 5U);
  EXPECT_EQ(edit_menu_step(fresh, 5, 1), 5U) << "wraps back to itself";
  // Nine steps find nothing enabled, so the search ends without a row instead of looping on.
  EXPECT_EQ(edit_menu_step(EditFlags{false, false, false, false, false, false}, std::nullopt, 1), std::nullopt);
  // From row 0 a step back gives -1, which wraps to 8; from row 8 a step forward gives 9, which
  // wraps to 0.
  EXPECT_EQ(edit_menu_step(all, 0, -1), 8U);
  EXPECT_EQ(edit_menu_step(all, 1, 1), 3U) << "the separator is skipped";
  EXPECT_EQ(edit_menu_step(all, 8, 1), 0U);
  EXPECT_EQ(edit_menu_step(all, std::nullopt, 1), 0U);
}

// Each case starts from "abcd" with the caret after "b" and "held" on the clipboard, then compares
// the result, the text and the clipboard after a single action.
TEST(EditActions, ApplyFeedsTheKeystrokes) {
  struct Case {
    EditAction action;
    bool select;  // select "bc" first
    DispatchResult result;
    std::string text;
    std::optional<std::string> clipboard;
  };
  // Paste replaces the selected "bc" with "held", giving "aheldd". The Undo and Redo cases expect
  // NotHandled because set_text and caret moves are not expected to leave anything to undo.
  const std::vector<Case> cases{
      {EditAction::Copy, true, DispatchResult::Handled, "abcd", "bc"},
      {EditAction::Copy, false, DispatchResult::NotHandled, "abcd", "held"},
      {EditAction::Cut, true, DispatchResult::Changed, "ad", "bc"},
      {EditAction::Cut, false, DispatchResult::NotHandled, "abcd", "held"},
      {EditAction::Paste, true, DispatchResult::Changed, "aheldd", "held"},
      {EditAction::Delete, true, DispatchResult::Changed, "ad", "held"},
      {EditAction::Delete, false, DispatchResult::Changed, "abd", "held"},  // the character after the caret
      {EditAction::Undo, false, DispatchResult::NotHandled, "abcd", "held"},
      {EditAction::Redo, false, DispatchResult::NotHandled, "abcd", "held"},
      {EditAction::SelectAll, false, DispatchResult::Handled, "abcd", "held"},
  };
  for (const Case& c : cases) {
    nivora_widget_text_editor::state::EditorState editor = nivora_widget_text_editor::state::EditorState::with_options(
        {.single_line = true});
    editor.set_text("abcd");
    editor.set_caret_at(0, 2);
    // The caret goes to column 1 first, since the selection extends from there to column 3 and so
    // covers "bc".
    if (c.select) {
      editor.set_caret_at(0, 1);
      editor.extend_selection_to(0, 3);
    }
    MemClipboard clipboard;
    // A known value beforehand shows whether the action wrote to the clipboard: copy and cut with
    // a selection replace it with "bc", and every other case must leave it alone.
    clipboard.set("held");
    EXPECT_EQ(apply(editor, c.action, clipboard), c.result) << static_cast<int>(c.action);
    EXPECT_EQ(editor.text(), c.text) << static_cast<int>(c.action);
    EXPECT_EQ(clipboard.get(), c.clipboard) << static_cast<int>(c.action);
  }

  // A new editor without the single-line option, used for a sequence in which each step depends on
  // the one before.
  nivora_widget_text_editor::state::EditorState editor;
  MemClipboard clipboard;
  EXPECT_EQ(apply(editor, EditAction::SelectAll, clipboard), DispatchResult::Handled) << "even on an empty text";
  editor.set_text("x");
  editor.select_all();
  // Cut empties the text, undo brings "x" back in one step, and redo removes it again. This shows
  // that a cut made from the menu enters the history like a typed one.
  EXPECT_EQ(apply(editor, EditAction::Cut, clipboard), DispatchResult::Changed);
  EXPECT_EQ(apply(editor, EditAction::Undo, clipboard), DispatchResult::Changed);
  EXPECT_EQ(editor.text(), "x");
  EXPECT_EQ(apply(editor, EditAction::Redo, clipboard), DispatchResult::Changed);
  EXPECT_EQ(editor.text(), "");

  const auto key = ctrl_char('z');
  EXPECT_EQ(key.key.caracter(), "z");
  EXPECT_EQ(key.text, "z");
  // Comparing the whole modifiers value also proves that no modifier besides ctrl is set.
  EXPECT_EQ(key.modifiers, (nivora_entrada::Modifiers{.ctrl = true}));
  // The event must be a first press, neither a release nor an auto-repeat.
  EXPECT_FALSE(key.released);
  EXPECT_FALSE(key.repeat);
}

// Calls apply directly, without the menu flags, so the refusal seen here comes from the input's
// own key handling and not from a disabled row.
TEST(EditActions, AMaskedInputKeepsItsTextOffTheClipboard) {
  TextInputState input = TextInputState::masked();
  input.set_text("clave");
  input.select_all();
  MemClipboard clipboard;
  EXPECT_EQ(apply(input, EditAction::Copy, clipboard), DispatchResult::NotHandled);
  EXPECT_EQ(apply(input, EditAction::Cut, clipboard), DispatchResult::NotHandled);
  // The clipboard was never filled, so an empty result means neither copy nor cut wrote to it.
  EXPECT_EQ(clipboard.get(), std::nullopt);
  EXPECT_EQ(input.text(), "clave");
  // The selection made above survives the refused copy and cut, so Delete removes the whole text
  // at once.
  EXPECT_EQ(apply(input, EditAction::Delete, clipboard), DispatchResult::Changed);
  EXPECT_TRUE(input.is_empty());
  // Select all goes to the inner editor directly and reports Handled even though the text is now
  // empty.
  EXPECT_EQ(apply(input, EditAction::SelectAll, clipboard), DispatchResult::Handled);
}

// The two message types need equality because the variant holding them is compared in the
// expectations below.
struct Dismiss {
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};
struct Picked {
  EditAction action;
  friend bool operator==(const Picked&, const Picked&) = default;
};
using Msg = std::variant<Dismiss, Picked>;

Tema tema() {
  Tema t{"prueba", {}, 2.0F};
  // Red rises and blue falls with the index, from (0, 0.5, 1) at tone 0 to (1, 0.5, 0) at tone 15.
  // No two tones are equal, so a palette entry taken from the wrong tone fails its comparison.
  for (std::size_t i = 0; i < 16; ++i) t.tonos[i] = Color{i / 15.0F, 0.5F, 1.0F - i / 15.0F, 1};
  return t;
}

TEST(EditContextMenu, TheRequestAndItsPicks) {
  // Redo is off, which gives the later click a disabled row to land on.
  const EditFlags flags{true, true, false, true, true, false};
  auto menu = edit_context_menu<Msg>(30, 40, 400, 500, tema(), flags, Msg{Dismiss{}},
                                     [](EditAction a) { return Msg{Picked{a}}; });
  EXPECT_EQ(menu.title, "Edición");
  EXPECT_EQ(menu.items.size(), kEditMenuRows);
  // The request starts with -1, so no row is highlighted until the caller sets one.
  EXPECT_EQ(menu.active, -1);
  EXPECT_EQ(menu.x, 30.0F);
  EXPECT_EQ(menu.window_h, 500.0F);
  EXPECT_EQ(menu.on_pick(3), Msg{Picked{EditAction::Cut}});
  // Row 99 lies beyond the nine actions, so the callback falls back to SelectAll rather than
  // reading outside the vector.
  EXPECT_EQ(menu.on_pick(99), Msg{Picked{EditAction::SelectAll}});
  // These palette checks have to come before the menu is moved into the view below.
  const Tema t = tema();
  EXPECT_EQ(menu.palette.hover_bg, t.tonos[8]);
  EXPECT_EQ(menu.palette.active_bg, t.tonos[7]);
  EXPECT_EQ(menu.palette.text, t.tonos[9]);
  EXPECT_EQ(menu.palette.disabled, t.tonos[10]);
  EXPECT_EQ(menu.palette.danger, t.tonos[12]);
  EXPECT_EQ(menu.palette.panel_bg, t.tonos[13]);
  EXPECT_EQ(menu.palette.accent, t.tonos[15]);
  EXPECT_EQ(menu.palette.panel.base, t.tonos[1]);
  EXPECT_EQ(menu.palette.panel.lift, 0.03F);
  EXPECT_EQ(menu.palette.backdrop, (Color{0, 0, 0, 64.0F / 255.0F}));

  // Mounted through the context menu: a click on "Copiar" picks Copy; the
  // disabled "Rehacer" yields nothing of its own; the backdrop dismisses.
  nivora_widget_testing::Montaje m(nivora_widget_context_menu::context_menu_view_ex(std::move(menu), {}), 400, 500);
  const auto copiar = m.with_label("Copiar");
  ASSERT_TRUE(copiar.has_value());
  const auto r = m.rect(*copiar);
  // The click lands in the middle of the row's rectangle, and the message it yields carries the
  // action wrapped by the callback given above.
  EXPECT_EQ(m.click(r.x + r.w / 2, r.y + r.h / 2)->as<Msg>(), Msg{Picked{EditAction::Copy}});
  const auto rehacer = m.rect(*m.with_label("Rehacer"));
  // A click on the disabled row is expected to give the same Dismiss message as a click on the
  // backdrop, never a Picked one.
  EXPECT_EQ(m.click(rehacer.x + rehacer.w / 2, rehacer.y + rehacer.h / 2)->as<Msg>(), Msg{Dismiss{}});
  // This point is near the bottom right corner of the 400 by 500 window, far from the menu's
  // origin at (30, 40).
  EXPECT_EQ(m.click(390, 490)->as<Msg>(), Msg{Dismiss{}});
}

}  // namespace
