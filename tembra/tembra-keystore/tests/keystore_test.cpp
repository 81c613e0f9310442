// The keystore directory: naming, listing, loading, saving and removing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "ids.hpp"
#include "tembra_keystore/tembra_keystore.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::TempDir;

namespace tembra_keystore {
namespace {

using testing_ids::id_with;
using testing_ids::seed_of;
using testing_ids::same_secret;

constexpr std::string_view kPassphrase = "una frase de paso";

// Opening the stream truncates an existing file, so a shorter content leaves no tail of a longer
// one behind.
void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string upper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char. The
  // extension would be changed as well, so callers pass just the 64 digits.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The mask removes the file type, so the result can be compared with a plain value such as 0600.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// One valid key file for the suite (one Argon2id run), copied where needed.
class KeystoreTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto record = encrypt_seed(seed_of(0x5a), kPassphrase);
    ASSERT_TRUE(record.has_value());
    good_ = new std::array<std::uint8_t, 88>(record->to_bytes());
  }
  static void TearDownTestSuite() {
    delete good_;
    good_ = nullptr;
  }

  void SetUp() override {
    // Neither datos nor keys exists yet, so each test also goes through the creation of parents.
    auto opened = Keystore::open(temp_.path() / "datos" / "keys");
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    store_.emplace(std::move(*opened));
  }

  const Keystore& store() const { return *store_; }
  // Writes the shared record under any name. This works because the record holds no identity: the
  // name alone says whose key it is, and no further key derivation is needed.
  void place(const std::string& name) const { write_bytes(store().dir() / name, *good_); }

  static inline std::array<std::uint8_t, 88>* good_ = nullptr;
  TempDir temp_;
  // Filled in SetUp and not in a constructor, because opening can fail and ASSERT_TRUE needs a
  // function that returns void.
  std::optional<Keystore> store_;
};

TEST_F(KeystoreTest, OpenCreatesAPrivateDirectoryWithItsParents) {
  EXPECT_TRUE(std::filesystem::is_directory(store().dir()));
  EXPECT_EQ(mode_of(store().dir()), 0700u);
  // Opening a directory that is already there succeeds and gives the same path.
  auto again = Keystore::open(store().dir());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->dir(), store().dir());
}

TEST_F(KeystoreTest, OpenFailsAsIoWhereNoDirectoryCanBeMade) {
  // A regular file stands where a parent directory is needed, so nothing can be created below it.
  write_bytes(temp_.path() / "archivo", *good_);
  auto opened = Keystore::open(temp_.path() / "archivo" / "keys");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind, ErrorKind::Io);
  EXPECT_TRUE(opened.error().message().starts_with("I/O: ")) << opened.error().message();
}

TEST_F(KeystoreTest, FileNameIsSixtyFourLowerCaseDigitsAndKey) {
  const IdentityId id = id_with({0xAB, 0x01}, 0xF0);
  const std::string name = key_file_name(id);
  std::string expected = "ab01";
  // Two leading bytes give 4 digits and the 30 filled ones give 60, which makes 64; with the
  // extension the name has 68 characters.
  for (int i = 0; i < 30; ++i) expected += "f0";
  EXPECT_EQ(name, expected + ".key");
  EXPECT_EQ(name.size(), 68u);
  EXPECT_EQ(store().file_for(id), store().dir() / name);
}

// Takes one identity through its whole life, so the order of the steps matters: each check relies
// on the state left by the one before.
TEST_F(KeystoreTest, SaveLoadRemoveRoundTrip) {
  const IdentityId id = id_with({0x42});
  ASSERT_FALSE(store().exists(id));
  auto saved = store().save(id, seed_of(7), kPassphrase);
  ASSERT_TRUE(saved.has_value()) << saved.error().message();

  const auto path = store().file_for(id);
  EXPECT_EQ(std::filesystem::file_size(path), 88u);
  EXPECT_EQ(mode_of(path), 0600u);
  // Exactly one entry shows that the save left no temporary file beside the key.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store().dir()), {}), 1);
  EXPECT_TRUE(store().exists(id));

  auto loaded = store().load(id, kPassphrase);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(same_secret(*loaded, seed_of(7)));

  auto wrong = store().load(id, "otra frase");
  ASSERT_FALSE(wrong.has_value());
  // The file exists and is well formed, so a wrong passphrase must not look like a missing
  // identity.
  EXPECT_EQ(wrong.error().kind, ErrorKind::AuthFailed);

  ASSERT_TRUE(store().remove(id).has_value());
  EXPECT_FALSE(store().exists(id));
  EXPECT_TRUE(store().remove(id).has_value()) << "removing a missing identity is no error";

  auto gone = store().load(id, kPassphrase);
  ASSERT_FALSE(gone.has_value());
  ASSERT_EQ(gone.error().kind, ErrorKind::NotFound);
  // The error carries the full identifier, although its message shows only the first 12 digits.
  EXPECT_EQ(gone.error().id, id);
  EXPECT_EQ(gone.error().message(), "identidad no encontrada en el keystore: 420000000000\u2026");
}

TEST_F(KeystoreTest, SavingTwiceReplacesTheFileWithFreshSaltAndNonce) {
  const IdentityId id = id_with({0x01});
  ASSERT_TRUE(store().save(id, seed_of(1), kPassphrase).has_value());
  auto first = std::filesystem::file_size(store().file_for(id));
  std::ifstream in1(store().file_for(id), std::ios::binary);
  // The first content is read to the end before the second save replaces the file. The extra
  // parentheses keep the line from being taken for a function declaration.
  std::vector<char> a((std::istreambuf_iterator<char>(in1)), {});
  ASSERT_TRUE(store().save(id, seed_of(1), kPassphrase).has_value());
  std::ifstream in2(store().file_for(id), std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_EQ(first, 88u);
  // Seed and passphrase did not change, so equal files would mean that the salt and nonce were
  // used again.
  EXPECT_NE(a, b);
  auto loaded = store().load(id, kPassphrase);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(same_secret(*loaded, seed_of(1)));
}

// The files are created as c0, 10, a0 and d0, so the expected order cannot come from creation
// order. list looks at names alone and opens nothing.
TEST_F(KeystoreTest, ListKeepsOnlyKeyFileNamesInByteOrder) {
  const std::string low_c = key_file_name(id_with({0xc0}));
  const std::string low_1 = key_file_name(id_with({0x10}));
  const std::string low_a = key_file_name(id_with({0xa0}, 0xbb));
  place(low_c);
  place(low_1);
  place(upper(low_a.substr(0, 64)) + ".key");                      // upper-case digits: listed
  // At 72 characters this name fails on its length.
  place(key_file_name(id_with({0x77})) + ".tmp");                  // leftover of a failed save
  place(std::string(66, 'a') + ".key");                            // 66 digits
  // 63 + 1 + 4 = 68, so the length and the extension are right and only the hex parsing can refuse
  // it.
  place(std::string(63, 'a') + "g.key");                           // a non-hex character
  // Again 68 characters long, so it is the comparison of the extension that refuses it.
  place(std::string(64, 'a') + ".KEY");                            // extension is case-sensitive
  place(std::string(64, 'a'));                                     // no extension
  std::filesystem::create_directory(store().dir() / key_file_name(id_with({0xd0})));  // listed too

  auto ids = store().list();
  ASSERT_TRUE(ids.has_value()) << ids.error().message();
  const std::vector<IdentityId> expected{id_with({0x10}), id_with({0xa0}, 0xbb), id_with({0xc0}), id_with({0xd0})};
  EXPECT_EQ(*ids, expected);
}

TEST_F(KeystoreTest, OneIdentityUnderTwoLetterCasesIsListedOnce) {
  // The identifier needs a byte with letters in it, here 0xab, or the upper-case name would be the
  // same. Where the file system ignores case, the second file overwrites the first and the checks
  // still hold.
  const std::string name = key_file_name(id_with({0xab}));
  place(name);
  place(upper(name.substr(0, 64)) + ".key");
  auto ids = store().list();
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(ids->size(), 1u);
  ASSERT_TRUE(store().remove(id_with({0xab})).has_value());
  // Would still be true if remove had deleted just one of the two spellings.
  EXPECT_FALSE(store().exists(id_with({0xab})));
  EXPECT_TRUE(store().list()->empty());
}

TEST_F(KeystoreTest, AnUpperCaseFileIsFoundByLoadExistsAndRemove) {
  const IdentityId id = id_with({0x5a}, 0xcd);
  // Only the digits are raised. The direct lookup by the lower-case name then misses on a
  // case-sensitive file system, and the comparison of directory entries has to find the file.
  const std::string name = upper(key_file_name(id).substr(0, 64)) + ".key";
  place(name);
  EXPECT_TRUE(store().exists(id));
  auto loaded = store().load(id, kPassphrase);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(same_secret(*loaded, seed_of(0x5a)));
  ASSERT_TRUE(store().remove(id).has_value());
  // Checked under its actual name, not through the store, so a failed lookup cannot pass for a
  // removal.
  EXPECT_FALSE(std::filesystem::exists(store().dir() / name));
}

TEST_F(KeystoreTest, ListingADeletedDirectoryGivesNothing) {
  // The store keeps only a path, so it remains usable after its directory is gone: a missing
  // directory reads as an empty one.
  std::filesystem::remove_all(store().dir());
  auto ids = store().list();
  ASSERT_TRUE(ids.has_value());
  EXPECT_TRUE(ids->empty());
  EXPECT_TRUE(store().remove(id_with({1})).has_value());
  EXPECT_FALSE(store().exists(id_with({1})));
}

TEST_F(KeystoreTest, LoadReportsBadFilesBeforeDecrypting) {
  const IdentityId id = id_with({0x99});
  const auto path = store().file_for(id);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  std::vector<std::uint8_t> v2(good_->begin(), good_->end());
  // Byte 8 is the low byte of the version, so the record now claims version 2 and is otherwise
  // intact.
  v2[8] = 2;
  // The same length message comes from two places: 87 and 89 bytes are read and then refused by
  // from_bytes, while 1 MiB is above the read limit of 4096 and is refused from its reported size.
  const Case cases[] = {
      {"87 bytes", std::vector<std::uint8_t>(good_->begin(), good_->end() - 1),
       "largo de blob inválido: 87 bytes (se esperaba exactamente 88)"},
      {"89 bytes", [] {
         std::vector<std::uint8_t> b(good_->begin(), good_->end());
         b.push_back(0);
         return b;
       }(),
       "largo de blob inválido: 89 bytes (se esperaba exactamente 88)"},
      {"1 MiB", std::vector<std::uint8_t>(1 << 20), "largo de blob inválido: 1048576 bytes (se esperaba exactamente 88)"},
      {"version 2", v2, "versión de esquema desconocida: 2 (esta build soporta 1)"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file, so the identity is always found and the content alone
    // decides the error.
    write_bytes(path, c.bytes);
    auto loaded = store().load(id, kPassphrase);
    ASSERT_FALSE(loaded.has_value()) << c.name;
    EXPECT_EQ(loaded.error().message(), c.message) << c.name;
  }
}

TEST_F(KeystoreTest, ADirectoryWithAKeyNameIsListedButDoesNotLoad) {
  const IdentityId id = id_with({0xd0});
  std::filesystem::create_directory(store().file_for(id));
  // existing_file asks only whether stat succeeds, which it does for a directory. The trouble
  // shows when load tries to read it.
  EXPECT_TRUE(store().exists(id));
  auto loaded = store().load(id, kPassphrase);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind, ErrorKind::Io) << loaded.error().message();
}

TEST(KeystoreDefault, DirectoryFromTheEnvironment) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Env env;
    std::optional<std::filesystem::path> expected;
  };
  // An absolute XDG_DATA_HOME wins over HOME; a relative or empty one is ignored. An empty HOME
  // counts as unset, because otherwise the keys would land in a path relative to the working
  // directory.
  const Case cases[] = {
      {"XDG_DATA_HOME absolute", {{"XDG_DATA_HOME", "/datos"}, {"HOME", "/casa"}}, "/datos/tembra/keys"},
      {"XDG_DATA_HOME relative", {{"XDG_DATA_HOME", "datos"}, {"HOME", "/casa"}}, "/casa/.local/share/tembra/keys"},
      {"XDG_DATA_HOME empty", {{"XDG_DATA_HOME", ""}, {"HOME", "/casa"}}, "/casa/.local/share/tembra/keys"},
      {"HOME only", {{"HOME", "/casa"}}, "/casa/.local/share/tembra/keys"},
      {"HOME empty", {{"HOME", ""}}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
      // The map is keyed by std::string and has no lookup by string_view, hence the temporary.
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(Keystore::default_directory(env), c.expected) << c.name;
    // open_default is tried only where no directory can be worked out. In the other cases it would
    // try to create folders such as /datos on the real machine.
    if (!c.expected) {
      auto opened = Keystore::open_default(env);
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error().message(), "no se pudo resolver el directorio de datos del usuario");
    }
  }
}

TEST(KeystoreDefault, OpenDefaultCreatesTheDirectory) {
  TempDir temp;
  const EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
    // The temporary path has to be absolute, or default_directory would pass it over and, with no
    // HOME here, report that there is no data directory.
    if (name == "XDG_DATA_HOME") return temp.path().string();
    return std::nullopt;
  };
  auto opened = Keystore::open_default(env);
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_EQ(opened->dir(), temp.path() / "tembra" / "keys");
  EXPECT_TRUE(std::filesystem::is_directory(opened->dir()));
}

}  // namespace
}  // namespace tembra_keystore
