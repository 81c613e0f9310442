// The shared configuration record, its defaults and the operations on it.
//
// DuloxConfig is a plain value: it owns all its strings, lists and maps, and
// copies share nothing. A default-constructed DuloxConfig holds the built-in
// defaults. Maps are ordered by the bytes of their keys, like JSON objects.
//
// Reading (load, load_layer) never creates, changes or deletes a file and
// never fails: unreadable or undecodable files fall back as documented.
// Saving writes a layer back as the difference from the layers below it.
// Every operation may run on several threads at once; none keeps state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dulox_config/error.hpp"

namespace dulox_config {

using ModuleMap = std::map<std::string, bool, std::less<>>;
using RouteMap = std::map<std::string, std::string, std::less<>>;

[[nodiscard]] std::string default_theme_variant();  // "aurora"
[[nodiscard]] std::string default_accent();         // "morvak"
[[nodiscard]] std::string default_lang();           // "es-PE"
[[nodiscard]] ModuleMap default_modules();          // the six module switches, all on

// The layers, numbered as stored. The system layer has no file here.
enum class Capa : std::uint8_t {
  Sistema = 0,
  Usuario = 1,   // "config.json"
  Contexto = 2,  // "context.json"
};

// One LLM connection: five free texts.
struct LlmSettings {
  std::string backend;
  std::string model;
  std::string api_key;
  std::string endpoint;
  std::string alcance;

  // Whether a backend is chosen (non-blank after trimming); other fields are not looked at.
  [[nodiscard]] bool is_set() const;

  bool operator==(const LlmSettings&) const = default;
};

// A further named connection; stored as `nombre` beside the five fields.
struct NamedLlm {
  std::string nombre;
  LlmSettings llm;

  bool operator==(const NamedLlm&) const = default;
};

struct SemanticSettings {
  bool enabled = false;
  std::string socket;
  std::uint64_t dim = 0;

  bool operator==(const SemanticSettings&) const = default;
};

struct VozSettings {
  std::string stt;
  std::string tts;
  std::string llamado;
  bool wake = false;
  bool manos_libres = false;

  // The trimmed wake word, or "lurvi" when it is blank. Views the stored text.
  [[nodiscard]] std::string_view effective_llamado() const;

  bool operator==(const VozSettings&) const = default;
};

// The AI section: a principal connection, further named ones, and routes from
// roles and applications to connection names.
//
// Names are compared byte for byte. The principal is addressed by its label
// (trimmed `principal_nombre`, or "principal" when blank), never through
// `ias`; when `ias` holds a name twice, lookups take the first. Operations that
// refuse a change return false (or nullopt) and leave the section untouched.
// Returned pointers and references point into this value and stay valid until
// it changes.
struct AiConfig {
  LlmSettings llm;
  std::string principal_nombre;
  std::vector<NamedLlm> ias;
  RouteMap por_rol;
  RouteMap por_app;
  SemanticSettings semantic;
  VozSettings voz;

  [[nodiscard]] std::string principal_label() const;
  // The principal label, then every entry's name as stored.
  [[nodiscard]] std::vector<std::string> nombres() const;
  [[nodiscard]] const LlmSettings* por_nombre(std::string_view nombre) const;
  // `base` trimmed ("IA" when blank), numbered " 2", " 3", ... while taken.
  [[nodiscard]] std::string nombre_ia_unico(std::string_view base) const;
  // Appends an empty connection under a fresh name and returns the name.
  std::string agregar_ia();
  // Appends a copy of the named connection as "<nombre> copia" (made unique).
  std::optional<std::string> duplicar_ia(std::string_view nombre);
  // Removes an entry and every route to it; the principal cannot be removed.
  bool eliminar_ia(std::string_view nombre);
  // Renames a connection (the principal included) and rewrites the routes to it.
  bool renombrar_ia(std::string_view viejo, std::string_view nuevo);
  // Sets "backend", "model", "api_key" or "endpoint" of one connection.
  bool set_ia_campo(std::string_view nombre, std::string_view campo, std::string_view valor);
  // Swaps an entry with the principal; the old principal takes the entry's place.
  bool hacer_principal(std::string_view nombre);
  // The connection serving an application (first) or a role; the principal otherwise.
  [[nodiscard]] const LlmSettings& resolve(std::optional<std::string_view> rol,
                                           std::optional<std::string_view> app) const;

  bool operator==(const AiConfig&) const = default;
};

struct CuotaSettings {
  std::string certificador_bin;
  std::uint64_t historias = 0;

  bool operator==(const CuotaSettings&) const = default;
};

// Input settings: the wheel direction of the mouse and of the touchpad.
struct EntradaConfig {
  std::string rueda_raton;
  std::string rueda_touchpad;

  // True exactly when the setting, trimmed of Unicode white space, is "natural".
  [[nodiscard]] bool raton_natural() const;
  [[nodiscard]] bool touchpad_natural() const;

  bool operator==(const EntradaConfig&) const = default;
};

struct FerrinSettings {
  bool reactiva = true;
  bool titila_idle = true;

  bool operator==(const FerrinSettings&) const = default;
};

struct AgenteSettings {
  std::string perfil;
  std::optional<bool> observe;
  std::optional<bool> compositor;
  std::optional<bool> control_plane;
  std::optional<bool> deploy;
  std::optional<bool> unit_restart;
  std::optional<bool> identity_bus;
  std::optional<bool> network;
  std::optional<bool> root;
  std::string vencimiento;
  std::string sesion;
  std::uint64_t concedido_en = 0;
  bool revocado = false;
  bool exigir_firma = false;
  std::vector<std::string> autoridades;
  std::string concesion_path;
  std::vector<std::uint64_t> escritorios;
  std::vector<std::string> unidades;
  std::vector<std::string> deploy_origenes;
  std::vector<std::string> deploy_destinos;
  std::vector<std::string> equipos;

  bool operator==(const AgenteSettings&) const = default;
};

struct DuloxConfig {
  std::string theme_variant = default_theme_variant();
  std::string accent = default_accent();
  std::string lang = default_lang();
  bool timefmt_24h = true;
  bool confirmar_destructivas = true;
  ModuleMap modules = default_modules();
  bool dientes_outside = false;
  bool sidebar_docked = true;
  std::uint8_t lurvi_opacidad = 92;
  std::string wallpaper_provider;
  std::uint32_t wallpaper_interval_hours = 6;
  std::string wallpaper_kind;
  std::string wallpaper_anim_path;
  std::string wallpaper_procedural;
  AiConfig ai;
  CuotaSettings cuota;
  EntradaConfig entrada;
  FerrinSettings ferrin;
  AgenteSettings agente;

  // The record of built-in defaults (the same as DuloxConfig{}).
  [[nodiscard]] static DuloxConfig defaults() { return DuloxConfig{}; }

  // A module is enabled unless `modules` maps its name to false.
  [[nodiscard]] bool module_enabled(std::string_view module) const;
  // Flips a listed switch; an unlisted module (implicitly on) is stored as off.
  void toggle_module(std::string_view module);

  // The effective configuration: defaults, user layer, credentials file and
  // context layer deep-merged in that order. When the merged value does not
  // decode, the defaults.
  [[nodiscard]] static DuloxConfig load();
  // One layer file decoded alone over the record's defaults; nullopt for
  // Sistema, without a configuration directory, or when the file is missing,
  // unreadable, not JSON, names a key twice in one object, or does not decode
  // (the last three with a warning event).
  [[nodiscard]] static std::optional<DuloxConfig> load_layer(Capa capa);

  // The user layer's file ("config.json").
  [[nodiscard]] static std::optional<std::filesystem::path> path();
  // A layer's file; nullopt for Sistema or without a configuration directory.
  [[nodiscard]] static std::optional<std::filesystem::path> path_for(Capa capa);

  // save_to(Capa::Usuario).
  [[nodiscard]] std::expected<std::filesystem::path, ConfigError> save() const;
  // Writes the values that differ from the layers below `capa` into its file;
  // for the user layer, secret-named values go to "credenciales.json" instead
  // (rewritten whole, or deleted when there are none). Files are written
  // 0600 through a flushed temporary of their own and renamed into place,
  // so a failed or killed save leaves the old file whole. Returns the layer
  // file's path.
  [[nodiscard]] std::expected<std::filesystem::path, ConfigError> save_to(Capa capa) const;

  bool operator==(const DuloxConfig&) const = default;
};

// The per-user configuration directory: $XDG_CONFIG_HOME when absolute, else
// $HOME/.config (HOME must be absolute), then "dulox"; nullopt when neither
// gives one.
[[nodiscard]] std::optional<std::filesystem::path> config_dir();
[[nodiscard]] std::optional<std::filesystem::path> user_config_path();     // ".../config.json"
[[nodiscard]] std::optional<std::filesystem::path> context_config_path();  // ".../context.json"
[[nodiscard]] std::optional<std::filesystem::path> credentials_path();     // ".../credenciales.json"

}  // namespace dulox_config
