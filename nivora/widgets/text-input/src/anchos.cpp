/*
 * Keeps measured width lists by text in shards, each an open-addressed hash table whose slots
 * point into a list of entries, with the key bytes appended to one shared string. The hash's top
 * six bits pick the shard and its low bits the first slot, so both lookup and insertion take the
 * hash along with the key. The shards must be made before one is picked.
 */
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "nivora_widget_text_input/mapa.hpp"

namespace nivora_widget_text_input::detail {

std::uint64_t Anchos::hash_de(std::string_view clave) { return std::hash<std::string_view>{}(clave); }

std::size_t Anchos::parte_de(std::uint64_t hash) {
  // The hash's top bits: a shard's slots take its bottom ones.
  static_assert(kPartes == 64);
  return static_cast<std::size_t>(hash >> (std::numeric_limits<std::uint64_t>::digits - 6));
}

void Anchos::preparar() {
  if (partes_.empty()) partes_.resize(kPartes);
}

std::size_t Anchos::size() const {
  std::size_t n = 0;
  for (const Parte& parte : partes_) n += parte.size();
  return n;
}

// Returns the slot holding the key, or the free one where it would go. The mask needs a
// power-of-two table, and the loop ends only because a free slot remains.
std::size_t Anchos::Parte::hueco(std::uint64_t hash, std::string_view clave) const {
  const std::size_t mascara = huecos_.size() - 1;
  for (std::size_t h = hash & mascara;; h = (h + 1) & mascara) {
    const Hueco& hueco = huecos_[h];
    if (hueco.entrada == 0) return h;
    if (hueco.hash != hash) continue;
    const Entrada& e = entradas_[hueco.entrada - 1];
    if (std::string_view(claves_).substr(e.en, e.largo) == clave) return h;
  }
}

const std::vector<float>* Anchos::Parte::buscar(std::uint64_t hash, std::string_view clave) const {
  // Before the first insertion there may be no slots, and the mask would wrap.
  if (entradas_.empty()) return nullptr;
  const Hueco& h = huecos_[hueco(hash, clave)];
  return h.entrada == 0 ? nullptr : &entradas_[h.entrada - 1].anchos;
}

// The flag is true for a new key, whose widths start empty.
std::pair<std::vector<float>*, bool> Anchos::Parte::poner(std::uint64_t hash, std::string_view clave) {
  // At most half the slots taken, so a search ends soon.
  if (2 * (entradas_.size() + 1) > huecos_.size()) crecer(std::max<std::size_t>(64, 2 * huecos_.size()));
  Hueco& h = huecos_[hueco(hash, clave)];
  if (h.entrada != 0) return {&entradas_[h.entrada - 1].anchos, false};
  Entrada& e = entradas_.emplace_back(Entrada{claves_.size(), clave.size(), {}});
  claves_ += clave;
  // Slots store the entry's index plus one, since zero marks a free slot.
  h = Hueco{hash, entradas_.size()};
  return {&e.anchos, true};
}

void Anchos::Parte::reservar(std::size_t entradas, std::size_t bytes) {
  // Grown by half at least: an edit's few keys come one small batch at a time.
  if (claves_.size() + bytes > claves_.capacity())
    claves_.reserve(std::max(claves_.size() + bytes, claves_.capacity() + claves_.capacity() / 2));
  // With 40 entries and 30 more coming, 142 exceeds 64 and 128, giving 256 slots.
  std::size_t huecos = std::max<std::size_t>(64, huecos_.size());
  while (2 * (entradas_.size() + entradas + 1) > huecos) huecos *= 2;
  if (huecos > huecos_.size()) crecer(huecos);
}

void Anchos::Parte::crecer(std::size_t huecos) {
  std::vector<Hueco> viejos = std::exchange(huecos_, std::vector<Hueco>(huecos));
  const std::size_t mascara = huecos_.size() - 1;
  for (const Hueco& v : viejos) {
    if (v.entrada == 0) continue;
    std::size_t h = v.hash & mascara;
    while (huecos_[h].entrada != 0) h = (h + 1) & mascara;
    // Keys are already distinct, so the stored hash suffices and entries stay put.
    huecos_[h] = v;
  }
}

}  // namespace nivora_widget_text_input::detail
