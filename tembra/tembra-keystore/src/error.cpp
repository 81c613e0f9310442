/*
 * Turns an Error into the Spanish text shown to a user, choosing the sentence by kind and adding
 * whichever payload that kind carries: text, number or id. The tests compare these sentences word
 * for word, so a changed wording breaks them.
 */
#include "tembra_keystore/error.hpp"

#include <string>

namespace tembra_keystore {

std::string Error::message() const {
  switch (kind) {
    case ErrorKind::Io:
      return "I/O: " + text;
    case ErrorKind::BadMagic:
      return "magic inválido — el archivo no parece un keystore de tembra";
    case ErrorKind::UnknownVersion:
      return "versión de esquema desconocida: " + std::to_string(number) + " (esta build soporta " +
             std::to_string(kVersion) + ")";
    case ErrorKind::BadLength:
      return "largo de blob inválido: " + std::to_string(number) + " bytes (se esperaba exactamente 88)";
    case ErrorKind::KeyDerivation:
      return "no se pudo derivar la clave desde la passphrase: " + text;
    case ErrorKind::AuthFailed:
      return "autenticación fallida — passphrase incorrecta o archivo manipulado";
    case ErrorKind::NoDataDir:
      return "no se pudo resolver el directorio de datos del usuario";
    case ErrorKind::NotFound:
      return "identidad no encontrada en el keystore: " + tembra_core::to_string(id);
  }
  // Reached when kind holds a value outside the cases above; the switch has no default.
  return "error desconocido del keystore";
}

}  // namespace tembra_keystore
