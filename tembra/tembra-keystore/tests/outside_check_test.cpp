// Cross-check of the key file format with an independent implementation:
// Python's `cryptography` (ChaCha20-Poly1305) and the reference Argon2.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "ids.hpp"
#include "tembra_keystore/tembra_keystore.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::TempDir;

namespace tembra_keystore {
namespace {

using testing_ids::same_secret;

const std::string kReader = (plat::testing::library_source_dir() / "tests" / "outside_reader.py").string();
// Debian's interpreter, where python3-cryptography and python3-argon2 live.
constexpr const char* kPython = "/usr/bin/python3";

// Two lowercase digits per byte, high nibble first: 0xAB gives "ab". The script's printed seed is
// compared with this text, so case and the lack of separators matter.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Runs the command and returns its standard output; fails the test on a
// non-zero status.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // EXPECT_NE records a failure but lets the function go on, and ASSERT_NE cannot be used in a
  // function that returns a value, so this return keeps fgets away from a null stream.
  if (pipe == nullptr) return output;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) output += chunk.data();
  // pclose waits for the child and gives its wait status. Reading to end of file first keeps a
  // child with much output from blocking on a full pipe.
  EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
  return output;
}

std::array<std::uint8_t, 32> pattern(std::uint8_t start, std::uint8_t step) {
  std::array<std::uint8_t, 32> bytes{};
  // The sum is reduced modulo 256 by the cast: pattern(200, 3) reaches 254 at index 18 and wraps
  // to 1 at index 19.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(start + step * i);
  return bytes;
}

TEST(OutsideCheck, OurFileOpensInTheIndependentReader) {
  TempDir temp;
  auto store = Keystore::open(temp.path());
  ASSERT_TRUE(store.has_value());
  const auto bytes = pattern(3, 7);
  const IdentityId id = testing_ids::id_with({0x31, 0x41});
  ASSERT_TRUE(store->save(id, Seed(bytes), "frase-de-prueba").has_value());
  const std::string out =
      run(std::string(kPython) + " " + kReader + " read '" + store->file_for(id).string() + "' frase-de-prueba");
  // run returns the output untrimmed, so the expected text includes the line end the script
  // prints.
  EXPECT_EQ(out, hex(bytes) + "\n");
}

TEST(OutsideCheck, TheIndependentWritersFileLoadsHere) {
  TempDir temp;
  auto store = Keystore::open(temp.path());
  ASSERT_TRUE(store.has_value());
  const auto bytes = pattern(200, 3);
  const Salt salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Nonce nonce{21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  const IdentityId id = testing_ids::id_with({0x27, 0x18});
  // The returned output is dropped, but a non-zero exit still fails the test inside run. The path
  // is quoted because popen hands the command to a shell.
  run(std::string(kPython) + " " + kReader + " write '" + store->file_for(id).string() + "' frase-ajena " +
      hex(bytes) + " " + hex(salt) + " " + hex(nonce));

  auto loaded = store->load(id, "frase-ajena");
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(same_secret(*loaded, Seed(bytes)));

  // The same salt and nonce give the same bytes here: the layouts agree byte
  // for byte.
  auto ours = encrypt_seed_with(Seed(bytes), "frase-ajena", salt, nonce);
  ASSERT_TRUE(ours.has_value());
  std::FILE* f = std::fopen(store->file_for(id).c_str(), "rb");
  // Stops the test here, since fread and fclose need a valid stream.
  ASSERT_NE(f, nullptr);
  std::array<std::uint8_t, 88> theirs{};
  EXPECT_EQ(std::fread(theirs.data(), 1, theirs.size(), f), theirs.size());
  std::fclose(f);
  EXPECT_EQ(ours->to_bytes(), theirs);
}

}  // namespace
}  // namespace tembra_keystore
