// Umbrella header of the shared record formats.
#pragma once

#include "format/agente.hpp"
#include "format/cable.hpp"
#include "format/cable/asistente.hpp"
#include "format/cable/cabeceras.hpp"
#include "format/cable/cuerpos.hpp"
#include "format/cable/puente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/etiquetas.hpp"
#include "format/recado.hpp"
#include "format/registro.hpp"
#include "format/tipos.hpp"
#include "format/unidad.hpp"
