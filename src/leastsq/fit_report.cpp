// The iteration count of the thread's last fit.
#include "orvalisx/fit_report.hpp"

#include "frame/member.hpp"
#include "leastsq/fit_workspace.hpp"

namespace orvalisx {

Long last_fit_iterations() {
  return detail::run_member([] { return detail::thread_fit_iterations; });
}

}  // namespace orvalisx
