// Backing for a buffer about to be written whole, asked of the system in one
// call. Otherwise each page is backed when it is first written: a trap that
// costs microseconds (tens of them on some virtual machines), which a buffer
// of megabytes pays thousands of times.
#pragma once

#include <cstddef>

namespace plat::base {

// Backs the whole pages of [data, data + bytes) with memory now, keeping
// what they hold. Only a hint: false where the system lacks the call or the
// range holds fewer than 16 whole pages, and nothing changes then.
bool prefault(void* data, std::size_t bytes) noexcept;

// Room for `n` items in `c`, a vector or a string about to be filled, backed
// at once; and for `more` after them, backed only as they are written, so
// that it can grow that far in place.
template <class Container>
void reserve_backed(Container& c, std::size_t n, std::size_t more = 0) {
  c.reserve(n + more);
  prefault(c.data(), n * sizeof(typename Container::value_type));
}

}  // namespace plat::base
