// Test fixture: a private XDG_CONFIG_HOME per test, with helpers to write and
// read the layer files, and a capture of the library's log events.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "plat/log/log.hpp"
#include "plat/testing/testing.hpp"

namespace dulox_test {

namespace fs = std::filesystem;

// Gives each test its own configuration home: SetUp saves XDG_CONFIG_HOME and HOME and points the
// first at a temporary directory, and TearDown puts both back. The helpers work on the dulox
// folder under that root, which exists only once escribir or the code under test creates it. A
// derived fixture that overrides SetUp must call this one first, because raiz_ is empty until
// then.
class EntornoConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = temporal_.path();
    guardar_variable("XDG_CONFIG_HOME", xdg_anterior_);
    guardar_variable("HOME", home_anterior_);
    ::setenv("XDG_CONFIG_HOME", raiz_.c_str(), 1);
  }

  void TearDown() override {
    restaurar_variable("XDG_CONFIG_HOME", xdg_anterior_);
    restaurar_variable("HOME", home_anterior_);
    // Tests make folders read-only; the owner must be able to empty them.
    std::error_code ec;
    // The root comes first: without search permission on it, the check on the next line could not
    // look inside.
    fs::permissions(raiz_, fs::perms::owner_all, ec);
    if (fs::exists(dir())) fs::permissions(dir(), fs::perms::owner_all, ec);
  }

  [[nodiscard]] fs::path dir() const { return raiz_ / "dulox"; }

  void escribir(const std::string& nombre, const std::string& texto) {
    fs::create_directories(dir());
    std::ofstream(dir() / nombre, std::ios::binary) << texto;
  }

  // A missing file gives nullopt and an empty one an empty string, so tests can tell them apart.
  [[nodiscard]] std::optional<std::string> leer(const std::string& nombre) const {
    std::ifstream in(dir() / nombre, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  [[nodiscard]] bool existe(const std::string& nombre) const { return fs::exists(dir() / nombre); }

  [[nodiscard]] unsigned modo(const std::string& nombre) const {
    struct stat st{};
    ::stat((dir() / nombre).c_str(), &st);
    // The mask drops the file type bits, so a private directory reads as 0700.
    return st.st_mode & 07777;
  }

  // The log events captured so far.
  [[nodiscard]] std::vector<plat::log::Record> avisos() const { return captura_.records(); }

  plat::testing::TempDir temporal_{"dulox"};
  fs::path raiz_;
  plat::log::ScopedCapture captura_;

 private:
  static void guardar_variable(const char* nombre, std::optional<std::string>& destino) {
    // The text is copied because a later setenv may invalidate getenv's pointer.
    if (const char* v = ::getenv(nombre)) destino = v;
  }
  static void restaurar_variable(const char* nombre, const std::optional<std::string>& valor) {
    if (valor) {
      ::setenv(nombre, valor->c_str(), 1);
    } else {
      ::unsetenv(nombre);
    }
  }

  std::optional<std::string> xdg_anterior_;
  std::optional<std::string> home_anterior_;
};

}  // namespace dulox_test
