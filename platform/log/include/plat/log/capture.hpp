// A sink that keeps copies of every event, for tests that check what a
// library reports. ScopedCapture installs one for its lifetime and puts the
// previous sink back afterwards.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plat/log/facade.hpp"

namespace plat::log {

struct Record {
  Level level;
  std::string target;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;

  // Value of the first field named `name`, if any.
  [[nodiscard]] std::optional<std::string> field(std::string_view name) const;
};

class CaptureSink final : public Sink {
 public:
  void write(const Event& event) noexcept override;
  [[nodiscard]] std::vector<Record> records() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

class ScopedCapture {
 public:
  ScopedCapture();
  ~ScopedCapture();
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;

  [[nodiscard]] std::vector<Record> records() const { return sink_->records(); }
  void clear() { sink_->clear(); }

 private:
  std::shared_ptr<CaptureSink> sink_;
  std::shared_ptr<Sink> previous_;
};

}  // namespace plat::log
