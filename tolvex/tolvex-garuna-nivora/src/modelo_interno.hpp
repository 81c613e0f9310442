// The one constructor every model goes through, with the history and the
// clipboard given: a world switch or an undo keeps the history in memory
// instead of the one on disk, so it need not be read again, and the handle
// of the one system clipboard.
#pragma once

#include "tolvex_garuna_nivora/modelo.hpp"

namespace tolvex_garuna_nivora::detalle {

[[nodiscard]] Modelo armar(SesionGaruna sesion, std::uint32_t fecha, Semilla identidad, std::filesystem::path salida,
                           Historial historial, std::filesystem::path ruta_historial,
                           nivora_clipboard::SystemClipboard portapapeles);

}  // namespace tolvex_garuna_nivora::detalle
