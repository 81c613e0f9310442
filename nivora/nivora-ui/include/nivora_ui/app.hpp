// The application contract the runtime drives.
//
// An application is a type with no instance: associated types `Msg` (the
// message: copyable, since the runtime clones the messages stored on view
// nodes, and movable to other threads, since periodic threads build them) and
// `Model` (the state, owned by the runtime), and static functions:
//
//   static std::string_view title();                         window title
//   static Model init(const Handle<Msg>&);                   the first model
//   static Model update(Model, Msg, const Handle<Msg>&);     the next model
//   static View<Msg> view(const Model&);                     the main view
//   static std::optional<View<Msg>> view_overlay(const Model&);   drawn above it
//   static std::optional<Msg> on_key(const Model&, const KeyEvent&);
//   static std::optional<Msg> on_ime(const Model&, const ImeEvent&);
//   static std::optional<Msg> on_file_drop(const Model&, std::filesystem::path);  optional
//
// Every call happens on the UI thread, only from the runtime. `init` runs once,
// on the first resume, after the window and the GPU stack exist, and again
// only if no model was kept. `update` consumes the model; a message returned
// by `on_key`, `on_ime` or `on_file_drop` goes to `update` at once. Without
// an `on_file_drop` of its own an application gets no message for dropped
// files. Key releases and repeats reach `on_key` like presses.
#pragma once

#include <concepts>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "nivora_compositor/view/view.hpp"
#include "nivora_entrada/ime_event.hpp"
#include "nivora_entrada/key_event.hpp"
#include "nivora_ui/handle.hpp"

namespace nivora_ui {

using nivora_compositor::view::View;
using nivora_entrada::ImeEvent;
using nivora_entrada::KeyEvent;

template <class A>
concept App = requires {
  typename A::Msg;
  typename A::Model;
} && std::copy_constructible<typename A::Msg> && std::move_constructible<typename A::Model> &&
              requires(typename A::Model model, const typename A::Model& borrowed, typename A::Msg msg,
                       const Handle<typename A::Msg>& handle, const KeyEvent& key, const ImeEvent& ime) {
                { A::title() } -> std::convertible_to<std::string_view>;
                { A::init(handle) } -> std::same_as<typename A::Model>;
                { A::update(std::move(model), std::move(msg), handle) } -> std::same_as<typename A::Model>;
                { A::view(borrowed) } -> std::same_as<View<typename A::Msg>>;
                { A::view_overlay(borrowed) } -> std::same_as<std::optional<View<typename A::Msg>>>;
                { A::on_key(borrowed, key) } -> std::same_as<std::optional<typename A::Msg>>;
                { A::on_ime(borrowed, ime) } -> std::same_as<std::optional<typename A::Msg>>;
              };

// Whether the application handles dropped files itself.
template <class A>
concept HandlesFileDrop = requires(const typename A::Model& model, std::filesystem::path path) {
  { A::on_file_drop(model, std::move(path)) } -> std::same_as<std::optional<typename A::Msg>>;
};

// `A::on_file_drop` when the application has one; otherwise the path is
// released and there is no message.
template <App A>
[[nodiscard]] std::optional<typename A::Msg> on_file_drop(const typename A::Model& model,
                                                          std::filesystem::path path) {
  if constexpr (HandlesFileDrop<A>) return A::on_file_drop(model, std::move(path));
  else return std::nullopt;
}

}  // namespace nivora_ui
