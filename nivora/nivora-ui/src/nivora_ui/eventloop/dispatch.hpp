// The user-event callback, the window-event routing and the touch
// emulation.
//
// User events are handled as they come and never queued: a message that
// arrives while there is no RuntimeState (before the first resume, or
// between a suspend and the next resume) is lost. Window events go to the
// secondary window they belong to, or, after one tracked finger has been
// turned into pointer events, to the primary window's handler: its redraw
// to the frame (redraw.hpp), the rest to the input (input.hpp). Neither of
// those two calls the other; the frame and the wheel movement that waited
// for its hit data are put together here.
#pragma once

#include "nivora_ui/app_table.hpp"
#include "nivora_ui/runtime.hpp"

namespace nivora_ui::eventloop {

// One frame of the primary window (redraw.hpp) and, when it was a full one,
// the wheel movement summed while there was no hit data.
void redibujar_principal(PrimaryState& st, const AppCalls& app);

}  // namespace nivora_ui::eventloop
