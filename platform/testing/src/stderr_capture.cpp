/*
 * Points descriptor 2 at a temporary file, so that raw writes are caught as well as stdio and
 * stream output, then restores it and returns the text.
 */
#include "plat/testing/stderr_capture.hpp"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace plat::testing {

StderrCapture::StderrCapture() {
  // Text buffered before the capture belongs to the real stderr, so it is pushed out first.
  std::cerr.flush();
  std::fflush(stderr);
  file_ = std::tmpfile();
  saved_ = ::dup(STDERR_FILENO);
  if (file_ == nullptr || saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) std::abort();
}

StderrCapture::~StderrCapture() {
  if (file_ != nullptr) (void)finish();
}

std::string StderrCapture::finish() {
  // A null file_ marks a finished capture: a second call returns an empty string.
  if (file_ == nullptr) return {};
  std::cerr.flush();
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  saved_ = -1;
  std::string text;
  std::rewind(file_);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

}  // namespace plat::testing
