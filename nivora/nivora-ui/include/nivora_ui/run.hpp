// nivora_ui::run<A>(): the one call that runs an application.
//
// Creates the platform event loop on the calling (main) thread and runs it,
// with the runtime as its handler, until the loop ends (the application
// called `Handle::quit`, or the primary window was closed); then drops the
// windows, GPU state and model and returns. When the loop cannot be created
// (no display, or a second loop in one process) or ends with an error, it
// writes one notice and ends the process with exit code 3.
#pragma once

#include "nivora_ui/app.hpp"
#include "nivora_ui/eventloop/runtime.hpp"
