// The orvalisx program's entry point.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "output.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Standard output through a buffer that keeps the cause of a failed write.
  orvalisx::cli::DescriptorOutput output_buffer(STDOUT_FILENO);
  std::ostream output(&output_buffer);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = orvalisx::cli::run_orvalisx(args, {std::cin, output, std::cerr});
  orvalisx::cli::report_wisdom_file(std::cerr);
  return status;
}
