// The toolkit's window runtime as applications use it: the application
// contract, `run`, the `Handle` and the event loop's custom event.
#pragma once

#include "nivora_ui/a11y_event.hpp"
#include "nivora_ui/app.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/run.hpp"
#include "nivora_ui/runtime.hpp"
#include "nivora_ui/user_event.hpp"
