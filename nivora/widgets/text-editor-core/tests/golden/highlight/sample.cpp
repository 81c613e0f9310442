#pragma once
template <typename T> constexpr size_t size(const T& v) noexcept { return v.size(); }
auto p = nullptr; // none
