// Fonts, shaping and line layout: the platform's text library.
#pragma once
#include "plat/fonts/context.hpp"
#include "plat/fonts/embedded.hpp"
#include "plat/fonts/face.hpp"
#include "plat/fonts/installed.hpp"
#include "plat/fonts/layout.hpp"
#include "plat/fonts/segment.hpp"
#include "plat/fonts/selection.hpp"
#include "plat/fonts/style.hpp"
