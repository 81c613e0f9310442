/*
 * Exercises channel() through its two ends: what tx sends, rx receives, until no sender is left
 * and the channel closes. try_recv and recv_for report Timeout or Closed, while recv yields
 * nullopt after closing. Several tests end one side early by moving it into a local of an inner
 * block, since a structured binding otherwise lives until the test returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/chan/chan.hpp"

namespace {

using namespace std::chrono_literals;
using plat::chan::channel;
using plat::chan::RecvError;

TEST(Chan, MessagesArriveInOrder) {
  auto [tx, rx] = channel<int>();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(i));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rx.recv(), i);
}

TEST(Chan, ClosesOnlyWhenTheLastSenderIsGoneAndAfterDraining) {
  auto [tx, rx] = channel<std::string>();
  auto copy = tx;
  {
    auto moved = std::move(tx);  // a moved-from sender does not count
  }
  // Empty but not closed: copy still counts as a sender, so the error is Timeout.
  EXPECT_EQ(rx.try_recv().error(), RecvError::Timeout);
  copy.send("last words");
  {
    auto gone = std::move(copy);
  }
  // The queued message is still delivered, then the channel reports closed.
  EXPECT_EQ(rx.recv_for(1s).value(), "last words");
  EXPECT_EQ(rx.recv_for(1s).error(), RecvError::Closed);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.try_recv().error(), RecvError::Closed);
}

TEST(Chan, TimeoutAndClosedAreTold) {
  auto [tx, rx] = channel<int>();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rx.recv_for(30ms).error(), RecvError::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  { auto gone = std::move(tx); }
  EXPECT_EQ(rx.recv_for(10s).error(), RecvError::Closed);  // at once, not after 10 s
}

TEST(Chan, ErrorsReadAsText) {
  std::ostringstream out;
  out << RecvError::Timeout << " | " << RecvError::Closed;
  EXPECT_EQ(out.str(), "channel: no message before the wait ended | channel: closed, every sender is gone");
}

TEST(Chan, BlockedReceiverWakesWhenTheLastSenderGoesAway) {
  auto [tx, rx] = channel<int>();
  // Moved to the heap so that reset() on the other thread destroys the only sender while recv()
  // may be waiting.
  auto holder = std::make_unique<plat::chan::Sender<int>>(std::move(tx));
  std::thread dropper([&] {
    std::this_thread::sleep_for(20ms);
    holder.reset();
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
  dropper.join();
}

TEST(Chan, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = channel<std::unique_ptr<int>>();
  ASSERT_TRUE(tx.send(std::make_unique<int>(1)));
  { auto gone = std::move(rx); }  // queued message released with it
  EXPECT_FALSE(tx.send(std::make_unique<int>(2)));
}

TEST(Chan, ManyProducersLoseNothing) {
  auto [tx, rx] = channel<int>();
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    // The init-capture copies tx on this thread before the producer starts, so dropping tx below
    // cannot close the channel early.
    producers.emplace_back([sender = tx, t]() mutable {
      for (int i = 0; i < kEach; ++i) sender.send(t * kEach + i);
    });
  }
  { auto ours = std::move(tx); }
  long long sum = 0;
  int count = 0;
  // Ends only when each sender is gone; had tx been kept, recv() would wait forever after the last
  // message.
  while (auto v = rx.recv()) {
    sum += *v;
    ++count;
  }
  for (auto& p : producers) p.join();
  // Producer t sends t * 2000 up to t * 2000 + 1999, so together they cover 0 to 7999 once each
  // and the sum is 8000 * 7999 / 2 = 31996000.
  constexpr long long n = kThreads * kEach;
  EXPECT_EQ(count, n);
  EXPECT_EQ(sum, n * (n - 1) / 2);
}

TEST(Chan, CopyAssignmentKeepsTheCountRight) {
  auto [a, rx] = channel<int>();
  auto [b, other_rx] = channel<int>();
  auto c = a;
  c = b;  // releases one count on the first channel, adds one on the second
  { auto gone = std::move(a); }
  EXPECT_EQ(rx.try_recv().error(), RecvError::Closed);
  { auto gone = std::move(b); }
  EXPECT_EQ(other_rx.try_recv().error(), RecvError::Timeout);  // c still holds it
  // With b gone, c is the only sender here; releasing its count before taking the new one would
  // close the channel.
  c = c;  // self-assignment changes nothing
  EXPECT_TRUE(c.send(7));
  EXPECT_EQ(other_rx.recv(), 7);
}

}  // namespace
