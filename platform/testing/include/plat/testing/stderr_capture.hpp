// Everything written to file descriptor 2 between construction and finish()
// (C stdio, iostreams and raw writes alike). The destructor restores stderr
// when finish() was not called.
//   StderrCapture cap; ...; std::string text = cap.finish();
#pragma once

#include <cstdio>
#include <string>

namespace plat::testing {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Restores stderr and returns what was written meanwhile.
  [[nodiscard]] std::string finish();

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace plat::testing
