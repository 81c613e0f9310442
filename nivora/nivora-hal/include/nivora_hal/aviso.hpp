// The notice writer: every notice of the toolkit's runtime and GPU layer is
// one line on standard error, written through `escribir`.
//
// A message is a format template with its arguments, formatted only when the
// writer speaks; the writer appends exactly one line feed. Lines from several
// threads never mix. When standard error turns out to be a broken pipe (its
// reader went away) the writer falls silent for the rest of the process; any
// other failure loses only that notice. Nothing is ever reported to the
// caller.
//
// A process killed by SIGPIPE would never see the broken pipe: the writer
// ignores SIGPIPE (unless the program installed a handler of its own) before
// its first write, and `ignorar_sigpipe` lets the toolkit do it at start.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

namespace nivora_hal::aviso {

namespace detail {
extern std::atomic<bool> ENMUDECIDO;
void emitir(std::string_view linea) noexcept;
}  // namespace detail

template <typename... Args>
void escribir(fmt::format_string<Args...> plantilla, Args&&... args) noexcept {
  if (detail::ENMUDECIDO.load(std::memory_order_relaxed)) return;
  try {
    fmt::memory_buffer linea;
    fmt::format_to(std::back_inserter(linea), plantilla, std::forward<Args>(args)...);
    detail::emitir(std::string_view(linea.data(), linea.size()));
  } catch (...) {
    // A notice that cannot even be formatted (out of memory) is lost.
  }
}

// Whether a broken pipe has silenced the writer.
[[nodiscard]] bool enmudecido() noexcept;

// Sets SIGPIPE to be ignored when it still has its default action; safe to
// call more than once.
void ignorar_sigpipe() noexcept;

}  // namespace nivora_hal::aviso
