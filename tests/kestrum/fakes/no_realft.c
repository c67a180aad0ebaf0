/* A fake Kestrum that loads but lacks realft. */
#include "kestrum.h"

KESTRUM_API int32_t fake_marker(void) { return 1; }
