// format::tipos: the platform's record types. Each has its own header here.
#pragma once

#include "format/tipos/sello_epoca.hpp"
