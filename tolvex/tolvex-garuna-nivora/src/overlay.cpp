#include "tolvex_garuna_nivora/overlay.hpp"

#include <array>

#include "nivora_widget_context_menu/context_menu.hpp"
#include "nivora_widget_edit_menu/menu.hpp"
#include "nivora_widget_select/select.hpp"
#include "tolvex_garuna_nivora/costado.hpp"
#include "vistas_interno.hpp"

namespace tolvex_garuna_nivora {

using namespace vistas;

nivora_widget_select::SelectPalette paleta_select(const Traje& traje) noexcept {
  nivora_widget_select::SelectPalette p;
  p.field = tono(traje, 3);
  p.field_open = tono(traje, 4);
  p.status_bg = tono(traje, 1);
  p.option_hover = tono(traje, 8);
  p.option_active = tono(traje, 7);
  p.text = tono(traje, 9);
  p.text_active = tono(traje, 9);
  p.muted = tono(traje, 10);
  p.placeholder = tono(traje, 11);
  p.error = tono(traje, 12);
  p.accent = tono(traje, 15);
  p.panel_bg = tono(traje, 13);
  p.border_open = tono(traje, 14);
  p.backdrop = Color{0.0f, 0.0f, 0.0f, 64.0f / 255.0f};
  p.panel = nivora_widget_panel::PanelStyle{tono(traje, 1), tono(traje, 15), 10, 0, 0.03f};
  p.radius = 10;
  return p;
}

namespace {

V lista_de_niveles(const Modelo& modelo, float ancho, float alto, Msg cierre) {
  static constexpr std::array<std::size_t, 5> ORDEN{0, 1, 2, 3, 4};
  const std::array<std::size_t, 1> elegido{indice_de_nivel(modelo.sesion.garuna)};
  nivora_widget_select::SelectMenu<Msg> menu{
      .status = {nivora_widget_select::SelectStatus::Ready{opciones_de_nivel()}},
      .on_dismiss = std::move(cierre),
      .order = ORDEN,
      .selected = elegido,
      .on_pick = nivora_compositor::view::SharedFn<Msg(std::size_t)>(
          [](std::size_t i) { return Msg{Msg::ElegirNivel{static_cast<std::uint32_t>(i)}}; }),
      .palette = paleta_select(traje_de(modelo.traje)),
      .x = modelo.ancla_niveles.x,
      .y = modelo.ancla_niveles.y,
      .window_w = ancho,
      .window_h = alto,
      .width = modelo.ancla_niveles.ancho,
  };
  return nivora_widget_select::select_menu_view(menu);
}

V menu_de_edicion(const Modelo& modelo, float ancho, float alto, Msg cierre) {
  namespace em = nivora_widget_edit_menu;
  const Tema& tema = traje_de(modelo.traje).tema;
  const auto banderas = em::EditFlags::from_editor(modelo.caja_garuna.editor, false);
  auto menu = em::edit_context_menu<Msg>(modelo.ancla_menu.x, modelo.ancla_menu.y, ancho, alto, tema, banderas,
                                         std::move(cierre), [](em::EditAction a) { return Msg{Msg::MenuEdicion{a}}; });
  return nivora_widget_context_menu::context_menu_view_ex(std::move(menu), nivora_widget_context_menu::ContextMenuOptions<Msg>{});
}

}  // namespace

std::optional<Msg> cierre_del_overlay(const Modelo& modelo) {
  if (modelo.niveles_abierto) return Msg::CerrarNiveles{};
  if (modelo.menu_abierto) return Msg::CerrarMenu{};
  return std::nullopt;
}

std::optional<V> overlay(const Modelo& modelo, float ancho, float alto) {
  // The backdrop closes with the same message as Escape does.
  auto cierre = cierre_del_overlay(modelo);
  if (!cierre) return std::nullopt;
  if (modelo.niveles_abierto) return lista_de_niveles(modelo, ancho, alto, std::move(*cierre));
  return menu_de_edicion(modelo, ancho, alto, std::move(*cierre));
}

}  // namespace tolvex_garuna_nivora
