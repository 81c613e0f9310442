#include "nivora_ui/eventloop/perf.hpp"

namespace nivora_ui::eventloop::perf {

thread_local double OTROS = 0;
thread_local std::optional<std::chrono::steady_clock::time_point> FIN_PREVIO;
std::atomic<std::uint64_t> RETENIDOS{0};
std::atomic<std::uint64_t> OCLUIDOS{0};

std::optional<std::size_t> interval() { return std::nullopt; }

std::optional<std::size_t> boundary_hint() { return std::nullopt; }

CronometroOtros::CronometroOtros() {
  if (interval()) inicio_ = std::chrono::steady_clock::now();
}

CronometroOtros::~CronometroOtros() {
  if (!inicio_) return;
  const auto elapsed = std::chrono::steady_clock::now() - *inicio_;
  OTROS += std::chrono::duration<double, std::micro>(elapsed).count();
}

}  // namespace nivora_ui::eventloop::perf
