// A fresh private directory under the system's temporary folder, removed with
// everything in it when the TempDir goes away (unless keep() was called, for
// a failing test whose files are the evidence).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plat::testing {

class TempDir {
 public:
  // `prefix` names the directory (prefix-XXXXXX) to tell the tests' leftovers
  // apart; creation failure stops the program.
  explicit TempDir(std::string_view prefix = "test");
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Leaves the directory in place when the TempDir goes away.
  void keep() noexcept { keep_ = true; }
  // path() / name.
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// The bytes of the file at `path`, read whole (empty when it cannot be read).
[[nodiscard]] std::string file_contents(const std::filesystem::path& path);

}  // namespace plat::testing
