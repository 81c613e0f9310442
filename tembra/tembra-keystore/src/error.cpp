#include "tembra_keystore/error.hpp"

#include <string>
#include <type_traits>

namespace tembra_keystore {

std::string Error::message() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, error::Io>) {
          return "I/O: " + e.text;
        } else if constexpr (std::is_same_v<E, error::BadMagic>) {
          return "magic inválido — el archivo no parece un keystore de tembra";
        } else if constexpr (std::is_same_v<E, error::UnknownVersion>) {
          return "versión de esquema desconocida: " + std::to_string(e.version) + " (esta build soporta " +
                 std::to_string(kVersion) + ")";
        } else if constexpr (std::is_same_v<E, error::BadLength>) {
          return "largo de blob inválido: " + std::to_string(e.length) + " bytes (se esperaba exactamente 88)";
        } else if constexpr (std::is_same_v<E, error::KeyDerivation>) {
          return "no se pudo derivar la clave desde la passphrase: " + e.text;
        } else if constexpr (std::is_same_v<E, error::AuthFailed>) {
          return "autenticación fallida — passphrase incorrecta o archivo manipulado";
        } else if constexpr (std::is_same_v<E, error::NoDataDir>) {
          return "no se pudo resolver el directorio de datos del usuario";
        } else {
          static_assert(std::is_same_v<E, error::NotFound>);
          return "identidad no encontrada en el keystore: " + tembra_core::to_string(e.id);
        }
      },
      detail);
}

}  // namespace tembra_keystore
