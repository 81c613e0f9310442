// Umbrella header of the identity core: identifiers, Ed25519 key pairs,
// signature checks, identity records, the identity error, multi-signatures,
// claims, key lifecycle, and the start-up and random source of the
// cryptographic library.
#pragma once

#include "tembra_core/bytes.hpp"
#include "tembra_core/claims.hpp"
#include "tembra_core/error.hpp"
#include "tembra_core/identity.hpp"
#include "tembra_core/identity_id.hpp"
#include "tembra_core/keypair.hpp"
#include "tembra_core/lifecycle.hpp"
#include "tembra_core/multisig.hpp"
#include "tembra_core/secret.hpp"
#include "tembra_core/sodium.hpp"
#include "tembra_core/verify.hpp"
