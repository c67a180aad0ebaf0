/* A C host: sorts a table of rows held row-major, through the C interface. */
#include <orvalisx.h>
#include <stdio.h>
#include <stdlib.h>

/* Ends the program when a call failed, with the library's description. */
static void require(int32_t error, const char* what) {
  if (error != 0) {
    fprintf(stderr, "%s failed with error %d: %s\n", what, (int)error, ox_last_error_description());
    exit(EXIT_FAILURE);
  }
}

/* Sorts (id, score) rows by score, highest first. */
static void sort_table(void) {
  ox_sortx* sorter = NULL;
  require(ox_sortx_create(NULL, &sorter), "ox_sortx_create");
  require(ox_sortx_set_is_c_code(sorter, OX_TRUE), "ox_sortx_set_is_c_code");
  require(ox_sortx_set_SortOrder(sorter, 1), "ox_sortx_set_SortOrder");

  double table[5][2] = {{1, 70.5}, {2, 95.0}, {3, 61.25}, {4, 88.0}, {5, 90.5}};
  int32_t sorted = 0;
  require(ox_sortx_ColumnSort_Double(sorter, &table[0][0], 5, 2, 1, &sorted), "ox_sortx_ColumnSort_Double");
  for (int row = 1; row < 5; ++row) {
    if (sorted != 1 || table[row - 1][1] < table[row][1]) {
      fprintf(stderr, "the table was not sorted\n");
      exit(EXIT_FAILURE);
    }
  }
  printf("rows by score, highest first:");
  for (int row = 0; row < 5; ++row) printf(" (%g, %g)", table[row][0], table[row][1]);
  printf("\n");
  ox_sortx_destroy(sorter);
}

int main(void) {
  sort_table();
  return EXIT_SUCCESS;
}
