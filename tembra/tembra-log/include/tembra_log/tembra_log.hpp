// Umbrella header of the signed hash-chained log: entries, logs and their
// verification, and the writer.
#pragma once

#include "tembra_log/entrada.hpp"
#include "tembra_log/escritor.hpp"
#include "tembra_log/log_firmado.hpp"
