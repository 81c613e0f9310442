// REQUIRE_OR_SKIP(condition, message): when the condition fails, the test is
// skipped on a developer's machine but FAILS under CI, where a missing tool,
// font, display or GL context means the setup script misses a package.
// Usable in a test body and in SetUp(); the message may be any expression
// that streams into a gtest message. A derived fixture whose SetUp calls a
// base SetUp that uses it must return on IsSkipped() || HasFatalFailure():
// under CI the requirement fails instead of skipping.
#pragma once

#include <gtest/gtest.h>

#include "plat/testing/environment.hpp"

#define REQUIRE_OR_SKIP(condition, message)                                 \
  do {                                                                      \
    if (!(condition)) {                                                     \
      if (::plat::testing::under_ci()) {                                    \
        GTEST_FAIL() << "required under CI: " << message;                   \
      } else {                                                              \
        GTEST_SKIP() << message;                                            \
      }                                                                     \
    }                                                                       \
  } while (false)
