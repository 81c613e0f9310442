// Channel throughput: one thread sending, the benchmark thread receiving.
#include <benchmark/benchmark.h>

#include <thread>

#include "plat/chan/chan.hpp"

namespace {

void BM_SendRecvSameThread(benchmark::State& state) {
  auto [tx, rx] = plat::chan::channel<int>();
  for (auto _ : state) {
    // The message is queued before recv() looks, so the receiver never has to wait.
    tx.send(1);
    benchmark::DoNotOptimize(rx.recv());
  }
}
BENCHMARK(BM_SendRecvSameThread);

void BM_AcrossThreads(benchmark::State& state) {
  const auto n = state.range(0);
  for (auto _ : state) {
    auto [tx, rx] = plat::chan::channel<std::int64_t>();
    // The only sender moves into the thread, so the channel closes when the producer ends, and
    // that is what stops the recv() loop below. A sender kept here would leave it waiting forever.
    std::thread productor([sender = std::move(tx), n]() mutable {
      for (std::int64_t i = 0; i < n; ++i) sender.send(i);
    });
    std::int64_t suma = 0;
    while (auto v = rx.recv()) suma += *v;
    productor.join();
    benchmark::DoNotOptimize(suma);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AcrossThreads)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
