/* RootX through the C interface: root and extremum of host functions, raises, design mode. */
#include <math.h>
#include <orvalisx.h>
#include <string.h>

#include "check.h"

/* A host function's context: the control it reads and reports through, a
 * count of its calls and a number to raise at the third call (0: none). */
typedef struct probe {
  ox_rootx* root;
  int calls;
  int32_t raise_at_third;
} probe;

static double abscissa(probe* p) {
  double x = 0.0;
  CHECK_ERR(0, ox_rootx_get_xx(p->root, &x));
  ++p->calls;
  if (p->calls == 3 && p->raise_at_third != 0) ox_raise(p->raise_at_third);
  return x;
}

static void square_minus_two(void* ctx) {
  probe* p = ctx;
  double x = abscissa(p);
  CHECK_ERR(0, ox_rootx_set_yy(p->root, x * x - 2.0));
}

static void bowl(void* ctx) {
  probe* p = ctx;
  double x = abscissa(p);
  CHECK_ERR(0, ox_rootx_set_yy(p->root, (x - 1.0) * (x - 1.0) + 0.5));
}

static void searches(ox_rootx* root) {
  probe p = {root, 0, 0};
  double x = 0.0, y = 0.0;
  int32_t status = 99;
  CHECK_ERR(0, ox_rootx_rootfind(root, 0.0, 2.0, 1e-12, &x, &y, square_minus_two, &p, &status));
  CHECK(status == 0 && fabs(x - sqrt(2.0)) < 1e-11 && fabs(y) < 1e-10 && p.calls > 0);
  double cell = 0.0;
  CHECK_ERR(0, ox_rootx_get_xx(root, &cell));
  CHECK(cell == x);

  CHECK_ERR(0, ox_rootx_minmaxfind(root, -3.0, 4.0, 1e-8, &x, &y, bowl, &p, &status));
  CHECK(status == 1 && fabs(x - 1.0) < 1e-6 && fabs(y - 0.5) < 1e-10);

  /* No sign change, and no function at all: statuses, not errors. */
  CHECK_ERR(0, ox_rootx_rootfind(root, 2.0, 3.0, 1e-12, &x, &y, square_minus_two, &p, &status));
  CHECK(status == -1);
  CHECK_ERR(0, ox_rootx_rootfind(root, 0.0, 2.0, 1e-12, &x, &y, NULL, NULL, &status));
  CHECK(status == -3);
}

/* A number raised by the host function is the error of the search. */
static void raised_by_host(ox_rootx* root) {
  probe p = {root, 0, 1001};
  double x = -7.0, y = -7.0;
  int32_t status = 99;
  CHECK_ERR(1001, ox_rootx_rootfind(root, 0.0, 2.0, 1e-12, &x, &y, square_minus_two, &p, &status));
  CHECK(p.calls == 3 && x == -7.0 && y == -7.0 && status == 99);
  p.calls = 0;
  p.raise_at_third = OX_ERR_DIVISION_BY_ZERO;
  CHECK_ERR(OX_ERR_DIVISION_BY_ZERO, ox_rootx_minmaxfind(root, -3.0, 4.0, 1e-8, &x, &y, bowl, &p, &status));
  CHECK(strcmp(ox_last_error_description(), "Division by zero") == 0);
  /* Once raised, the number is spent: the next search runs clean. */
  p.raise_at_third = 0;
  CHECK_ERR(0, ox_rootx_rootfind(root, 0.0, 2.0, 1e-12, &x, &y, square_minus_two, &p, &status));
  CHECK(status == 0);
}

static void design_mode(void) {
  ox_container* form = NULL;
  ox_rootx* root = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&form));
  CHECK_ERR(0, ox_rootx_create(form, &root));
  CHECK_ERR(0, ox_rootx_set_xx(root, 2.5));
  CHECK_ERR(0, ox_container_set_user_mode(form, 0));
  CHECK_ERR(OX_ERR_SET_REFUSED_DESIGN_MODE, ox_rootx_set_xx(root, 4.0));
  CHECK_ERR(OX_ERR_SET_REFUSED_DESIGN_MODE, ox_rootx_set_yy(root, 4.0));
  /* The saved xx is the instance's copy, 2.5, and loads back into a new one. */
  CHECK_ERR(0, ox_rootx_save(root));
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL}, value;
  CHECK_ERR(0, ox_container_read_property(form, "xx", &zero, &value));
  CHECK(value.type == OX_VARIANT_DOUBLE && value.number == 2.5);
  ox_rootx_destroy(root);
  ox_container_destroy(form);
}

int main(void) {
  ox_rootx* root = NULL;
  CHECK_ERR(0, ox_rootx_create(NULL, &root));
  searches(root);
  raised_by_host(root);
  ox_rootx_destroy(root);
  design_mode();
  return CHECK_DONE();
}
