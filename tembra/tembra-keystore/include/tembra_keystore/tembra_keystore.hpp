// Umbrella header of tembra-keystore: the encrypted identity keystore.
#pragma once

#include "tembra_keystore/encrypted_seed.hpp"
#include "tembra_keystore/error.hpp"
#include "tembra_keystore/keystore.hpp"
#include "tembra_keystore/seed.hpp"
