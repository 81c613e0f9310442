#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "nivora_widget_text_input/rico.hpp"
#include "plat/files/files.hpp"

namespace nivora_widget_text_input::rico {
namespace {

// The log file ready for appending, or none: a symlink is not followed, a
// FIFO or device does not block the caller, and only a regular file of this
// user with a single name is written (a file planted under the fixed path by
// someone else, or hard-linked to another file, stays untouched).
std::optional<plat::files::Descriptor> abrir(const std::filesystem::path& ruta) {
  plat::files::Descriptor fd(
      ::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) return std::nullopt;
  return fd;
}

}  // namespace

void RegistroAnchos::avisar(float previo, float nuevo) {
  if (!(previo > 1.0F) || std::fabs(previo - nuevo) < 1.0F) return;
  const std::uint64_t n = veces_.fetch_add(1, std::memory_order_relaxed);
  if (n >= kMaxLineas) return;
  const auto fd = abrir(ruta_);
  if (!fd) return;
  // One write, so that concurrent lines do not interleave; a short or failed
  // write is dropped like every other error of the log.
  const std::string linea = fmt::format("#{} ancho {:.1f} -> {:.1f}\n", n, previo, nuevo);
  [[maybe_unused]] const ssize_t escritos = ::write(fd->get(), linea.data(), linea.size());
}

RegistroAnchos& registro_anchos() {
  static RegistroAnchos registro{std::filesystem::path(kRutaRegistroAnchos)};
  return registro;
}

void avisar_ancho_inestable(float previo, float nuevo) { registro_anchos().avisar(previo, nuevo); }

}  // namespace nivora_widget_text_input::rico
