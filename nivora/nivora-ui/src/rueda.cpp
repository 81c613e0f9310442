#include "nivora_ui/rueda.hpp"

namespace nivora_ui::rueda {

void sembrar_politica_rueda() {}

}  // namespace nivora_ui::rueda
