// format::tipos: the platform's record types. Each has its own header here.
#pragma once

#include "format/tipos/canal.hpp"
#include "format/tipos/clase_servicio.hpp"
#include "format/tipos/configuracion.hpp"
#include "format/tipos/manifiesto.hpp"
#include "format/tipos/objeto.hpp"
#include "format/tipos/sello_epoca.hpp"
#include "format/tipos/superbloque.hpp"
