/* A fake Kestrum whose realft records what it was given and changes nothing.
   The tests read the record through the fake_* functions. */
#include <string.h>

#include "kestrum.h"

#define FAKE_KEPT_VALUES 64

static int32_t calls;
static int32_t last_count;
static int32_t last_direction;
static const double* last_data;
static double kept[FAKE_KEPT_VALUES];

KESTRUM_API int32_t realft(double* data, int32_t count, int32_t direction) {
  ++calls;
  last_count = count;
  last_direction = direction;
  last_data = data;
  memset(kept, 0, sizeof kept);
  if (count > 0) memcpy(kept, data, sizeof(double) * (count < FAKE_KEPT_VALUES ? count : FAKE_KEPT_VALUES));
  return 0;
}

KESTRUM_API int32_t fake_calls(void) { return calls; }
KESTRUM_API int32_t fake_last_count(void) { return last_count; }
KESTRUM_API int32_t fake_last_direction(void) { return last_direction; }
KESTRUM_API const double* fake_last_data(void) { return last_data; }
/* The first values (up to 64) realft received in its last call. */
KESTRUM_API const double* fake_kept_values(void) { return kept; }
