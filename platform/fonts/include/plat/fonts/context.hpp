// The font collection of one typesetter: the installed families (shared,
// read-only), the families registered from memory, the generic-family table
// and the per-script fallback table.
//
// Family names match ignoring ASCII case, as CSS family names do. A family
// registered from memory replaces an installed family of the same name. Faces
// of installed families are loaded on first use through a process-wide cache,
// so two contexts never hold two copies of one file.
//
// A context is used by one thread at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plat/fonts/face.hpp"
#include "plat/fonts/installed.hpp"

namespace plat::fonts {

// A requested style, matched against the faces of a family.
struct FaceQuery {
  float weight = 400;
  bool italic = false;
  float width = 1.0f;
};

class FontContext {
 public:
  explicit FontContext(std::shared_ptr<const InstalledFonts> installed = system_fonts());

  // Registers every face of a font file held in memory for the whole process.
  // Returns the names of the families it yielded (empty when the bytes hold no
  // usable face).
  std::vector<std::string> register_fonts(std::span<const std::uint8_t> bytes);

  // Generic families ("sans-serif", "monospace", "emoji", ...), most preferred first.
  [[nodiscard]] const std::vector<std::string>& generic_families(std::string_view keyword) const;
  void set_generic_families(std::string_view keyword, std::vector<std::string> families);

  // Fallback families of a script (ISO 15924 tag, "Zyyy" for Common).
  [[nodiscard]] const std::vector<std::string>& fallback_families(std::string_view script_tag) const;
  void append_fallback_family(std::string_view script_tag, std::string family);

  [[nodiscard]] bool has_family(std::string_view name) const;
  // Every family name, in no particular order.
  [[nodiscard]] std::vector<std::string> family_names() const;

  // The face of a family that best matches the query; null when the family is
  // unknown or none of its faces loads. The context holds the pointer until
  // fonts are registered again, so a layout may keep the reference meanwhile.
  [[nodiscard]] const FaceRef& match(std::string_view family, const FaceQuery& query);
  // The platform's last-resort family for a character (fontconfig), if any.
  [[nodiscard]] std::optional<std::string> system_family_for(char32_t code_point) const;

 private:
  struct Slot {
    InstalledFace source;  // path empty for faces registered from memory
    FaceRef face;          // loaded on first use
    bool failed = false;
  };
  struct Family {
    std::string name;
    std::vector<Slot> slots;
    bool registered = false;
  };
  Family* find(std::string_view name);
  const Family* find(std::string_view name) const;

  std::shared_ptr<const InstalledFonts> installed_;
  std::vector<Family> families_;
  std::unordered_map<std::string, std::size_t> by_folded_name_;
  std::unordered_map<std::string, std::vector<std::string>> generics_;
  std::unordered_map<std::string, std::vector<std::string>> fallbacks_;
  // Last match per (family, query), so resolving a cluster costs one lookup.
  std::unordered_map<std::string, FaceRef> matched_;
};

// ASCII lower case, for matching family names.
[[nodiscard]] std::string fold_family_name(std::string_view name);

}  // namespace plat::fonts
