// TRY(expr): evaluate an std::expected; on error return its error from the
// enclosing function (which must return a compatible std::expected), else yield
// the value. Uses a GNU statement expression, which g++ and clang support.
#pragma once

#include <expected>
#include <utility>

#define TRY(expr)                                                        \
  ({                                                                     \
    auto&& try_result_ = (expr);                                         \
    if (!try_result_) [[unlikely]]                                       \
      return std::unexpected(std::move(try_result_).error());            \
    std::move(try_result_).value();                                      \
  })

// TRY_VOID(expr): the same for std::expected<void, E>.
#define TRY_VOID(expr)                                                   \
  do {                                                                   \
    auto&& try_result_ = (expr);                                         \
    if (!try_result_) [[unlikely]]                                       \
      return std::unexpected(std::move(try_result_).error());            \
  } while (false)
