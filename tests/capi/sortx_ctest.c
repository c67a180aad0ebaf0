/* SortX through the C interface: vector sorts, column sorts in both layouts, failures. */
#include <math.h>
#include <orvalisx.h>
#include <string.h>

#include "check.h"

static void vector_sorts(ox_sortx* sorter) {
  int16_t result = 0;
  double d[] = {3.5, -1.0, 2.25, -0.0, 7.0, 2.25};
  const double d_up[] = {-1.0, -0.0, 2.25, 2.25, 3.5, 7.0};
  CHECK_ERR(0, ox_sortx_VectorSort_Double(sorter, d, 6, &result));
  CHECK(result == 1);
  CHECK(memcmp(d, d_up, sizeof d) == 0);

  /* A NaN keeps its place; the stretches on either side are sorted apart. */
  float f[] = {3.0f, 1.0f, NAN, 2.0f, -5.0f};
  CHECK_ERR(0, ox_sortx_VectorSort_Single(sorter, f, 5, &result));
  CHECK(result == 1 && f[0] == 1.0f && f[1] == 3.0f && isnan(f[2]) && f[3] == -5.0f && f[4] == 2.0f);

  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  int32_t l[] = {5, -7, 2147483647, 0, -2147483647 - 1};
  const int32_t l_down[] = {2147483647, 5, 0, -7, -2147483647 - 1};
  CHECK_ERR(0, ox_sortx_VectorSort_Long(sorter, l, 5, &result));
  CHECK(result == 1 && memcmp(l, l_down, sizeof l) == 0);

  int16_t i[] = {-3, 32767, 9, -32768};
  const int16_t i_down[] = {32767, 9, -3, -32768};
  CHECK_ERR(0, ox_sortx_VectorSort_Integer(sorter, i, 4, NULL));
  CHECK(memcmp(i, i_down, sizeof i) == 0);
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 0));
}

static void vector_sort_failures(ox_sortx* sorter) {
  int16_t result = 0;
  /* The Long and Single forms let a negative count reach the caller as error 9... */
  int32_t l[] = {2, 1};
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_sortx_VectorSort_Long(sorter, l, -1, &result));
  CHECK(strstr(ox_last_error_description(), "Subscript out of range") != NULL);
  CHECK(l[0] == 2 && l[1] == 1);
  /* ...the Double and Integer forms trap it and report -1. */
  double d[] = {2.0, 1.0};
  CHECK_ERR(0, ox_sortx_VectorSort_Double(sorter, d, -1, &result));
  CHECK(result == -1 && d[0] == 2.0);
  CHECK(strcmp(ox_last_error_description(), "") == 0);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_VectorSort_Double(sorter, NULL, 2, &result));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_VectorSort_Double(NULL, d, 2, &result));
}

/* Rows (id, score) sorted by score, descending: equal scores come out reversed. */
static void column_sort_row_major(ox_sortx* sorter) {
  int32_t result = 0;
  CHECK_ERR(0, ox_sortx_set_is_c_code(sorter, OX_TRUE));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  int32_t table[4][2] = {{1, 70}, {2, 95}, {3, 70}, {4, 88}};
  const int32_t sorted[4][2] = {{2, 95}, {4, 88}, {3, 70}, {1, 70}};
  CHECK_ERR(0, ox_sortx_ColumnSort_Long(sorter, &table[0][0], 4, 2, 1, &result));
  CHECK(result == 1 && memcmp(table, sorted, sizeof table) == 0);

  double dtable[3][3] = {{3.0, 30.0, 300.0}, {1.0, 10.0, 100.0}, {2.0, 20.0, 200.0}};
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 0));
  CHECK_ERR(0, ox_sortx_ColumnSort_Double(sorter, &dtable[0][0], 3, 3, 0, &result));
  CHECK(result == 1 && dtable[0][0] == 1.0 && dtable[0][2] == 100.0 && dtable[2][1] == 30.0);

  /* SortCol outside the table: -1 and the table untouched. */
  CHECK_ERR(0, ox_sortx_ColumnSort_Double(sorter, &dtable[0][0], 3, 3, 3, &result));
  CHECK(result == -1 && dtable[0][0] == 1.0 && dtable[2][0] == 3.0);
}

/* Column-major with upper bounds as dimensions: numrows + 1 elements per column. */
static void column_sort_column_major(ox_sortx* sorter) {
  int32_t result = 0;
  CHECK_ERR(0, ox_sortx_set_is_c_code(sorter, OX_FALSE));
  /* Rows 0..2 of two columns; element 3 of each column lies past the last row. */
  int16_t table[8] = {30, 10, 20, 99, /* column 1 */ 3, 1, 2, 98};
  const int16_t sorted[8] = {10, 20, 30, 99, 1, 2, 3, 98};
  CHECK_ERR(0, ox_sortx_ColumnSort_Integer(sorter, table, 3, 2, 1, &result));
  CHECK(result == 1 && memcmp(table, sorted, sizeof table) == 0);

  float ftable[6] = {2.0f, 1.0f, -1.0f, 20.0f, 10.0f, -2.0f};
  CHECK_ERR(0, ox_sortx_ColumnSort_Single(sorter, ftable, -1, 2, 0, &result));
  CHECK(result == -1 && ftable[0] == 2.0f);
  CHECK_ERR(0, ox_sortx_ColumnSort_Single(sorter, ftable, 2, 2, 0, &result));
  CHECK(result == 1 && ftable[0] == 1.0f && ftable[1] == 2.0f && ftable[2] == -1.0f && ftable[3] == 10.0f &&
        ftable[4] == 20.0f && ftable[5] == -2.0f);
}

int main(void) {
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(NULL, &sorter));
  CHECK(sorter != NULL);
  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 0);
  vector_sorts(sorter);
  vector_sort_failures(sorter);
  column_sort_row_major(sorter);
  column_sort_column_major(sorter);
  ox_sortx_destroy(sorter);
  ox_sortx_destroy(NULL);
  return CHECK_DONE();
}
