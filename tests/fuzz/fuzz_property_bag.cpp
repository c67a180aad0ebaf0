// Fuzzer: the PropertyBag text loader; what loads saves and loads again to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "orvalisx/container.hpp"
#include "orvalisx/error.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_property_bag: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace orvalisx;
  PropertyBag bag;
  bag.write("kept", Variant::from_long(7), Variant());
  std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
  try {
    bag.load(in);
  } catch (const RuntimeError& error) {
    if (error.number() != err::invalid_file_format) fail("load raised an error other than 321");
    if (bag.read("kept", Variant()).to_long() != 7 || !bag.contains("kept")) fail("a refused load changed the bag");
    return 0;
  }
  std::ostringstream first;
  bag.save(first);
  PropertyBag again;
  std::istringstream saved(first.str());
  try {
    again.load(saved);
  } catch (const RuntimeError&) {
    fail("the saved text of a loaded bag does not load");
  }
  std::ostringstream second;
  again.save(second);
  if (first.str() != second.str()) fail("save, load, save changed the text");
  return 0;
}
