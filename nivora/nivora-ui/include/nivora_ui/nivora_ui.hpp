// The toolkit's window runtime: the application contract, `run`, the
// `Handle`, the event loop's custom event, and the runtime's parts.
#pragma once

#include "nivora_ui/a11y/a11y.hpp"
#include "nivora_ui/a11y_adapter.hpp"
#include "nivora_ui/a11y_event.hpp"
#include "nivora_ui/app.hpp"
#include "nivora_ui/eventloop/gestos.hpp"
#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/render_cache.hpp"
#include "nivora_ui/eventloop/runtime.hpp"
#include "nivora_ui/eventloop/state.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "nivora_ui/eventloop/vigia.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/rueda.hpp"
#include "nivora_ui/run.hpp"
#include "nivora_ui/user_event.hpp"
