// One GL context for a whole test process. The GPU layer closes its context
// when the last object using it goes and opens a new one on the next request:
// a process running many GPU tests (a shared-process suite) would pay that
// opening, a few hundred milliseconds under the sanitizers, once per test.
#pragma once

namespace plat::gpu_testing {

// Keeps the process's GL context open until the test program ends (a
// GoogleTest environment closes it before the program exits). False where no
// GL context can be had; the caller's own request then says why.
bool keep_gl_context_open();

}  // namespace plat::gpu_testing
