// What reading and writing the configuration costs: the start-up load (three
// files parsed, merged and decoded), the codec alone, the sparse diff, and a
// full save (which flushes files to disk).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "../src/diff.hpp"
#include "../src/json_texto.hpp"
#include "dulox_config/dulox_config.hpp"

namespace {

namespace fs = std::filesystem;
using dulox_config::DuloxConfig;

// Sets values in several sections, so that the diff against the defaults and the saved files have
// real content.
DuloxConfig rica() {
  DuloxConfig c;
  c.theme_variant = "velka";
  c.lang = "qu-PE";
  c.modules["bresca"] = false;
  c.ai.llm = {"local", "modelo-grande", "sk-clave", "http://localhost:8080", "todo"};
  for (int i = 0; i < 8; ++i) c.ai.agregar_ia();
  // The routes name entries that the loop above created: the first is "IA", the next "IA 2".
  c.ai.por_rol = {{"escritor", "IA"}, {"lector", "IA 2"}};
  c.agente.autoridades = {"a", "b", "c"};
  c.agente.escritorios = {1, 2, 3, 4};
  c.entrada.rueda_raton = "natural";
  return c;
}

// A private XDG_CONFIG_HOME holding the three files of a typical setup.
class Directorio {
 public:
  Directorio() {
    // mkdtemp replaces the X's in place, so it needs a writable string and not a temporary's
    // c_str().
    std::string pattern = (fs::temp_directory_path() / "dulox-bench-XXXXXX").string();
    raiz_ = ::mkdtemp(pattern.data());
    ::setenv("XDG_CONFIG_HOME", raiz_.c_str(), 1);
    // Must follow setenv, which decides where save() writes, and precede the stream below, which
    // cannot create the "dulox" directory. Loading never fails, so without the abort a failed save
    // would go unnoticed and the benchmarks would time the wrong work.
    if (!rica().save()) std::abort();
    std::ofstream(raiz_ / "dulox" / "context.json") << R"({"lang":"en","ferrin":{"reactiva":false}})";
  }
  ~Directorio() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

 private:
  fs::path raiz_;
};

void BM_Load(benchmark::State& state) {
  Directorio dir;
  for (auto _ : state) benchmark::DoNotOptimize(DuloxConfig::load());
}
BENCHMARK(BM_Load);

void BM_LoadLayer(benchmark::State& state) {
  Directorio dir;
  for (auto _ : state) benchmark::DoNotOptimize(DuloxConfig::load_layer(dulox_config::Capa::Usuario));
}
BENCHMARK(BM_LoadLayer);

void BM_Encode(benchmark::State& state) {
  const DuloxConfig c = rica();
  for (auto _ : state) benchmark::DoNotOptimize(dulox_config::encode(c));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
  // Encoded once outside the loop, so only decoding is timed.
  const nlohmann::json valor = dulox_config::encode(rica());
  for (auto _ : state) benchmark::DoNotOptimize(dulox_config::decode(valor));
}
BENCHMARK(BM_Decode);

void BM_Parse(benchmark::State& state) {
  const std::string texto = dulox_config::encode(rica()).dump(2);
  // Argument 1 rejects duplicate keys and 0 lets the last one win; both run on the same text, so
  // their difference is the cost of the check.
  const auto modo = state.range(0) ? dulox_config::detail::Duplicadas::Rechazar
                                   : dulox_config::detail::Duplicadas::UltimaGana;
  for (auto _ : state) benchmark::DoNotOptimize(dulox_config::detail::parsear(texto, modo));
  // Total bytes over all iterations, from which the library reports throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texto.size()));
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1);

void BM_DiffSparse(benchmark::State& state) {
  const nlohmann::json base = dulox_config::encode(DuloxConfig::defaults());
  const nlohmann::json completo = dulox_config::encode(rica());
  for (auto _ : state) benchmark::DoNotOptimize(dulox_config::detail::diff_sparse(base, completo));
}
BENCHMARK(BM_DiffSparse);

void BM_Save(benchmark::State& state) {
  Directorio dir;
  const DuloxConfig c = rica();
  // Directorio has already saved once, so each iteration replaces existing files.
  for (auto _ : state) benchmark::DoNotOptimize(c.save());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

}  // namespace
