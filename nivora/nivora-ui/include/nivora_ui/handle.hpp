// Handle<Msg>: the cloneable sender of messages into the UI loop, given to
// `App::init` and `App::update`.
//
// Three forms of sender:
//   Proxy   the event loop's proxy; the only form the runtime creates and runs with.
//   Inert   sends nothing: for running application code without a loop.
//   Lifted  a shared thread-safe callback that receives each message in place
//           of the loop (never used by the runtime either).
// `quit_flag`, when present, is set by `quit`; the runtime's own handle has
// none.
//
// Threads: a handle may be copied to and used from any thread.
// `spawn_periodic` starts one detached thread per call that waits the
// interval on the loop's proxy, builds a message and posts it; it ends as soon
// as the loop closes (the wait wakes at once) or the first time posting fails.
// With a Lifted sender it sleeps the interval and runs until the process
// ends. A program that ends the process while such threads may still post
// must not run static destructors under them: write, flush and `_Exit`.
#pragma once

#include <atomic>
#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "nivora_ui/user_event.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_ui {

namespace detail {
// Periodic threads of proxy handles still running: `run` lets them end before
// it returns, so that none is left when the program exits.
extern std::atomic<int> HILOS_PERIODICOS;
struct FinDeHilo {
  FinDeHilo() = default;
  FinDeHilo(const FinDeHilo&) = delete;
  FinDeHilo& operator=(const FinDeHilo&) = delete;
  ~FinDeHilo() { HILOS_PERIODICOS.fetch_sub(1); }
};
// Waits up to `limit` for the periodic threads of proxy handles to end.
void esperar_hilos_periodicos(std::chrono::milliseconds limit);
}  // namespace detail

template <class Msg>
class Handle {
 public:
  struct Inert {};
  using Lifted = std::shared_ptr<const std::function<void(Msg)>>;
  using Sender = std::variant<Proxy<Msg>, Inert, Lifted>;

  Sender sender;
  std::shared_ptr<std::atomic<bool>> quit_flag;

  [[nodiscard]] static Handle proxy(Proxy<Msg> proxy) { return Handle{Sender(std::move(proxy)), nullptr}; }
  [[nodiscard]] static Handle inert(std::shared_ptr<std::atomic<bool>> quit_flag = nullptr) {
    return Handle{Sender(Inert{}), std::move(quit_flag)};
  }
  [[nodiscard]] static Handle lifted(std::function<void(Msg)> callback,
                                     std::shared_ptr<std::atomic<bool>> quit_flag = nullptr) {
    return Handle{Sender(std::make_shared<const std::function<void(Msg)>>(std::move(callback))),
                  std::move(quit_flag)};
  }

  // Every `interval`, `produce()` builds a message that goes into the loop.
  // The first one arrives one interval after the call; the interval is slept
  // again after each post.
  template <class F>
    requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, Msg>
  void spawn_periodic(std::chrono::nanoseconds interval, F produce) const {
    if (const auto* proxy = std::get_if<Proxy<Msg>>(&sender)) {
      lanzar(/*contado=*/true, [proxy = *proxy, interval, produce = std::move(produce)]() mutable {
        const detail::FinDeHilo fin;
        for (;;) {
          // A loop that goes away during the sleep would refuse the next
          // post: the thread ends at once instead.
          if (proxy.wait_closed_for(interval)) return;
          auto posted = proxy.post(UserEvent<Msg>(evento::MsgEvent<Msg>{Msg(produce())}));
          if (!posted) return;  // the loop is gone; the refused event is dropped here
        }
      });
    } else if (const auto* lifted = std::get_if<Lifted>(&sender)) {
      lanzar(/*contado=*/false, [callback = *lifted, interval, produce = std::move(produce)]() mutable {
        for (;;) {
          std::this_thread::sleep_for(interval);
          (*callback)(Msg(produce()));
        }
      });
    }
  }

  // Sets the quit flag if there is one; with a proxy, also asks the loop to
  // end (a loop that is already gone is not an error). Callable from any
  // thread; `update` returns normally after calling it. The loop ends when
  // it handles the request, so whatever was posted or queued before it (a
  // held key's repeats, posted messages) still reaches the application: an
  // application that must answer its quit once keeps that in its model.
  void quit() const {
    if (quit_flag) quit_flag->store(true, std::memory_order_seq_cst);
    if (const auto* proxy = std::get_if<Proxy<Msg>>(&sender)) (void)proxy->post(UserEvent<Msg>(evento::Quit{}));
  }

 private:
  // `contado`: the body ends with a FinDeHilo of its own.
  template <class Body>
  static void lanzar(bool contado, Body body) {
    if (contado) detail::HILOS_PERIODICOS.fetch_add(1);
    try {
      std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
      if (contado) detail::HILOS_PERIODICOS.fetch_sub(1);
      INVARIANT(false, "failed to spawn thread");
    }
  }
};

}  // namespace nivora_ui
