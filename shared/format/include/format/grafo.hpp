// format::grafo: trees, conflicted values and cell lists of the content
// graph, and the canonical signed messages.
#pragma once

#include "format/grafo/arbol.hpp"
#include "format/grafo/celdas.hpp"
#include "format/grafo/conflicto.hpp"
#include "format/grafo/mensajes.hpp"
