// One input-method event: the method became active, the composition text
// changed, text was committed, or the method became inactive (any
// composition is gone). One-to-one with the platform's own events.
//
// Texts are UTF-8; the pre-edit cursor is a pair of byte offsets (start, end)
// into the pre-edit text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace nivora_entrada {

namespace ime {
struct Enabled {
  friend bool operator==(const Enabled&, const Enabled&) = default;
};
struct Preedit {
  std::string text;  // possibly empty
  std::optional<std::pair<std::size_t, std::size_t>> cursor;
  friend bool operator==(const Preedit&, const Preedit&) = default;
};
struct Commit {
  std::string text;
  friend bool operator==(const Commit&, const Commit&) = default;
};
struct Disabled {
  friend bool operator==(const Disabled&, const Disabled&) = default;
};
}  // namespace ime

// The four forms in their fixed order: Enabled, Preedit, Commit, Disabled.
struct ImeEvent : std::variant<ime::Enabled, ime::Preedit, ime::Commit, ime::Disabled> {
  using std::variant<ime::Enabled, ime::Preedit, ime::Commit, ime::Disabled>::variant;
  friend bool operator==(const ImeEvent& a, const ImeEvent& b) {
    using Base = std::variant<ime::Enabled, ime::Preedit, ime::Commit, ime::Disabled>;
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

}  // namespace nivora_entrada
