// Umbrella header of the shared record formats.
#pragma once

#include "format/cable.hpp"
#include "format/etiquetas.hpp"
#include "format/firma.hpp"
#include "format/grafo.hpp"
#include "format/registro.hpp"
#include "format/tipos.hpp"
