// Umbrella header of nivora-clipboard: the system clipboard adapter.
#pragma once

#include "nivora_clipboard/system_clipboard.hpp"
