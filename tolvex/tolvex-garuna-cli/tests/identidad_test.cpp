// Resolution of the player's identity, with its messages on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "../src/identidad_local.hpp"
#include "semillas.hpp"
#include "tolvex_garuna_cli/tolvex_garuna_cli.hpp"
#include "plat/testing/testing.hpp"

using plat::testing::TempDir;

// POSIX leaves this declaration to the program. The tests walk the array directly because getenv
// returns a single entry per name and would hide a duplicate.
extern char** environ;

namespace tolvex_garuna_cli {
namespace {

using tembra_keystore::IdentityId;
using tembra_keystore::Keystore;

// Each test fills its seeds with a different byte, so a result shows which source it came from.
Semilla llena(std::uint8_t valor) {
  std::array<std::uint8_t, 32> b{};
  b.fill(valor);
  return Semilla(b);
}

// Only the first two bytes vary, which is enough to choose by prefix: (0xab, 0x10) reads in
// hexadecimal as ab10 followed by 1111 and so on.
IdentityId id_que_empieza(std::uint8_t primero, std::uint8_t segundo) {
  std::array<std::uint8_t, 32> b{};
  b.fill(0x11);
  b[0] = primero;
  b[1] = segundo;
  return IdentityId{b};
}

// Reads until the end of the stream without asking for the size, so it also works on /proc files,
// which report a size of zero. A file that cannot be opened gives an empty string.
std::string leer(const std::filesystem::path& archivo) {
  std::ifstream in(archivo, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the parent folders, with default permissions, and replaces any earlier content.
void escribir(const std::filesystem::path& archivo, const std::string& texto) {
  std::filesystem::create_directories(archivo.parent_path());
  std::ofstream(archivo, std::ios::binary) << texto;
}

// The mask keeps the permission bits together with setuid, setgid and sticky, so an unexpected
// special bit fails the comparison too.
mode_t modo(const std::filesystem::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Seals each identity the tests save. A test that wants the keystore opened has to put the same
// text in TEMBRA_PASSPHRASE.
constexpr const char* FRASE = "frase del keystore";

// Runs the resolution against a map of variables instead of the process's environment, with the
// data folder inside a temporary one. Tests change the map with poner and quitar, then call
// resolver, which builds a fresh Entorno from it each time.
class Resolucion : public testing::Test {
 protected:
  Resolucion() {
    variables_["XDG_DATA_HOME"] = datos().string();
    variables_["HOME"] = (temp_.path() / "casa").string();
  }

  std::filesystem::path datos() const { return temp_.path() / "datos"; }
  std::filesystem::path archivo_local() const { return datos() / "tolvex" / "garuna.id"; }
  // The complete notice printed when a local identity is created. Tests compare all of standard
  // error with it, so any extra output fails them.
  std::string aviso_nueva() const { return "identidad nueva en " + archivo_local().string() + "\n"; }

  void poner(const std::string& nombre, const std::string& valor) { variables_[nombre] = valor; }
  void quitar(const std::string& nombre) { variables_.erase(nombre); }

  Entorno entorno() const {
    // The lambda holds its own copy of the map, so later calls to poner or quitar do not affect an
    // Entorno already built.
    return Entorno([vars = variables_](std::string_view nombre) -> std::optional<std::string> {
      auto it = vars.find(std::string(nombre));
      if (it == vars.end()) return std::nullopt;
      return it->second;
    });
  }

  // Saves identities into the default keystore of this environment.
  void guardar_en_keystore(const IdentityId& id, const Semilla& semilla) {
    // This has to be the folder that the resolution derives from XDG_DATA_HOME, or the saved
    // identities would not be found.
    auto ks = Keystore::open(datos() / "tembra" / "keys");
    ASSERT_TRUE(ks.has_value());
    ASSERT_TRUE(ks->save(id, semilla, FRASE).has_value());
  }

  // Resolves and returns the result with everything written to standard error.
  std::pair<std::optional<Identidad>, std::string> resolver() {
    testing::internal::CaptureStderr();
    auto resultado = identidad_con_origen(entorno());
    // Braced initialisation evaluates from left to right, and the resolution has already finished
    // on the line before, so the captured text holds all its messages. GetCapturedStderr also ends
    // the capture.
    return {std::move(resultado), testing::internal::GetCapturedStderr()};
  }

  TempDir temp_;
  std::map<std::string, std::string> variables_;
};

TEST_F(Resolucion, TolvexIdWinsWithoutMessagesOrFiles) {
  const std::string digitos = hex(llena(0xab).bytes());
  const std::string valores[] = {digitos, "  " + digitos + "  ", digitos + "\n", "\t" + hex(llena(0xab).bytes())};
  // A keystore identity that could be opened is present as well, so the result shows that
  // TOLVEX_ID goes first. Its origin still counts as Local.
  guardar_en_keystore(id_que_empieza(1, 2), llena(1));
  poner("TEMBRA_PASSPHRASE", FRASE);
  for (const auto& valor : valores) {
    poner("TOLVEX_ID", valor);
    auto [resultado, errores] = resolver();
    ASSERT_TRUE(resultado.has_value()) << valor;
    EXPECT_TRUE(misma(resultado->semilla, llena(0xab)));
    EXPECT_EQ(resultado->origen, Origen::Local);
    EXPECT_EQ(errores, "");
  }
  EXPECT_FALSE(std::filesystem::exists(archivo_local()));
}

TEST_F(Resolucion, AMalformedTolvexIdIsIgnoredSilently) {
  const std::string digitos = hex(llena(0xab).bytes());
  // The second value is 65 characters long but only 63 digits once trimmed: the length is judged
  // after trimming.
  const std::string valores[] = {digitos.substr(0, 63), " " + digitos.substr(0, 63) + " ", digitos + "a",
                                 digitos.substr(0, 63) + "z", ""};
  bool primera = true;
  for (const auto& valor : valores) {
    poner("TOLVEX_ID", valor);
    auto [resultado, errores] = resolver();
    ASSERT_TRUE(resultado.has_value()) << valor;
    EXPECT_EQ(resultado->origen, Origen::Local);
    // With no keystore identity the search goes on to the local file, whose seed must not come
    // from the malformed value.
    EXPECT_FALSE(misma(resultado->semilla, llena(0xab)));
    // Only the first run creates the local identity.
    EXPECT_EQ(errores, primera ? aviso_nueva() : "") << valor;
    primera = false;
  }
}

TEST_F(Resolucion, TheOnlyKeystoreIdentityIsLoadedWithThePassphrase) {
  guardar_en_keystore(id_que_empieza(0xca, 0xfe), llena(0x77));
  poner("TEMBRA_PASSPHRASE", FRASE);
  auto [resultado, errores] = resolver();
  ASSERT_TRUE(resultado.has_value());
  EXPECT_TRUE(misma(resultado->semilla, llena(0x77)));
  // The dd flag in the kernel's memory map marks pages left out of core dumps. It is checked on
  // the seed that was returned, the copy the caller goes on to hold.
  EXPECT_TRUE(plat::testing::mapping_has_flag(resultado->semilla.bytes().data(), "dd"));
  EXPECT_EQ(resultado->origen, Origen::Tembra);
  EXPECT_EQ(errores, "");
  EXPECT_FALSE(std::filesystem::exists(archivo_local()));
}

// A missing passphrase gives no message, whereas a wrong one does. Standard error holds only the
// notice of the new local identity.
TEST_F(Resolucion, WithoutPassphraseTheKeystoreGivesNothingSilently) {
  guardar_en_keystore(id_que_empieza(0xca, 0xfe), llena(0x77));
  auto [resultado, errores] = resolver();
  ASSERT_TRUE(resultado.has_value());
  EXPECT_EQ(resultado->origen, Origen::Local);
  EXPECT_EQ(errores, aviso_nueva());
}

// The identifiers start with ab10, ab20 and cd30. TEMBRA_ID is trimmed, put in lower case and
// compared as a prefix of the hexadecimal text. Only a single match opens the keystore; every
// other outcome falls back to the local identity.
TEST_F(Resolucion, KeystoreChoiceMessagesThenTheLocalIdentity) {
  guardar_en_keystore(id_que_empieza(0xab, 0x10), llena(1));
  guardar_en_keystore(id_que_empieza(0xab, 0x20), llena(2));
  guardar_en_keystore(id_que_empieza(0xcd, 0x30), llena(3));
  poner("TEMBRA_PASSPHRASE", FRASE);
  struct Caso {
    const char* nombre;
    std::optional<std::string> tembra_id;
    std::optional<Semilla> esperada;  // nullopt: the local identity
    std::string mensaje;
  };
  const std::string hay_tres = "tolvex: hay 3 identidades en el keystore de tembra; elegi una con TEMBRA_ID\n";
  const std::string ambiguo = "tolvex: TEMBRA_ID no alcanza para elegir una identidad\n";
  // Blanks trim to the empty prefix, which fits all three. "  AB2 \n" becomes ab2 and fits only
  // ab20, and a prefix may have an odd number of digits, as c does for cd30. A prefix that fits
  // none gives no message, unlike one that fits several.
  const Caso casos[] = {
      {"unset with three", std::nullopt, std::nullopt, hay_tres},
      {"ambiguous prefix", "ab", std::nullopt, ambiguo},
      {"empty matches all", "  ", std::nullopt, ambiguo},
      {"no match", "ef", std::nullopt, ""},
      {"upper case with blanks", "  AB2 \n", llena(2), ""},
      {"whole identifier", hex(id_que_empieza(0xcd, 0x30).bytes), llena(3), ""},
      {"unique prefix", "c", llena(3), ""},
  };
  // The data folder is shared by all the cases, so only the first fallback creates the local file
  // and prints its notice; later ones read it silently.
  bool local_creada = false;
  for (const auto& c : casos) {
    if (c.tembra_id) {
      poner("TEMBRA_ID", *c.tembra_id);
    } else {
      quitar("TEMBRA_ID");
    }
    auto [resultado, errores] = resolver();
    ASSERT_TRUE(resultado.has_value()) << c.nombre;
    if (c.esperada) {
      EXPECT_EQ(resultado->origen, Origen::Tembra) << c.nombre;
      EXPECT_TRUE(misma(resultado->semilla, *c.esperada)) << c.nombre;
      EXPECT_EQ(errores, c.mensaje) << c.nombre;
    } else {
      EXPECT_EQ(resultado->origen, Origen::Local) << c.nombre;
      // The keystore's message comes before the notice of the new identity.
      EXPECT_EQ(errores, c.mensaje + (local_creada ? "" : aviso_nueva())) << c.nombre;
      local_creada = true;
    }
  }
}

TEST_F(Resolucion, AWrongPassphraseIsReportedThenTheLocalIdentityIsUsed) {
  // With a single identity no TEMBRA_ID is needed, so the passphrase is the only thing that can
  // fail.
  guardar_en_keystore(id_que_empieza(0x01, 0x02), llena(9));
  poner("TEMBRA_PASSPHRASE", "otra frase");
  auto [resultado, errores] = resolver();
  ASSERT_TRUE(resultado.has_value());
  EXPECT_EQ(resultado->origen, Origen::Local);
  EXPECT_EQ(errores,
            "tolvex: el keystore de tembra no se abrio (autenticación fallida — passphrase incorrecta o archivo "
            "manipulado); firmo con la identidad local\n" +
                aviso_nueva());
}

TEST_F(Resolucion, IdentityTembraWithAGivenDirectory) {
  auto ks = Keystore::open(temp_.path() / "otro");
  ASSERT_TRUE(ks.has_value());
  ASSERT_TRUE(ks->save(id_que_empieza(5, 5), llena(5), FRASE).has_value());
  poner("TEMBRA_PASSPHRASE", FRASE);
  auto semilla = identidad_tembra(temp_.path() / "otro", entorno());
  ASSERT_TRUE(semilla.has_value());
  EXPECT_TRUE(misma(*semilla, llena(5)));
  // The directory argument replaces the default folder; without it the search goes to the data
  // folder, where nothing was saved.
  EXPECT_FALSE(identidad_tembra(std::nullopt, entorno()).has_value()) << "the default keystore is empty";
  EXPECT_TRUE(std::filesystem::is_directory(datos() / "tembra" / "keys")) << "opening it created it";
}

// Without either variable there is no fallback to the working directory, as there is for the
// history: the result is empty and nothing is written.
TEST_F(Resolucion, NoDataDirectoryMeansNoIdentityAndNoFile) {
  quitar("XDG_DATA_HOME");
  quitar("HOME");
  auto [resultado, errores] = resolver();
  EXPECT_FALSE(resultado.has_value());
  EXPECT_EQ(errores, "");
  EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
}

TEST_F(Resolucion, HomeGivesTheDataDirectoryWhenXdgIsUnset) {
  quitar("XDG_DATA_HOME");
  auto [resultado, errores] = resolver();
  ASSERT_TRUE(resultado.has_value());
  const auto archivo = temp_.path() / "casa" / ".local" / "share" / "tolvex" / "garuna.id";
  EXPECT_EQ(errores, "identidad nueva en " + archivo.string() + "\n");
  // The file's digits have to decode to the very seed that was returned, not just to some valid
  // one.
  EXPECT_TRUE(misma(de_hex(leer(archivo)), resultado->semilla));
}

TEST_F(Resolucion, NewIdentityFileIsPrivateAndReadBackOnTheNextStart) {
  auto [primera, errores] = resolver();
  ASSERT_TRUE(primera.has_value());
  // The seed never reaches a core dump.
  EXPECT_TRUE(plat::testing::mapping_has_flag(primera->semilla.bytes().data(), "dd"));
  EXPECT_EQ(errores, aviso_nueva());
  const std::string contenido = leer(archivo_local());
  EXPECT_EQ(contenido.size(), 64u) << "64 digits, no line end";
  EXPECT_EQ(contenido, hex(primera->semilla.bytes()));
  EXPECT_EQ(modo(archivo_local()), 0600u);
  EXPECT_EQ(modo(archivo_local().parent_path()), 0700u);
  // Counts the entries of the folder; the identity file has to be the only one.
  const auto restos = std::distance(std::filesystem::directory_iterator(archivo_local().parent_path()), {});
  EXPECT_EQ(restos, 1) << "no temporary file left";

  // The second start has to find the file and take its seed: creating another would change the
  // player's identity and print the notice again.
  auto [segunda, errores2] = resolver();
  ASSERT_TRUE(segunda.has_value());
  EXPECT_TRUE(misma(segunda->semilla, primera->semilla));
  EXPECT_EQ(errores2, "");
}

TEST_F(Resolucion, ExistingLocalFiles) {
  const std::string digitos = hex(llena(0x3c).bytes());
  struct Caso {
    const char* nombre;
    std::string contenido;
    bool aceptado;
  };
  // Surrounding white space is accepted. The last content would also trim to 64 good digits, but
  // its 64 + 70000 = 70064 bytes exceed the limit of 65536, so size alone refuses it.
  const Caso casos[] = {
      {"64 digits and a line feed", digitos + "\n", true},
      {"upper case with blanks", " " + hex(llena(0x3c).bytes()) + " \r\n", true},
      {"32 digits", digitos.substr(0, 32), false},
      {"not UTF-8", "\xff\xfe" + digitos, false},
      {"empty", "", false},
      {"over 64 KiB", digitos + std::string(70000, ' '), false},
  };
  for (const auto& c : casos) {
    // Starts each case from an empty data folder; otherwise files moved aside earlier would upset
    // the count below.
    std::filesystem::remove_all(datos());
    escribir(archivo_local(), c.contenido);
    auto [resultado, errores] = resolver();
    ASSERT_TRUE(resultado.has_value()) << c.nombre;
    EXPECT_EQ(resultado->origen, Origen::Local);
    if (c.aceptado) {
      EXPECT_TRUE(misma(resultado->semilla, llena(0x3c))) << c.nombre;
      EXPECT_EQ(errores, "") << c.nombre;
      continue;
    }
    EXPECT_FALSE(misma(resultado->semilla, llena(0x3c))) << c.nombre;
    EXPECT_EQ(errores, aviso_nueva()) << c.nombre;
    // The refused content was moved aside, not overwritten.
    std::vector<std::filesystem::path> apartados;
    for (const auto& e : std::filesystem::directory_iterator(archivo_local().parent_path())) {
      // The rest of the name is left open, as the test relies only on this prefix.
      if (e.path().filename().string().starts_with("garuna.id.invalido-")) apartados.push_back(e.path());
    }
    ASSERT_EQ(apartados.size(), 1u) << c.nombre;
    EXPECT_EQ(leer(apartados.front()), c.contenido) << c.nombre;
    EXPECT_TRUE(misma(de_hex(leer(archivo_local())), resultado->semilla)) << c.nombre;
  }
}

// Without O_TMPFILE the seed is written under a temporary name and linked in;
// a start killed before that name is removed leaves a second link to the
// seed, which the next start removes.
TEST_F(Resolucion, ASecondLinkLeftByAKilledStartIsRemovedOnTheNextStart) {
  escribir(archivo_local(), hex(llena(0x5a).bytes()));
  // The child ends at once and is waited for, which gives a process number that no running process
  // is using. _exit keeps it from running the test program's exit handlers.
  const pid_t ido = ::fork();
  if (ido == 0) ::_exit(0);
  ::waitpid(ido, nullptr, 0);
  // The name carries the number of the dead process, so the leftover belongs to a start that is no
  // longer running.
  const auto resto = archivo_local().parent_path() / (".garuna.id." + std::to_string(ido) + ".0123456789abcdef.tmp");
  std::filesystem::create_hard_link(archivo_local(), resto);
  auto [resultado, errores] = resolver();
  ASSERT_TRUE(resultado.has_value());
  EXPECT_TRUE(misma(resultado->semilla, llena(0x5a)));
  EXPECT_EQ(errores, "");
  EXPECT_FALSE(std::filesystem::exists(resto));
  // Removing one hard link leaves the content reachable through the other, so the identity must
  // still be intact.
  EXPECT_EQ(leer(archivo_local()), hex(llena(0x5a).bytes()));
}

// A path that cannot be read is treated differently from content that is refused: it is not moved
// aside and no new identity is made, so the result is empty.
TEST_F(Resolucion, AnUnreadableLocalFileGivesNothingAndIsLeftAlone) {
  std::filesystem::create_directories(archivo_local());  // a directory cannot be read as text
  auto [resultado, errores] = resolver();
  EXPECT_FALSE(resultado.has_value());
  EXPECT_EQ(errores, "");
  EXPECT_TRUE(std::filesystem::is_directory(archivo_local()));
}

TEST_F(Resolucion, AVariableThatIsNotUtf8CountsAsUnset) {
  // The first 64 characters are valid digits, but the extra byte makes the whole variable count as
  // unset. XDG_DATA_HOME is passed over in the same way, so the file ends up under HOME.
  poner("TOLVEX_ID", hex(llena(1).bytes()) + "\xff");
  poner("XDG_DATA_HOME", "/nowhere\xff");
  auto [resultado, errores] = resolver();
  ASSERT_TRUE(resultado.has_value());
  const auto archivo = temp_.path() / "casa" / ".local" / "share" / "tolvex" / "garuna.id";
  EXPECT_EQ(errores, "identidad nueva en " + archivo.string() + "\n");
}

// The other process publishes its identity between our read and our link: we
// must end with its seed, print nothing and leave its file as it was.
std::filesystem::path* g_archivo_ajeno = nullptr;
// Stands in for the seed generator and takes no arguments, so the path reaches it through the
// global. It writes the other process's seed, 0x99, before returning our candidate, 0x11.
Semilla semilla_tras_carrera() {
  escribir(*g_archivo_ajeno, hex(llena(0x99).bytes()));
  return llena(0x11);
}

TEST_F(Resolucion, LosingTheRaceAdoptsTheWinnersSeed) {
  auto archivo = archivo_local();
  g_archivo_ajeno = &archivo;
  testing::internal::CaptureStderr();
  // The folder has no identity yet, so the generator is called, and its side effect makes the file
  // exist by the time ours would be published.
  auto semilla = detail::identidad_local(archivo.parent_path(), semilla_tras_carrera);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The pointer refers to a local variable of this test and must not outlive it.
  g_archivo_ajeno = nullptr;
  ASSERT_TRUE(semilla.has_value());
  EXPECT_TRUE(misma(*semilla, llena(0x99)));
  EXPECT_EQ(leer(archivo), hex(llena(0x99).bytes()));
}

// Each child blocks on a shared pipe until the parent closes the write end, then resolves the
// identity and sends its digits back through a pipe of its own. Whichever child creates the file,
// all of them have to report the seed it holds.
TEST_F(Resolucion, ProcessesStartingTogetherEndWithTheSameSeed) {
  constexpr int PROCESOS = 6;
  int arranque[2];
  ASSERT_EQ(::pipe(arranque), 0);
  std::vector<std::pair<pid_t, int>> hijos;
  // Built before the first fork, so every child uses the same variables and the same folder.
  const Entorno env = entorno();
  for (int i = 0; i < PROCESOS; ++i) {
    int salida[2];
    ASSERT_EQ(::pipe(salida), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child closes its own copy of the start pipe's write end, because read reports the end of
    // the pipe only once no process holds that end open. It leaves through _exit, so it does not
    // go on with the rest of the test run.
    if (pid == 0) {
      ::close(salida[0]);
      ::close(arranque[1]);
      char c;
      (void)::read(arranque[0], &c, 1);  // wait until every process is ready
      auto semilla = identidad(env);
      // A child without an identity sends a word that cannot equal the 64 digits in the file, so
      // the comparison at the end fails.
      const std::string texto = semilla ? hex(semilla->bytes()) : "nada";
      (void)::write(salida[1], texto.data(), texto.size());
      ::_exit(0);
    }
    ::close(salida[1]);
    hijos.emplace_back(pid, salida[0]);
  }
  ::close(arranque[0]);
  ::close(arranque[1]);  // releases every child at once
  std::vector<std::string> semillas;
  for (auto [pid, fd] : hijos) {
    std::string texto(64, '\0');
    std::size_t leidos = 0;
    // A pipe may deliver the text in pieces. The parent closed its copy of the write end, so a
    // child that dies early ends the loop instead of blocking it.
    while (leidos < texto.size()) {
      const ssize_t n = ::read(fd, texto.data() + leidos, texto.size() - leidos);
      if (n <= 0) break;
      leidos += static_cast<std::size_t>(n);
    }
    // Cuts the text to what arrived, so a short answer is not padded with zero bytes.
    texto.resize(leidos);
    ::close(fd);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    semillas.push_back(texto);
  }
  const std::string en_archivo = leer(archivo_local());
  for (const auto& s : semillas) EXPECT_EQ(s, en_archivo);
}


// The variables that have to be gone once they have been read. TEMBRA_ID is not among them, as it
// only selects an identity.
constexpr const char* SECRETOS[] = {"TOLVEX_ID", "TEMBRA_PASSPHRASE"};

// The value of every entry of `nombre` in this process's environment, in order.
std::vector<std::string> valores_en_el_entorno(std::string_view nombre) {
  std::vector<std::string> valores;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entrada(*e);
    // The equals sign has to follow the name directly, so TOLVEX_ID does not match a longer name
    // that begins the same way. Checking the prefix first also keeps substr within the entry.
    if (entrada.starts_with(nombre) && entrada.substr(nombre.size()).starts_with('=')) {
      valores.emplace_back(entrada.substr(nombre.size() + 1));
    }
  }
  return valores;
}

// Run by SecretsReadFromTheEnvironmentAreWipedFromIt in a child started with
// the secrets in the environment block it began with (a setenv here would
// keep them elsewhere): resolves the identity the way the game does, then
// looks for every value either secret had, in every entry of its name.
TEST(EntornoDelProceso, WipesWhatItReadChild) {
  // Set only by the parent test, so in an ordinary run this test skips itself.
  const char* origen = std::getenv("PRUEBA_ORIGEN");
  if (origen == nullptr) GTEST_SKIP() << "run by SecretsReadFromTheEnvironmentAreWipedFromIt";
  std::vector<std::string> valores;
  for (const char* nombre : SECRETOS) {
    // The values are copied out before the resolution, because the memory they were read from is
    // about to be wiped.
    for (auto& valor : valores_en_el_entorno(nombre)) valores.push_back(std::move(valor));
  }
  // What a core dump holds of the environment: the block the kernel shows.
  const std::string antes = leer("/proc/self/environ");
  // Without this the search after the resolution could succeed simply because the values were
  // never in the block.
  for (const auto& valor : valores) ASSERT_NE(antes.find(valor), std::string::npos) << "starts in the block";

  auto resuelta = identidad_con_origen();
  ASSERT_TRUE(resuelta.has_value());
  // Confirms that the case went down the intended path, since the secrets have to be wiped
  // whichever source supplies the identity.
  EXPECT_EQ(resuelta->origen == Origen::Tembra ? "tembra" : "local", std::string(origen));

  for (const char* nombre : SECRETOS) {
    EXPECT_EQ(std::getenv(nombre), nullptr) << nombre;
    EXPECT_TRUE(valores_en_el_entorno(nombre).empty()) << nombre;
  }
  const std::string bloque = leer("/proc/self/environ");
  // Shows that the block can still be read and still holds other variables; an empty read would
  // make the next check pass for nothing.
  ASSERT_NE(bloque.find("PRUEBA_ORIGEN="), std::string::npos);
  for (const auto& valor : valores) EXPECT_EQ(bloque.find(valor), std::string::npos) << valor;
}

TEST(EntornoDelProceso, SecretsReadFromTheEnvironmentAreWipedFromIt) {
  TempDir temp;
  // The same keystore serves all the cases that need one. Its only identifier starts with cafe, so
  // a TEMBRA_ID of ef matches nothing and leads to the local identity.
  const auto con_keystore = temp.path() / "con-keystore";
  auto ks = Keystore::open(con_keystore / "tembra" / "keys");
  ASSERT_TRUE(ks.has_value());
  ASSERT_TRUE(ks->save(id_que_empieza(0xca, 0xfe), llena(0x77), FRASE).has_value());
  const std::string id = hex(llena(0xab).bytes());
  const std::string otro_id = hex(llena(0xcd).bytes());
  const std::string otra_frase = "otra frase que tampoco queda";
  // Covers each way the search can end, because a secret that was not needed must vanish too: a
  // valid TOLVEX_ID settles the identity, yet the passphrase still has to go. With two entries of
  // one name, both values have to disappear.
  const struct {
    const char* nombre;
    plat::testing::EnvironmentChanges entorno;  // a name given twice is in the child's environment twice
    bool keystore;                              // false: a data folder with no keystore in it
    const char* origen;
  } casos[] = {
      {"TOLVEX_ID valid", {{"TOLVEX_ID", id}, {"TEMBRA_PASSPHRASE", FRASE}}, true, "local"},
      {"TOLVEX_ID invalid",
       {{"TOLVEX_ID", id.substr(0, 63)}, {"TEMBRA_PASSPHRASE", FRASE}, {"TEMBRA_ID", "ef"}},
       true,
       "local"},
      {"TOLVEX_ID not UTF-8",
       {{"TOLVEX_ID", id + "\xff"}, {"TEMBRA_PASSPHRASE", FRASE}, {"TEMBRA_ID", "ef"}},
       true,
       "local"},
      {"no keystore at all", {{"TEMBRA_PASSPHRASE", FRASE}}, false, "local"},
      {"keystore identity chosen", {{"TEMBRA_PASSPHRASE", FRASE}}, true, "tembra"},
      {"two TOLVEX_ID entries",
       {{"TOLVEX_ID", id}, {"TOLVEX_ID", otro_id}, {"TEMBRA_PASSPHRASE", FRASE}},
       true,
       "local"},
      {"two TEMBRA_PASSPHRASE entries",
       {{"TEMBRA_PASSPHRASE", FRASE}, {"TEMBRA_PASSPHRASE", otra_frase}},
       true,
       "tembra"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The entries without a value clear what the test run itself may have inherited, so that only
    // the values listed in the case reach the child.
    plat::testing::EnvironmentChanges entorno = {
        {"TOLVEX_ID", std::nullopt}, {"TEMBRA_ID", std::nullopt}, {"TEMBRA_PASSPHRASE", std::nullopt}};
    entorno.insert(entorno.end(), caso.entorno.begin(), caso.entorno.end());
    const auto datos = caso.keystore ? con_keystore : temp.path() / "sin-keystore";
    entorno.emplace_back("XDG_DATA_HOME", datos.string());
    entorno.emplace_back("PRUEBA_ORIGEN", caso.origen);
    const auto salida = temp.path() / "salida.txt";
    // Starts this same test program again, limited to the one child test. Both output streams go
    // to one file, which is shown if a check fails.
    auto pid = plat::testing::spawn_with_environment(
        {.argv = {"/proc/self/exe", "--gtest_filter=EntornoDelProceso.WipesWhatItReadChild"},
         .environment = entorno,
         .out = plat::testing::ChildStream::to_file(salida),
         .err = plat::testing::ChildStream::to_file(salida)});
    ASSERT_TRUE(pid.has_value()) << plat::testing::to_string(pid.error());
    // The time limit keeps a child that hangs from blocking the whole run.
    const auto estado = plat::testing::wait_or_kill(*pid, std::chrono::seconds(60));
    ASSERT_TRUE(estado.has_value());
    EXPECT_TRUE(WIFEXITED(*estado) && WEXITSTATUS(*estado) == 0) << leer(salida);
    // A skipped test also exits with status 0, so the status alone does not show that the checks
    // ran. GoogleTest prints this line with a count of 1 only when the test passed.
    EXPECT_NE(leer(salida).find("[  PASSED  ] 1 test"), std::string::npos) << leer(salida);
  }
}

}  // namespace
}  // namespace tolvex_garuna_cli
