/*
 * Checks how notices reach file descriptor 2 and when the writer stops trying. The two tests that
 * break that descriptor do so in a child process, which hands back 0 or a distinct number for the
 * step that failed. The other two capture stderr and compare its text.
 */
#include <fcntl.h>

#include <thread>

#include "support.hpp"

namespace {

using nivora_hal::aviso::enmudecido;
using nivora_hal::aviso::escribir;

TEST(Aviso, BrokenPipeMutesTheWriterForGoodAndTheProcessLivesOn) {
  const int status = prueba::en_proceso_hijo([] {
    int tubo[2];
    if (pipe(tubo) != 0) return 10;
    close(tubo[0]);  // the reader is gone
    // Descriptor 2 is now a pipe nobody reads, so the next write fails with EPIPE and raises
    // SIGPIPE.
    dup2(tubo[1], 2);
    // Breaking the pipe is not enough to mute the writer; a notice has to fail first.
    if (enmudecido()) return 11;
    escribir("nivora-hal: primera {}", 1);
    if (!enmudecido()) return 12;
    escribir("nivora-hal: segunda");
    return 0;  // reaching here means SIGPIPE did not kill the process
  });
  EXPECT_EQ(status, 0);
}

TEST(Aviso, OtherFailuresLeaveItSpeakingAndTheNextNoticeIsTried) {
  const int status = prueba::en_proceso_hijo([] {
    int tubo[2];
    if (pipe(tubo) != 0) return 10;
    const int saved = dup(2);
    close(2);  // writing now fails with EBADF
    escribir("nivora-hal: perdido");
    if (enmudecido()) return 11;
    dup2(tubo[1], 2);
    escribir("nivora-hal: de nuevo {}", "aquí");
    char buffer[64] = {};
    // The write end is still open here, so this read would block if the second notice had not been
    // written.
    const auto n = read(tubo[0], buffer, sizeof buffer - 1);
    dup2(saved, 2);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0) == "nivora-hal: de nuevo aquí\n" ? 0 : 12;
  });
  EXPECT_EQ(status, 0);
}

TEST(Aviso, AppendsExactlyOneLineFeed) {
  const auto text = prueba::capturar_stderr([] {
    escribir("[nivora-perf] a={} b={}", 1, "dos");
    escribir("ya termina en salto\n");
  });
  EXPECT_EQ(text, "[nivora-perf] a=1 b=dos\nya termina en salto\n\n");
}

TEST(Aviso, TwoThreadsWriteWholeLines) {
  const auto text = prueba::capturar_stderr([] {
    const auto hilo = [](char letra) {
      // If text and line feed went out separately, the other thread could slip in between, and the
      // 300-character check below would fail.
      const std::string linea(300, letra);
      for (int i = 0; i < 200; ++i) escribir("{}", linea);
    };
    std::thread a(hilo, 'a');
    std::thread b(hilo, 'b');
    a.join();
    b.join();
  });
  std::size_t lineas = 0;
  std::size_t inicio = 0;
  while (inicio < text.size()) {
    const auto fin = text.find('\n', inicio);
    ASSERT_NE(fin, std::string::npos);
    const auto linea = text.substr(inicio, fin - inicio);
    ASSERT_EQ(linea.size(), 300u);
    EXPECT_TRUE(linea == std::string(300, 'a') || linea == std::string(300, 'b')) << "mixed line";
    ++lineas;
    inicio = fin + 1;
  }
  EXPECT_EQ(lineas, 400u);
}

}  // namespace
