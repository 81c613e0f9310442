/*
 * Keeps the font families a layout can use, both installed ones and ones registered from bytes,
 * and picks the face that best fits a family name and a query. Family names are looked up folded,
 * through a map to positions in `families_`, so a family must keep its position once added.
 * Installed faces are opened when `match` first needs them, through a cache shared by the process,
 * while registered ones arrive already open. The answers of `match` are remembered until
 * `register_fonts` clears them.
 */
#include "plat/fonts/context.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "plat/base/numeric.hpp"

namespace plat::fonts {
namespace {

// Installed faces shared by every context of the process.
FaceRef load_installed(const InstalledFace& source) {
  // Held while the file is read, so two threads asking for one face do not load it twice. A failed
  // load stays in the map as null and is not tried again.
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::uint32_t>, FaceRef> loaded;
  std::lock_guard lock(mutex);
  auto key = std::make_pair(source.path, source.index);
  if (auto found = loaded.find(key); found != loaded.end()) return found->second;
  FaceRef face = Face::from_file(source.path, source.index);
  loaded.emplace(std::move(key), face);
  return face;
}

// Lower is better: the style first, then the width, then the weight (CSS font
// matching, simplified to distances; for a normal weight the heavier face wins
// ties, for a light request the lighter one).
double mismatch(const InstalledFace& face, const FaceQuery& query) {
  // The factors set the order of importance: a wrong style costs 1e6, and a width off by 0.25
  // costs 2500, more than any gap between weights of 1 to 1000.
  double score = face.italic == query.italic ? 0 : 1e6;
  score += std::fabs(face.width - query.width) * 1e4;
  double weight_gap = face.weight - query.weight;
  // The 0.5 decides between equal gaps. For a query of 500, faces of 400 and 600 score 100.5 and
  // 100; for one of 300, faces of 200 and 400 score 100 and 100.5.
  score += std::fabs(weight_gap) + (query.weight >= 400 ? (weight_gap < 0 ? 0.5 : 0) : (weight_gap > 0 ? 0.5 : 0));
  return score;
}

// Lets the lookups return a reference when they find no list.
const std::vector<std::string> kNoFamilies;

}  // namespace

// Folds A to Z only, whatever the locale; the bytes of other characters stay as they are.
std::string fold_family_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

FontContext::FontContext(std::shared_ptr<const InstalledFonts> installed) : installed_(std::move(installed)) {
  // A null list becomes an empty one, so `installed_` can be used without a check from here on.
  if (!installed_) installed_ = std::make_shared<InstalledFonts>();
  for (const InstalledFamily& family : installed_->families) {
    Family* existing = find(family.name);
    if (existing == nullptr) {
      // Taken before the push, the size is the position the new family will get.
      by_folded_name_.emplace(fold_family_name(family.name), families_.size());
      families_.push_back({family.name, {}, false});
      existing = &families_.back();
    }
    for (const InstalledFace& face : family.faces) existing->slots.push_back({face, nullptr, false});
  }
  for (const auto& [keyword, names] : installed_->generics) generics_[keyword] = names;
}

std::vector<std::string> FontContext::register_fonts(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> names;
  const std::uint32_t count = Face::face_count(bytes);
  for (std::uint32_t index = 0; index < count; ++index) {
    FaceRef face = Face::from_bytes(bytes, index, nullptr);
    // A face that cannot be opened or has no family name is skipped, and the remaining faces are
    // still registered.
    if (!face) continue;
    const FaceTraits& traits = face->traits();
    if (traits.family.empty()) continue;
    Family* family = find(traits.family);
    if (family == nullptr) {
      by_folded_name_.emplace(fold_family_name(traits.family), families_.size());
      families_.push_back({traits.family, {}, true});
      family = &families_.back();
    } else if (!family->registered) {
      // Faces held in the program win over installed faces of the same name.
      family->slots.clear();
      // With the flag set, further faces of this name join the registered ones instead of
      // replacing them.
      family->registered = true;
    }
    // The empty path is not opened, since the slot already holds its face.
    InstalledFace source{"", index, traits.weight, traits.italic, traits.width};
    family->slots.push_back({source, std::move(face), false});
    if (std::find(names.begin(), names.end(), family->name) == names.end()) names.push_back(family->name);
  }
  // Remembered answers may hold a replaced face, or null for a family that now exists. Clearing
  // them also ends the references `match` has returned.
  matched_.clear();
  return names;
}

const std::vector<std::string>& FontContext::generic_families(std::string_view keyword) const {
  auto found = generics_.find(std::string(keyword));
  return found == generics_.end() ? kNoFamilies : found->second;
}

void FontContext::set_generic_families(std::string_view keyword, std::vector<std::string> families) {
  generics_[std::string(keyword)] = std::move(families);
}

const std::vector<std::string>& FontContext::fallback_families(std::string_view script_tag) const {
  auto found = fallbacks_.find(std::string(script_tag));
  return found == fallbacks_.end() ? kNoFamilies : found->second;
}

void FontContext::append_fallback_family(std::string_view script_tag, std::string family) {
  fallbacks_[std::string(script_tag)].push_back(std::move(family));
}

bool FontContext::has_family(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> FontContext::family_names() const {
  std::vector<std::string> names;
  names.reserve(families_.size());
  for (const Family& family : families_) names.push_back(family.name);
  return names;
}

FontContext::Family* FontContext::find(std::string_view name) {
  auto found = by_folded_name_.find(fold_family_name(name));
  return found == by_folded_name_.end() ? nullptr : &families_[found->second];
}

const FontContext::Family* FontContext::find(std::string_view name) const {
  auto found = by_folded_name_.find(fold_family_name(name));
  return found == by_folded_name_.end() ? nullptr : &families_[found->second];
}

const FaceRef& FontContext::match(std::string_view family_name, const FaceQuery& query) {
  // The name is followed by ten bytes of fixed layout (a zero, two floats of four bytes, a style
  // letter), so two different requests cannot share a key. The name is not folded here, so
  // spellings that differ in case get separate entries.
  std::string key(family_name);
  key.push_back('\0');
  for (float value : {query.weight, query.width}) {
    const std::uint32_t bits = base::float_bits(value);
    key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
  }
  key.push_back(query.italic ? 'i' : 'n');
  if (auto found = matched_.find(key); found != matched_.end()) return found->second;

  FaceRef best;
  if (Family* family = find(family_name)) {
    std::vector<Slot*> order;
    for (Slot& slot : family->slots) order.push_back(&slot);
    // Stable, so faces with equal scores stay in the order they were added.
    std::stable_sort(order.begin(), order.end(),
                     [&](const Slot* a, const Slot* b) { return mismatch(a->source, query) < mismatch(b->source, query); });
    for (Slot* slot : order) {
      // A face that fails to open is marked, so this and later calls pass over it and take the
      // next best.
      if (!slot->face && !slot->failed) {
        slot->face = load_installed(slot->source);
        slot->failed = !slot->face;
      }
      if (slot->face) {
        best = slot->face;
        break;
      }
    }
  }
  // Null is remembered as well, for an unknown family or one without a usable face.
  return matched_.emplace(std::move(key), std::move(best)).first->second;
}

std::optional<std::string> FontContext::system_family_for(char32_t code_point) const {
  if (!installed_->family_for) return std::nullopt;
  auto family = installed_->family_for(code_point);
  // The system may name a family this context does not list, for which `match` would find no face.
  if (family && !has_family(*family)) return std::nullopt;
  return family;
}

}  // namespace plat::fonts
