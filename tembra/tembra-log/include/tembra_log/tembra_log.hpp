// Umbrella header of the signed hash-chained log: entries, logs and their
// verification, the writer, fork evidence, the spend counter with its seals,
// and the witness.
#pragma once

#include "tembra_log/cuenta.hpp"
#include "tembra_log/entrada.hpp"
#include "tembra_log/escritor.hpp"
#include "tembra_log/fork.hpp"
#include "tembra_log/log_firmado.hpp"
#include "tembra_log/sellos.hpp"
#include "tembra_log/testigo.hpp"
