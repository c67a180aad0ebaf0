/* Sorts a vector through the installed library's C interface; exits non-zero when the result is wrong. */
#include <orvalisx.h>
#include <stdio.h>

int main(void) {
  ox_sortx* sorter = NULL;
  int32_t values[3] = {3, 1, 2};
  int16_t result = 0;
  /* The library that runs is the one these headers describe. */
  int ok = ox_version() == ORVALISX_VERSION && ox_sortx_create(NULL, &sorter) == 0 &&
           ox_sortx_VectorSort_Long(sorter, values, 3, &result) == 0 && result == 1 && values[0] == 1 &&
           values[1] == 2 && values[2] == 3;
  ox_sortx_destroy(sorter);
  printf("installed package from C: %s\n", ok ? "ok" : "WRONG");
  return ok ? 0 : 1;
}
