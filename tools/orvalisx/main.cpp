// The orvalisx program's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "command_line.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return orvalisx::cli::run_orvalisx(args, {std::cin, std::cout, std::cerr});
}
