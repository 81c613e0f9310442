// The field table of every record: names, positions and when a field is
// written, described once and walked by both the decoder and the encoder.
//
// describir(v, record) calls v(name, field) for each field in table order (the
// position of a field in the array form is its order here); a field written
// only when not empty passes Escrito::SiNoVacio. Optional switches are always
// written only when present. NamedLlm has no table: it is flattened by hand.
#pragma once

#include <concepts>
#include <type_traits>

#include "dulox_config/config.hpp"

namespace dulox_config::detail {

enum class Escrito : bool { Siempre, SiNoVacio };

template <class S, class T>
concept Es = std::same_as<std::remove_const_t<S>, T>;

template <class V, Es<LlmSettings> S>
void describir(V& v, S& s) {
  v("backend", s.backend);
  v("model", s.model);
  v("api_key", s.api_key);
  v("endpoint", s.endpoint);
  v("alcance", s.alcance);
}

template <class V, Es<SemanticSettings> S>
void describir(V& v, S& s) {
  v("enabled", s.enabled);
  v("socket", s.socket);
  v("dim", s.dim);
}

template <class V, Es<VozSettings> S>
void describir(V& v, S& s) {
  v("stt", s.stt);
  v("tts", s.tts);
  v("llamado", s.llamado);
  v("wake", s.wake);
  v("manos_libres", s.manos_libres);
}

template <class V, Es<AiConfig> S>
void describir(V& v, S& s) {
  v("llm", s.llm);
  v("principal_nombre", s.principal_nombre);
  v("ias", s.ias, Escrito::SiNoVacio);
  v("por_rol", s.por_rol, Escrito::SiNoVacio);
  v("por_app", s.por_app, Escrito::SiNoVacio);
  v("semantic", s.semantic);
  v("voz", s.voz);
}

template <class V, Es<CuotaSettings> S>
void describir(V& v, S& s) {
  v("certificador_bin", s.certificador_bin);
  v("historias", s.historias);
}

template <class V, Es<EntradaConfig> S>
void describir(V& v, S& s) {
  v("rueda_raton", s.rueda_raton);
  v("rueda_touchpad", s.rueda_touchpad);
}

template <class V, Es<FerrinSettings> S>
void describir(V& v, S& s) {
  v("reactiva", s.reactiva);
  v("titila_idle", s.titila_idle);
}

template <class V, Es<AgenteSettings> S>
void describir(V& v, S& s) {
  v("perfil", s.perfil);
  v("observe", s.observe);
  v("compositor", s.compositor);
  v("control_plane", s.control_plane);
  v("deploy", s.deploy);
  v("unit_restart", s.unit_restart);
  v("identity_bus", s.identity_bus);
  v("network", s.network);
  v("root", s.root);
  v("vencimiento", s.vencimiento);
  v("sesion", s.sesion);
  v("concedido_en", s.concedido_en);
  v("revocado", s.revocado);
  v("exigir_firma", s.exigir_firma);
  v("autoridades", s.autoridades);
  v("concesion_path", s.concesion_path);
  v("escritorios", s.escritorios, Escrito::SiNoVacio);
  v("unidades", s.unidades, Escrito::SiNoVacio);
  v("deploy_origenes", s.deploy_origenes, Escrito::SiNoVacio);
  v("deploy_destinos", s.deploy_destinos, Escrito::SiNoVacio);
  v("equipos", s.equipos, Escrito::SiNoVacio);
}

template <class V, Es<DuloxConfig> S>
void describir(V& v, S& s) {
  v("theme_variant", s.theme_variant);
  v("accent", s.accent);
  v("lang", s.lang);
  v("timefmt_24h", s.timefmt_24h);
  v("confirmar_destructivas", s.confirmar_destructivas);
  v("modules", s.modules);
  v("dientes_outside", s.dientes_outside);
  v("sidebar_docked", s.sidebar_docked);
  v("lurvi_opacidad", s.lurvi_opacidad);
  v("wallpaper_provider", s.wallpaper_provider);
  v("wallpaper_interval_hours", s.wallpaper_interval_hours);
  v("wallpaper_kind", s.wallpaper_kind);
  v("wallpaper_anim_path", s.wallpaper_anim_path);
  v("wallpaper_procedural", s.wallpaper_procedural);
  v("ai", s.ai);
  v("cuota", s.cuota);
  v("entrada", s.entrada);
  v("ferrin", s.ferrin);
  v("agente", s.agente);
}

// The records that have a table (and so an array form).
template <class T>
concept Registro = Es<T, LlmSettings> || Es<T, SemanticSettings> || Es<T, VozSettings> || Es<T, AiConfig> ||
                   Es<T, CuotaSettings> || Es<T, EntradaConfig> || Es<T, FerrinSettings> ||
                   Es<T, AgenteSettings> || Es<T, DuloxConfig>;

}  // namespace dulox_config::detail
