// The accessibility bridge of the runtime: the tree of a window built from
// its last frame, what actions on it do, and the window's adapter.
#pragma once

#include "nivora_ui/a11y/action.hpp"
#include "nivora_ui/a11y/adapter.hpp"
#include "nivora_ui/a11y/tree.hpp"
