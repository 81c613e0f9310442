// The compact record encoding: fields in declaration order, no names, tags or
// padding.
//
//   u8, i8, bool          one raw byte (a bool byte other than 0/1 is refused)
//   u16/u32/u64, size_t   unsigned LEB128 varint (at most 3, 5, 10 bytes)
//   i16/i32/i64           zigzag, then varint
//   float / double        IEEE-754 bits, little-endian
//   std::array<T, N>      N elements, no count (bytes raw)
//   vector, string, map   varint count, then the elements (texts must be UTF-8)
//   optional              0, or 1 followed by the value
//   variant / enum        varint u32 index, then the alternative's fields
//   record                its fields, described once with COMPACT_FIELDS
//
// Decoding never throws and never sizes memory from an unchecked count: a count
// that the remaining bytes could not hold fails as truncation. Bytes after the
// end of a record are ignored by from_bytes.
//
// Describing a record:
//   struct Intento { std::uint64_t garuna; std::uint32_t fecha;
//                    COMPACT_FIELDS(garuna, fecha) };
// Enumerations without data declare their number of values by ADL:
//   constexpr std::uint32_t compact_variant_count(Jugada) { return 6; }
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "plat/base/utf8.hpp"
#include "plat/compact/error.hpp"
#include "plat/compact/reader.hpp"
#include "plat/compact/writer.hpp"

#define COMPACT_FIELDS(...)                                                   \
  auto compact_fields() noexcept { return std::tie(__VA_ARGS__); }           \
  auto compact_fields() const noexcept { return std::tie(__VA_ARGS__); }

namespace plat::compact {

using Result = std::expected<void, Error>;

template <class T>
struct Codec;  // specialised below for every supported shape

namespace detail {

template <class T>
concept Record = requires(T& t, const T& c) {
  t.compact_fields();
  c.compact_fields();
};

template <class T>
concept PlainEnum = std::is_enum_v<T> && requires(T e) {
  { compact_variant_count(e) } -> std::convertible_to<std::uint32_t>;
};

template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};

template <class T>
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};

}  // namespace detail

template <class T>
void encode(Writer& w, const T& value) {
  Codec<T>::encode(w, value);
}

template <class T>
[[nodiscard]] Result decode(Reader& r, T& value) {
  return Codec<T>::decode(r, value);
}

// Lower bound of the encoded size of one T, used to vet element counts.
template <class T>
constexpr std::size_t min_size() {
  return Codec<T>::min_size;
}

// --- integers and floats ---------------------------------------------------

template <>
struct Codec<bool> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, bool v) { w.byte(v ? 1 : 0); }
  static Result decode(Reader& r, bool& v) {
    auto b = r.byte();
    if (!b) return std::unexpected(b.error());
    if (*b > 1) return std::unexpected(Error::InvalidBool);
    v = *b == 1;
    return {};
  }
};

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && sizeof(T) == 1)
struct Codec<T> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, T v) { w.byte(static_cast<std::uint8_t>(v)); }
  static Result decode(Reader& r, T& v) {
    auto b = r.byte();
    if (!b) return std::unexpected(b.error());
    v = static_cast<T>(*b);
    return {};
  }
};

template <class T>
  requires(std::unsigned_integral<T> && !std::same_as<T, bool> && sizeof(T) > 1)
struct Codec<T> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, T v) { w.varint(v); }
  static Result decode(Reader& r, T& v) {
    auto raw = r.varint(8 * sizeof(T));
    if (!raw) return std::unexpected(raw.error());
    v = static_cast<T>(*raw);
    return {};
  }
};

template <class T>
  requires(std::signed_integral<T> && sizeof(T) > 1)
struct Codec<T> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, T v) { w.zigzag(v); }
  static Result decode(Reader& r, T& v) {
    auto raw = r.zigzag(8 * sizeof(T));
    if (!raw) return std::unexpected(raw.error());
    v = static_cast<T>(*raw);
    return {};
  }
};

template <>
struct Codec<float> {
  static constexpr std::size_t min_size = 4;
  static void encode(Writer& w, float v) { w.f32(v); }
  static Result decode(Reader& r, float& v) {
    auto f = r.f32();
    if (!f) return std::unexpected(f.error());
    v = *f;
    return {};
  }
};

template <>
struct Codec<double> {
  static constexpr std::size_t min_size = 8;
  static void encode(Writer& w, double v) { w.f64(v); }
  static Result decode(Reader& r, double& v) {
    auto f = r.f64();
    if (!f) return std::unexpected(f.error());
    v = *f;
    return {};
  }
};

// --- enumerations without data: the index as a u32 varint -------------------

template <detail::PlainEnum E>
struct Codec<E> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, E v) { w.varint(static_cast<std::uint32_t>(v)); }
  static Result decode(Reader& r, E& v) {
    auto raw = r.varint(32);
    if (!raw) return std::unexpected(raw.error());
    if (*raw >= static_cast<std::uint32_t>(compact_variant_count(E{}))) return std::unexpected(Error::InvalidVariant);
    v = static_cast<E>(*raw);
    return {};
  }
};

// --- fixed arrays: elements without a count ------------------------------------

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static constexpr std::size_t min_size = N * Codec<T>::min_size;
  static void encode(Writer& w, const std::array<T, N>& v) {
    if constexpr (sizeof(T) == 1 && std::is_same_v<T, std::uint8_t>) {
      w.bytes(v);
    } else {
      for (const auto& e : v) Codec<T>::encode(w, e);
    }
  }
  static Result decode(Reader& r, std::array<T, N>& v) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      auto b = r.bytes(N);
      if (!b) return std::unexpected(b.error());
      std::copy(b->begin(), b->end(), v.begin());
      return {};
    } else {
      for (auto& e : v) {
        if (auto res = Codec<T>::decode(r, e); !res) return res;
      }
      return {};
    }
  }
};

// --- sequences, texts and maps: a varint count first ------------------------

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, const std::vector<T, A>& v) {
    w.varint(v.size());
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      w.bytes(v);
    } else {
      for (const auto& e : v) Codec<T>::encode(w, e);
    }
  }
  static Result decode(Reader& r, std::vector<T, A>& v) {
    constexpr std::size_t element = Codec<T>::min_size > 0 ? Codec<T>::min_size : 1;
    auto n = r.count(element);
    if (!n) return std::unexpected(n.error());
    v.clear();
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      auto b = r.bytes(*n);
      if (!b) return std::unexpected(b.error());
      v.assign(b->begin(), b->end());
    } else {
      v.reserve(*n);  // bounded by the remaining input through count()
      for (std::size_t i = 0; i < *n; ++i) {
        if (auto res = Codec<T>::decode(r, v.emplace_back()); !res) return res;
      }
    }
    return {};
  }
};

template <>
struct Codec<std::string> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, const std::string& v) {
    w.varint(v.size());
    w.text_bytes(v);
  }
  static Result decode(Reader& r, std::string& v) {
    auto n = r.count(1);
    if (!n) return std::unexpected(n.error());
    auto b = r.bytes(*n);
    if (!b) return std::unexpected(b.error());
    if (!plat::base::is_valid_utf8(*b)) return std::unexpected(Error::InvalidUtf8);
    v.assign(reinterpret_cast<const char*>(b->data()), b->size());
    return {};
  }
};

template <class K, class V, class C, class A>
struct Codec<std::map<K, V, C, A>> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, const std::map<K, V, C, A>& m) {
    w.varint(m.size());
    for (const auto& [k, v] : m) {
      Codec<K>::encode(w, k);
      Codec<V>::encode(w, v);
    }
  }
  static Result decode(Reader& r, std::map<K, V, C, A>& m) {
    constexpr std::size_t element = Codec<K>::min_size + Codec<V>::min_size;
    auto n = r.count(element > 0 ? element : 1);
    if (!n) return std::unexpected(n.error());
    m.clear();
    for (std::size_t i = 0; i < *n; ++i) {
      K key{};
      V value{};
      if (auto res = Codec<K>::decode(r, key); !res) return res;
      if (auto res = Codec<V>::decode(r, value); !res) return res;
      m.insert_or_assign(std::move(key), std::move(value));
    }
    return {};
  }
};

// --- options ------------------------------------------------------------------

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, const std::optional<T>& v) {
    w.byte(v ? 1 : 0);
    if (v) Codec<T>::encode(w, *v);
  }
  static Result decode(Reader& r, std::optional<T>& v) {
    auto tag = r.byte();
    if (!tag) return std::unexpected(tag.error());
    if (*tag == 0) {
      v.reset();
      return {};
    }
    if (*tag != 1) return std::unexpected(Error::InvalidOption);
    return Codec<T>::decode(r, v.emplace());
  }
};

// --- enumerations with data: std::variant of records ----------------------------

template <>
struct Codec<std::monostate> {
  static constexpr std::size_t min_size = 0;
  static void encode(Writer&, const std::monostate&) {}
  static Result decode(Reader&, std::monostate&) { return {}; }
};

template <class... Ts>
struct Codec<std::variant<Ts...>> {
  static constexpr std::size_t min_size = 1;
  static void encode(Writer& w, const std::variant<Ts...>& v) {
    w.varint(static_cast<std::uint32_t>(v.index()));
    std::visit([&](const auto& alt) { plat::compact::encode(w, alt); }, v);
  }
  static Result decode(Reader& r, std::variant<Ts...>& v) {
    auto raw = r.varint(32);
    if (!raw) return std::unexpected(raw.error());
    if (*raw >= sizeof...(Ts)) return std::unexpected(Error::InvalidVariant);
    return decode_at(r, v, static_cast<std::size_t>(*raw), std::index_sequence_for<Ts...>{});
  }

 private:
  template <std::size_t... I>
  static Result decode_at(Reader& r, std::variant<Ts...>& v, std::size_t index, std::index_sequence<I...>) {
    Result result{};
    ((index == I ? (result = plat::compact::decode(r, v.template emplace<I>()), true) : false) || ...);
    return result;
  }
};

// --- records --------------------------------------------------------------------

template <detail::Record T>
struct Codec<T> {
  static constexpr std::size_t min_size = [] {
    using Tuple = decltype(std::declval<const T&>().compact_fields());
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::size_t{0} + ... + Codec<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>::min_size);
    }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
  }();

  static void encode(Writer& w, const T& v) {
    std::apply([&](const auto&... field) { (plat::compact::encode(w, field), ...); }, v.compact_fields());
  }
  static Result decode(Reader& r, T& v) {
    Result result{};
    // Stops at the first field that fails.
    std::apply([&](auto&... field) { (void)((result = plat::compact::decode(r, field)) && ...); },
               v.compact_fields());
    return result;
  }
};

// --- whole records to and from bytes --------------------------------------------

template <class T>
[[nodiscard]] std::vector<std::uint8_t> to_bytes(const T& value) {
  std::vector<std::uint8_t> out;
  Writer w(out);
  encode(w, value);
  return out;
}

template <class T>
void append_bytes(std::vector<std::uint8_t>& out, const T& value) {
  Writer w(out);
  encode(w, value);
}

// Decodes one T from the start of `input`; bytes after its end are ignored.
template <class T>
[[nodiscard]] std::expected<T, Error> from_bytes(std::span<const std::uint8_t> input) {
  Reader r(input);
  T value{};
  if (auto res = decode(r, value); !res) return std::unexpected(res.error());
  return value;
}

}  // namespace plat::compact
