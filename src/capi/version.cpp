// The C entry point that tells which version of the library is running.
#include <orvalisx.h>

extern "C" int32_t ox_version(void) { return ORVALISX_VERSION; }
