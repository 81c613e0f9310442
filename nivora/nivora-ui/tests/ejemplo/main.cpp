// The example application as a program, for the end-to-end tests:
//   nivora-ui-ejemplo            runs it; exit 0 after its quit key
//   nivora-ui-ejemplo --dos-veces   calls run again after the first run ends
#include <cstdio>
#include <string_view>

#include "ejemplo.hpp"

int main(int argc, char** argv) {
  nivora_ui::run<ejemplo::App>();
  if (argc > 1 && std::string_view(argv[1]) == "--dos-veces") {
    std::puts("ejemplo: segunda vez");
    std::fflush(stdout);
    nivora_ui::run<ejemplo::App>();
  }
  return 0;
}
