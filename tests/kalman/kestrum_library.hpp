// Test helper: Kestrum's functions, from the libkestrum.so beside liborvalisx.
#ifndef ORVALISX_TESTS_KALMAN_KESTRUM_LIBRARY_HPP_
#define ORVALISX_TESTS_KALMAN_KESTRUM_LIBRARY_HPP_

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "orvalisx/error.hpp"

namespace kestrum_test {

/// The address of Kestrum's function name, from the library in the
/// directory of liborvalisx (where the build puts both); nullptr with a
/// test failure when it cannot be found.
inline void* function(const char* name) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&orvalisx::error_description), &info) == 0 || info.dli_fname == nullptr) {
    ADD_FAILURE() << "liborvalisx not located";
    return nullptr;
  }
  std::string path = info.dli_fname;
  path = path.substr(0, path.rfind('/') + 1) + "libkestrum.so";
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return nullptr;
  }
  void* address = ::dlsym(library, name);
  if (address == nullptr) ADD_FAILURE() << name << " missing from " << path;
  return address;
}

}  // namespace kestrum_test

#endif  // ORVALISX_TESTS_KALMAN_KESTRUM_LIBRARY_HPP_
