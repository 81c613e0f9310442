// The application's calls as the runtime's core makes them: one table per
// application type, whose entries convert between the application's own types
// and the erased ones the core works with: the model in a ModelBox, messages
// as AnyMsg (the form the view handlers already carry them in), views as
// nodes. Everything else of the runtime compiles once, in the library.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "nivora_compositor/view/message.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_ui/a11y_event.hpp"
#include "nivora_ui/app.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/model_box.hpp"
#include "nivora_ui/user_event.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_ui::eventloop {

using nivora_compositor::view::AnyMsg;
using nivora_compositor::view::NodePtr;

// `handle` is the runtime's Handle<A::Msg>.
struct AppTable {
  std::string (*title)();
  void (*init)(ModelBox& model, const void* handle);
  // The model is taken out, the box emptied while `update` runs, and the
  // next model put in.
  void (*update)(ModelBox& model, AnyMsg msg, const void* handle);
  NodePtr (*view)(const ModelBox& model);
  std::optional<NodePtr> (*view_overlay)(const ModelBox& model);
  std::optional<AnyMsg> (*on_key)(const ModelBox& model, const KeyEvent& key);
  std::optional<AnyMsg> (*on_ime)(const ModelBox& model, const ImeEvent& ime);
  std::optional<AnyMsg> (*on_file_drop)(const ModelBox& model, std::filesystem::path path);
  // What the accessibility adapter posts through: the handle's proxy, tagged
  // as an A11yEvent. The runtime always runs with a proxy handle.
  std::function<void(A11yEvent)> (*a11y_poster)(const void* handle);
};

template <App A>
struct AppEntries {
  using Msg = typename A::Msg;
  using Model = typename A::Model;

  static const Handle<Msg>& handle_of(const void* handle) { return *static_cast<const Handle<Msg>*>(handle); }
  static std::optional<AnyMsg> erased(std::optional<Msg> msg) {
    if (!msg) return std::nullopt;
    return AnyMsg(std::move(*msg));
  }

  static std::string title() { return std::string(std::string_view(A::title())); }
  static void init(ModelBox& model, const void* handle) { model.emplace<Model>(A::init(handle_of(handle))); }
  static void update(ModelBox& box, AnyMsg msg, const void* handle) {
    Model model = std::move(box.as<Model>());
    box.reset();
    box.emplace<Model>(A::update(std::move(model), std::move(msg).template as<Msg>(), handle_of(handle)));
  }
  static NodePtr view(const ModelBox& model) { return A::view(model.as<Model>()).into_node(); }
  static std::optional<NodePtr> view_overlay(const ModelBox& model) {
    auto view = A::view_overlay(model.as<Model>());
    if (!view) return std::nullopt;
    return std::move(*view).into_node();
  }
  static std::optional<AnyMsg> on_key(const ModelBox& model, const KeyEvent& key) {
    return erased(A::on_key(model.as<Model>(), key));
  }
  static std::optional<AnyMsg> on_ime(const ModelBox& model, const ImeEvent& ime) {
    return erased(A::on_ime(model.as<Model>(), ime));
  }
  static std::optional<AnyMsg> on_file_drop(const ModelBox& model, std::filesystem::path path) {
    return erased(nivora_ui::on_file_drop<A>(model.as<Model>(), std::move(path)));
  }
  static std::function<void(A11yEvent)> a11y_poster(const void* handle) {
    const Handle<Msg>& h = handle_of(handle);
    const auto* proxy = std::get_if<Proxy<Msg>>(&h.sender);
    if (std::holds_alternative<typename Handle<Msg>::Inert>(h.sender)) INVARIANT(false, "resumed sin event loop real");
    if (std::holds_alternative<typename Handle<Msg>::Lifted>(h.sender))
      INVARIANT(false, "el runtime nunca corre con un handle lifteado");
    return [proxy = *proxy](A11yEvent event) { (void)proxy.post(UserEvent<Msg>(std::move(event))); };
  }
};

template <App A>
inline constexpr AppTable kAppTable{
    &AppEntries<A>::title,    &AppEntries<A>::init,   &AppEntries<A>::update,       &AppEntries<A>::view,
    &AppEntries<A>::view_overlay, &AppEntries<A>::on_key, &AppEntries<A>::on_ime, &AppEntries<A>::on_file_drop,
    &AppEntries<A>::a11y_poster,
};

// The table with the handle its calls receive.
struct AppCalls {
  const AppTable* table = nullptr;
  const void* handle = nullptr;

  template <App A>
  [[nodiscard]] static AppCalls of(const Handle<typename A::Msg>& handle) {
    return AppCalls{&kAppTable<A>, &handle};
  }

  [[nodiscard]] std::string title() const { return table->title(); }
  void init(ModelBox& model) const { table->init(model, handle); }
  void update(ModelBox& model, AnyMsg msg) const { table->update(model, std::move(msg), handle); }
  [[nodiscard]] NodePtr view(const ModelBox& model) const { return table->view(model); }
  [[nodiscard]] std::optional<NodePtr> view_overlay(const ModelBox& model) const {
    return table->view_overlay(model);
  }
  [[nodiscard]] std::optional<AnyMsg> on_key(const ModelBox& model, const KeyEvent& key) const {
    return table->on_key(model, key);
  }
  [[nodiscard]] std::optional<AnyMsg> on_ime(const ModelBox& model, const ImeEvent& ime) const {
    return table->on_ime(model, ime);
  }
  [[nodiscard]] std::optional<AnyMsg> on_file_drop(const ModelBox& model, std::filesystem::path path) const {
    return table->on_file_drop(model, std::move(path));
  }
  [[nodiscard]] std::function<void(A11yEvent)> a11y_poster() const { return table->a11y_poster(handle); }
};

}  // namespace nivora_ui::eventloop
