/*
 * Checks the facade and the capturing sink together: delivery, copying, nesting and use from
 * several threads. The sink is process-wide, so each test that captures relies on ScopedCapture to
 * leave none installed for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "plat/log/log.hpp"

namespace {

using namespace plat::log;

TEST(Log, NoSinkByDefaultAndEventsGoNowhere) {
  EXPECT_FALSE(has_sink());
  warn("test", "nobody listens", {{"k", "v"}});  // must not crash
}

TEST(Log, CaptureKeepsLevelTargetMessageAndFieldsInOrder) {
  ScopedCapture capture;
  ASSERT_TRUE(has_sink());
  std::string temporary = "built on the fly";
  // The concatenated string dies at the end of this statement, so the later check passes only if
  // the sink copied it.
  warn("dulox_config", "something failed", {{"path", "/x/y"}, {"error", temporary + "!"}});
  info("other", "second");

  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, Level::Warn);
  EXPECT_EQ(records[0].target, "dulox_config");
  EXPECT_EQ(records[0].message, "something failed");
  ASSERT_EQ(records[0].fields.size(), 2u);
  EXPECT_EQ(records[0].fields[0].first, "path");
  EXPECT_EQ(records[0].field("error"), "built on the fly!");
  EXPECT_EQ(records[0].field("missing"), std::nullopt);
  EXPECT_EQ(records[1].level, Level::Info);
  EXPECT_TRUE(records[1].fields.empty());
}

TEST(Log, ScopedCaptureRestoresThePreviousSink) {
  {
    ScopedCapture outer;
    {
      ScopedCapture inner;
      warn("t", "to inner");
      // Read while inner is still alive, since its records go with it.
      EXPECT_EQ(inner.records().size(), 1u);
    }
    warn("t", "to outer");
    ASSERT_EQ(outer.records().size(), 1u);
    EXPECT_EQ(outer.records()[0].message, "to outer");
  }
  // No sink was installed before outer, so its end must restore none.
  EXPECT_FALSE(has_sink());
}

TEST(Log, EventsFromManyThreadsAreAllKept) {
  ScopedCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 250; ++i) warn("t", "x");
    });
  }
  // Joining first ensures that every write has finished; 4 threads of 250 events make 1000, and a
  // lost append would lower the count.
  for (auto& t : threads) t.join();
  EXPECT_EQ(capture.records().size(), 1000u);
}

TEST(Log, LevelNames) {
  EXPECT_EQ(to_string(Level::Error), "ERROR");
  EXPECT_EQ(to_string(Level::Warn), "WARN");
  EXPECT_EQ(to_string(Level::Trace), "TRACE");
}

}  // namespace
