/*
 * Answers yes-or-no questions about environment variables, treating a value that is not valid
 * UTF-8 as unset.
 */
#include "nivora_ui/eventloop/entorno.hpp"

#include <cstdlib>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace nivora_ui::eventloop {

bool variable_puesta(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && plat::base::is_valid_utf8(std::string_view(value));
}

bool activa_salvo_apagada(const char* name) {
  if (!variable_puesta(name)) return true;
  const std::string_view text = std::getenv(name);
  // The match is exact and case-sensitive, so OFF leaves it on.
  return text != "0" && text != "no" && text != "off";
}

}  // namespace nivora_ui::eventloop
