// The iteration count of the thread's last fit.
#include "orvalisx/fit_report.hpp"

#include "frame/member.hpp"
#include "frame/thread_state.hpp"

namespace orvalisx {

Long last_fit_iterations() {
  return detail::run_member([] { return detail::thread_state().fit_iterations; });
}

}  // namespace orvalisx
