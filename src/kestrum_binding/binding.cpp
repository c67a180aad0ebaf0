// Locating and opening libkestrum, and resolving its functions.
#include "kestrum_binding/binding.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "orvalisx/error.hpp"

namespace orvalisx::detail::kestrum {

namespace {

std::mutex library_mutex;
void* library = nullptr;  // guarded by library_mutex; stays open once opened

bool is_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// libkestrum in the directory liborvalisx was loaded from, or "" when that
/// directory is not known by an absolute path (a relative one would depend on
/// the current directory).
std::string beside_this_library() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&resolve), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  std::size_t slash = path.rfind('/');
  if (path.empty() || path.front() != '/') return {};
  return path.substr(0, slash + 1) + kLibraryFile;
}

/// Opens the library in the documented order; nullptr when it cannot, with
/// why set when the loader gave no reason of its own.
void* open_library(std::string& tried, std::string& why) {
  const char* configured = std::getenv("ORVALISX_KESTRUM");
  if (configured != nullptr && *configured != '\0') {
    tried = configured;
    // A relative path would be looked up from the current directory.
    if (configured[0] != '/') {
      why = "ORVALISX_KESTRUM must be an absolute path";
      return nullptr;
    }
    return ::dlopen(configured, RTLD_NOW | RTLD_LOCAL);
  }
  std::string beside = beside_this_library();
  if (!beside.empty() && is_file(beside)) {
    tried = beside;
    return ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  tried = kLibraryFile;
  return ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
}

/// The open library, opening it when it is not open yet; raises 53 when it cannot.
void* open_or_raise() {
  if (library == nullptr) {
    std::string tried, why;
    ::dlerror();  // forget any earlier loader error of this thread
    library = open_library(tried, why);
    if (library == nullptr) {
      if (const char* loader_says = ::dlerror()) why = loader_says;
      raise_error(err::file_not_found, why.empty() ? tried : tried + " (" + why + ")");
    }
  }
  return library;
}

}  // namespace

void* resolve_if_present(const char* name) {
  std::lock_guard lock(library_mutex);
  void* opened = open_or_raise();
  ::dlerror();
  return ::dlsym(opened, name);
}

void* resolve(const char* name) {
  void* address = resolve_if_present(name);
  if (address == nullptr) raise_error(err::entry_point_not_found, name);
  return address;
}

}  // namespace orvalisx::detail::kestrum
