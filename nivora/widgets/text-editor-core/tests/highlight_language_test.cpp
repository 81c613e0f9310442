#include <gtest/gtest.h>

#include <set>
#include <string>

#include "nivora_widget_text_editor_core/highlight/language.hpp"

namespace {

using nivora_widget_text_editor_core::highlight::Language;

struct NameCase {
  const char* name;
  Language expected;
};

TEST(Language, FromFileName) {
  const NameCase cases[] = {
      {"main.rs", Language::Rust},
      {"main.RS", Language::Rust},            // extensions in capitals match
      {"makefile", Language::Make},
      {"MakeFile", Language::Make},
      {"Makefile.am", Language::Make},        // part before the first "." is makefile
      {"GNUmakefile.in", Language::Make},
      {"justfile", Language::Make},
      {"Rakefile", Language::Make},
      {"justfile.bak", Language::Text},       // only the whole name counts for justfile
      {"Dockerfile", Language::Dockerfile},
      {"dockerfile.dev.x", Language::Dockerfile},
      {"Containerfile", Language::Dockerfile},
      {".ENV", Language::Ini},
      {".gitignore", Language::Ini},
      {".bashrc", Language::Shell},
      {"PKGBUILD", Language::Shell},
      {"CMakeLists.txt", Language::CMake},
      {".vimrc", Language::Text},             // a leading "." starts no extension: looked up whole
      {".rs", Language::Text},
      {"rs", Language::Rust},                 // no "." at all: the whole name is looked up
      {"x.gradle.kts", Language::Kotlin},     // only the last extension counts
      {"build.gradle", Language::Groovy},
      {"archive.tar.GZ", Language::Text},
      {"notes.", Language::Text},
      {"", Language::Text},
      {"a.c++", Language::Cpp},
      {"App.CS", Language::CSharp},
      {"x.tf", Language::Terraform},
      {"ñandú.PY", Language::Python},         // only ASCII letters are lower-cased
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(Language::from_file_name(name).rotulo(), expected.rotulo()) << name;
}

TEST(Language, FromCellLanguage) {
  const NameCase cases[] = {
      {"gradle.kts", Language::Xml}, {"kts", Language::Kotlin},  {"Rust", Language::Rust},
      {"C++", Language::Cpp},        {"c#", Language::Text},     {"cs", Language::CSharp},
      {"", Language::Text},          {"makefile", Language::Text}, {"JSONC", Language::Json},
      {" rust", Language::Text},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(Language::from_cell_language(name).rotulo(), expected.rotulo()) << '"' << name << '"';
}

TEST(Language, LabelsAreDistinctAndFollowTheValues) {
  std::set<std::string> labels;
  for (std::size_t value = 0; value < Language::kCount; ++value)
    labels.insert(std::string(Language(static_cast<Language::Kind>(value)).rotulo()));
  EXPECT_EQ(labels.size(), Language::kCount);
  EXPECT_EQ(Language(Language::Text).rotulo(), "Text");
  EXPECT_EQ(Language(Language::Cpp).rotulo(), "C++");
  EXPECT_EQ(Language(Language::CSharp).rotulo(), "C#");
  EXPECT_EQ(Language(Language::Crystal).rotulo(), "Crystal");
  EXPECT_EQ(static_cast<int>(Language::Crystal), 55);
}

}  // namespace
