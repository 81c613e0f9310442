/*
 * Turns borrowed log events into owned records that tests can read after the emitting call has
 * returned. One mutex guards the list, and readers get a copy of it. ScopedCapture objects must
 * end in reverse order of creation, or the wrong sink is put back.
 */
#include "plat/log/capture.hpp"

namespace plat::log {

std::optional<std::string> Record::field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

void CaptureSink::write(const Event& event) noexcept {
  try {
    Record record{event.level, std::string(event.target), std::string(event.message), {}};
    record.fields.reserve(event.fields.size());
    for (const Field& f : event.fields) record.fields.emplace_back(f.name, f.value);
    // Locked only after the strings are copied, so emitting threads wait just for the append.
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  } catch (...) {
    // Out of memory while logging: the event is dropped, never the program.
  }
}

std::vector<Record> CaptureSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void CaptureSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

// sink_ is declared before previous_ and so is initialised first; install_sink depends on that.
ScopedCapture::ScopedCapture() : sink_(std::make_shared<CaptureSink>()), previous_(install_sink(sink_)) {}

ScopedCapture::~ScopedCapture() { install_sink(std::move(previous_)); }

}  // namespace plat::log
