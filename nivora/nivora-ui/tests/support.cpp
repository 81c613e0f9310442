/*
 * Runs a child program with its output sent to two temporary files, which can be read while it
 * runs or after it ends. Construction names the files and starts the child, esperar waits and
 * collects both texts, and destruction kills and reaps a child nobody waited for before deleting
 * the files.
 */
#include "support.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "plat/testing/child_process.hpp"

namespace prueba {
namespace {

std::string leer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string temporal(const char* kind) {
  static std::atomic<int> counter{0};
  // The pid separates test processes running at once, and the counter separates files within one
  // process.
  return "/tmp/nivora-ui-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "." + kind;
}

}  // namespace

Proceso::Proceso(std::vector<std::string> argv, std::vector<std::pair<std::string, std::optional<std::string>>> env)
    : out_path_(temporal("out")), err_path_(temporal("err")) {
  pid_ = plat::testing::spawn_with_environment({.argv = std::move(argv),
                                                .environment = std::move(env),
                                                .out = plat::testing::ChildStream::to_file(out_path_),
                                                .err = plat::testing::ChildStream::to_file(err_path_)})
             .value_or(-1);
}

Proceso::~Proceso() {
  // Once waited for, the pid may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

Resultado Proceso::esperar(std::chrono::milliseconds limit) {
  Resultado result;
  if (pid_ <= 0) return result;
  const auto status = plat::testing::wait_or_kill(pid_, limit);
  done_ = true;
  // A child ended by a signal keeps the exit code -1.
  if (status && WIFEXITED(*status)) result.exit_code = WEXITSTATUS(*status);
  result.out = leer(out_path_);
  result.err = leer(err_path_);
  return result;
}

std::string Proceso::salida() const { return leer(out_path_); }
std::string Proceso::errores() const { return leer(err_path_); }

}  // namespace prueba
