// A full highlight of a 10,000-line file for each family of scanning
// tokenizers (goal: under 20 ms each).
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

// Appends whole blocks until at least `lines` line breaks are there, so the result may run over: a
// block of 7 lines is repeated 1,429 times and gives 10,003. The block must contain a line break,
// or `done` never advances and the loop does not end.
std::string repeat_to_lines(std::string_view block, int lines) {
  int per_block = 0;
  for (char c : block) per_block += c == '\n';
  std::string text;
  for (int done = 0; done < lines; done += per_block) text += block;
  return text;
}

// The text is built once, before the timed loop. The byte count adds a throughput figure, which
// compares languages better than the time alone, since their blocks differ in line length.
void highlight_file(benchmark::State& state, Language language, std::string_view block) {
  const std::string text = repeat_to_lines(block, 10'000);
  for (auto _ : state) benchmark::DoNotOptimize(Highlighter::highlight(language, text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The comment runs over a line break, so the tokenizer has to carry its state from one line to the
// next.
constexpr std::string_view kC =
    "#include <stdio.h>\n"
    "/* Counts the words of a line,\n   ignoring blanks. */\n"
    "static size_t count_words(const char* line, size_t len) {\n"
    "  size_t words = 0; bool inside = false; // state\n"
    "  for (size_t i = 0; i < len; ++i) { if (line[i] == ' ') inside = false; else if (!inside) { ++words; inside = true; } }\n"
    "  return printf(\"%zu words, %d%%\\n\", words, 0x1F) > 0 ? words : 0;\n"
    "}\n";
// Here it is a triple-quoted string that crosses the line break.
constexpr std::string_view kScala =
    "@main def run(args: Array[String]): Unit =\n"
    "  val doc = \"\"\"A triple-quoted\n  string over lines\"\"\"\n"
    "  given Ordering[Int] = Ordering.Int // natural order\n"
    "  println(s\"items: ${args.length}\" + 3.5e2)\n";
// The comma after the closing brace separates one copy from the next; the escaped quote must not
// end its string.
constexpr std::string_view kJson =
    "{\n  \"name\": \"widget\", \"size\": [1, 2.5, -3e4],\n  \"enabled\": true, \"parent\": null,\n"
    "  \"nested\": {\"key\": \"value with \\\" quote\"}\n},\n";
// Each copy opens with "---" and so starts a new YAML document, which lets the anchor be defined
// again.
constexpr std::string_view kYaml =
    "---\n# settings\n- - name: yes\n    path: /usr/local/bin # where\n  anchor: &base 1.5\n  alias: *base\n"
    "  quoted: \"a \\\"b\\\" c\"\n";
constexpr std::string_view kToml =
    "[package]\nname = \"demo\"\nwhen = 1979-05-27T07:32:00Z\nlist = [ \"a\", 'b', true, 3 ] # values\n";
// The code fence closes within the block; left open, it would swap code and prose in the following
// copy.
constexpr std::string_view kMarkdown =
    "# Heading\nSome **bold** and _it_ text with [a link](http://x) and `code`.\n- item one\n1) first\n"
    "```rust\nlet x = 1;\n```\n> quoted text\n| a | b |\n";
// The img tag breaks between two attributes, so a line can begin inside a tag.
constexpr std::string_view kHtml =
    "<div class=\"box\" data-id='7'>\n  <p>Text &amp; more &copy; here</p> <!-- note -->\n"
    "  <img src=\"a.png\"\n       alt=\"x\" />\n</div>\n";
// A # starts a selector in #main and a colour in #fA0; only the place, outside or inside the
// braces, tells them apart.
constexpr std::string_view kCss =
    "a:hover, .btn > #main {\n  color: #fA0; margin: 1.5em 50%; /* gap */\n  font-family: \"Inter\", sans-serif;\n}\n"
    "@media screen { }\n";
// The parentheses balance within the block, so nesting does not grow from copy to copy.
constexpr std::string_view kWat =
    "(module ;; demo\n  (func $add (param $a i32) (param $b i32) (result i32)\n"
    "    (i32.add (local.get $a) (i32.const -1)))\n  (export \"add\" (func $add)))\n";
// File headers and changed lines share their first character, as in "--- a/x" and "-old line", so
// one character is not enough to classify a line.
constexpr std::string_view kDiff = "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,3 +1,3 @@\n-old line\n+new line\n same\n";

void BM_TableC(benchmark::State& s) { highlight_file(s, Language::C, kC); }
void BM_TableScala(benchmark::State& s) { highlight_file(s, Language::Scala, kScala); }
void BM_Json(benchmark::State& s) { highlight_file(s, Language::Json, kJson); }
void BM_Yaml(benchmark::State& s) { highlight_file(s, Language::Yaml, kYaml); }
void BM_Toml(benchmark::State& s) { highlight_file(s, Language::Toml, kToml); }
void BM_Diff(benchmark::State& s) { highlight_file(s, Language::Diff, kDiff); }
void BM_Markdown(benchmark::State& s) { highlight_file(s, Language::Markdown, kMarkdown); }
void BM_Markup(benchmark::State& s) { highlight_file(s, Language::Html, kHtml); }
void BM_Css(benchmark::State& s) { highlight_file(s, Language::Css, kCss); }
void BM_Wat(benchmark::State& s) { highlight_file(s, Language::Wat, kWat); }

// Reported in milliseconds to be read directly against the 20 ms goal.
BENCHMARK(BM_TableC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableScala)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yaml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Toml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Markdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Markup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Css)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wat)->Unit(benchmark::kMillisecond);

}  // namespace
