// How the runtime ends the process on its own failures.
#pragma once

#include <string_view>

namespace nivora_ui::eventloop {

// Stops the program after a failed start-up step: writes "<step>: <error>"
// as one notice line and aborts.
[[noreturn]] void detener(std::string_view step, std::string_view error);

// Ends the process with `code` at once: buffered output is flushed, static
// destructors do not run (other threads may still be posting).
[[noreturn]] void terminar(int code);

}  // namespace nivora_ui::eventloop
