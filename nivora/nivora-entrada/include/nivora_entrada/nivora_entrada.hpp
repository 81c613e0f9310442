// The toolkit's input event types: keys, modifiers and input-method events,
// shared by the runtime, the text widgets and applications. They know
// nothing of the windowing library; the runtime translates platform events
// into them.
#pragma once

#include "nivora_entrada/ime_event.hpp"
#include "nivora_entrada/key_event.hpp"
#include "nivora_entrada/modifiers.hpp"
#include "nivora_entrada/rueda.hpp"
#include "nivora_entrada/tecla.hpp"
