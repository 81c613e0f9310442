// tolvex-garuna-verify <archivo>: checks a signed match file (see
// verificador.hpp).
#include <iostream>
#include <string_view>
#include <vector>

#include "verificador.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> argumentos(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tolvex_garuna_nivora::verificador::ejecutar(argumentos, std::cout, std::cerr);
}
