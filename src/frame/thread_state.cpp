// The frame's thread_local block: the layout switch and the evaluation cells.
#include "frame/thread_state.hpp"

#include "orvalisx/views.hpp"

namespace orvalisx::detail {

constinit thread_local ThreadState thread_cells;

const Boolean* layout_switch() noexcept { return &thread_state().is_c_code; }

}  // namespace orvalisx::detail
