// The golden corpus: one small file per language under tests/golden/highlight
// and, beside it, its expected tokens (`<file>.golden`: each source line
// after "> ", its tokens on the next line). NIVORA_UPDATE_GOLDEN=1 rewrites
// the goldens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "spans_text.hpp"
#include "plat/testing/paths.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;
namespace fs = std::filesystem;

const fs::path kCorpus = plat::testing::library_source_dir() / "tests" / "golden" / "highlight";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string render(std::string_view text, const LineSpans& lines) {
  const auto texts = iterate_lines(text);
  const auto described = spans_text::describe_all(text, lines);
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out += "> ";
    out += texts[i];
    out += "\n  " + described[i] + "\n";
  }
  return out;
}

TEST(GoldenCorpus, EveryLanguageMatchesItsGolden) {
  const bool update = std::getenv("NIVORA_UPDATE_GOLDEN") != nullptr;
  std::set<int> seen;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const fs::path path = entry.path();
    if (path.extension() == ".golden") continue;
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const Language language = Language::from_file_name(name);
    seen.insert(language.kind());
    const std::string text = read(path);
    const auto lines = Highlighter::highlight(language, text);
    EXPECT_EQ(spans_text::coverage_fault(text, lines), "");
    const std::string got = render(text, lines);
    const fs::path golden = path.string() + ".golden";
    if (update) {
      std::ofstream(golden, std::ios::binary) << got;
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << "no golden: run with NIVORA_UPDATE_GOLDEN=1 and review it";
    EXPECT_EQ(got, read(golden));
  }
  // Every language has its file.
  for (int kind = 0; kind < static_cast<int>(Language::kCount); ++kind) {
    EXPECT_TRUE(seen.contains(kind)) << "no corpus file for " << Language(static_cast<Language::Kind>(kind)).rotulo();
  }
}

}  // namespace
