/*
 * Reads the fonts fontconfig knows into a list of families and faces, built once per process.
 * `read_system_fonts` makes the loaded configuration current, lists the faces, then expands the
 * generic keywords against the names found. It also hands out `fontconfig_family_for`, which runs
 * later, on demand, and relies on that current configuration. If no configuration loads, the list
 * stays empty and offers no character fallback.
 */
#include "plat/fonts/installed.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace plat::fonts {
namespace {

// fontconfig weights and widths to the CSS scales.
float css_weight(int fc_weight) {
  // The scales differ: fontconfig's regular, 80, becomes 400 and its bold, 200, becomes 700.
  return static_cast<float>(FcWeightToOpenTypeDouble(static_cast<double>(fc_weight)));
}

std::string string_of(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  // A missing value gives an empty string, which `expand_generic` takes as the end of the list.
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr) return {};
  // The pattern owns the characters; the returned string is a copy that outlives it.
  return reinterpret_cast<const char*>(value);
}

// Families a generic keyword expands to under the configuration's aliases,
// keeping only installed ones, in preference order.
std::vector<std::string> expand_generic(FcConfig* config, const std::string& keyword,
                                        const std::unordered_map<std::string, std::size_t>& installed) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(keyword.c_str()));
  // Adds the families the configuration's aliases give for the keyword, in order of preference.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  std::vector<std::string> names;
  for (int n = 0;; ++n) {
    std::string family = string_of(pattern, FC_FAMILY, n);
    if (family.empty()) break;
    // The keyword itself is also in the pattern and drops out here, unless a font bears that name.
    if (installed.contains(family) && std::find(names.begin(), names.end(), family) == names.end()) {
      names.push_back(family);
    }
  }
  FcPatternDestroy(pattern);
  return names;
}

// The character fallback: fontconfig's best installed family for one code
// point, remembered per process.
std::optional<std::string> fontconfig_family_for(char32_t code_point) {
  // Guards the map and is held during the search, so a character is searched for once, even when
  // threads ask together.
  static std::mutex mutex;
  static std::unordered_map<char32_t, std::optional<std::string>> answers;
  std::lock_guard lock(mutex);
  if (auto found = answers.find(code_point); found != answers.end()) return found->second;
  std::optional<std::string> answer;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, code_point);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  // Null stands for the current configuration, which `read_system_fonts` has set.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off, so fonts adding no new characters stay in the list, best match
  // first.
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  if (sorted != nullptr) {
    for (int i = 0; i < sorted->nfont && !answer; ++i) {
      FcCharSet* has = nullptr;
      // Sorting prefers fonts with the character but does not require it, so each one's own set is
      // checked. That set belongs to the pattern and is not freed here.
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, code_point)) {
        std::string family = string_of(sorted->fonts[i], FC_FAMILY);
        if (!family.empty()) answer = family;
      }
    }
    FcFontSetDestroy(sorted);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  // A character no font has is remembered too, as an empty answer.
  answers.emplace(code_point, answer);
  return answer;
}

std::shared_ptr<const InstalledFonts> read_system_fonts() {
  auto fonts = std::make_shared<InstalledFonts>();
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return fonts;
  FcConfigSetCurrent(config);  // the current configuration keeps its own reference
  FcConfigDestroy(config);
  // Borrowed from fontconfig from here on, so it is not destroyed at the end.
  config = FcConfigGetCurrent();

  // An empty pattern matches every font; the object set names the fields the results carry.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* set = FcFontList(config, all, objects);
  std::unordered_map<std::string, std::size_t> by_name;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      std::string family = string_of(font, FC_FAMILY);
      std::string file = string_of(font, FC_FILE);
      if (family.empty() || file.empty()) continue;
      InstalledFace face;
      face.path = file;
      // These values stand when a font has no integer for the field, because the calls below then
      // leave them unchanged.
      int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(font, FC_SLANT, 0, &slant);
      FcPatternGetInteger(font, FC_WIDTH, 0, &width);
      face.index = static_cast<std::uint32_t>(std::max(index, 0));
      face.weight = css_weight(weight);
      // Oblique faces count as italic too.
      face.italic = slant != FC_SLANT_ROMAN;
      // fontconfig's normal width is 100, so a width of 75 becomes 0.75.
      face.width = static_cast<float>(width) / 100.0f;
      // Stores the next position only for a new name; faces of a known name join its family.
      auto [slot, inserted] = by_name.try_emplace(family, fonts->families.size());
      if (inserted) fonts->families.push_back({family, {}});
      fonts->families[slot->second].faces.push_back(std::move(face));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);

  for (const char* keyword : {"sans-serif", "serif", "monospace", "cursive", "fantasy", "system-ui", "emoji", "math"}) {
    fonts->generics[keyword] = expand_generic(config, keyword, by_name);
  }
  // Left empty without fonts, which `system_family_for` tests before calling it.
  if (!fonts->families.empty()) fonts->family_for = fontconfig_family_for;
  return fonts;
}

}  // namespace

std::shared_ptr<const InstalledFonts> system_fonts() {
  // Initialised once, even when several threads call first; the list is not read again afterwards.
  static const std::shared_ptr<const InstalledFonts> fonts = read_system_fonts();
  return fonts;
}

}  // namespace plat::fonts
