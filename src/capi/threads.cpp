// The C entry points of the thread setting.
#include "orvalisx/threads.hpp"

#include <orvalisx.h>

#include "capi/call.hpp"
#include "orvalisx/face_rules.hpp"

using orvalisx::detail::capi::c_call;
using orvalisx::detail::capi::set_result;

static_assert(OX_MAX_THREADS == orvalisx::faces::kMaxThreads);

extern "C" int32_t ox_set_max_threads(int32_t n) {
  return c_call([&] { orvalisx::set_max_threads(n); });
}

extern "C" int32_t ox_max_threads(int32_t* result) {
  return c_call([&] { set_result(result, orvalisx::max_threads()); });
}

extern "C" int32_t ox_set_thread_max_threads(int32_t n, int32_t* previous) {
  return c_call([&] { set_result(previous, orvalisx::set_thread_max_threads(n)); });
}

extern "C" int32_t ox_thread_max_threads(int32_t* result) {
  return c_call([&] { set_result(result, orvalisx::thread_max_threads()); });
}

extern "C" int32_t ox_release_working_memory(void) {
  return c_call([] { orvalisx::release_working_memory(); });
}
