/* A minimal check harness for the C tests: failures are counted and printed. */
#ifndef ORVALISX_TESTS_CAPI_CHECK_H_
#define ORVALISX_TESTS_CAPI_CHECK_H_

#include <stdio.h>

static int check_failures = 0;

/* Counts and reports a failed condition; the test goes on. */
#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      ++check_failures;                                                       \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
    }                                                                         \
  } while (0)

/* Checks that a call returned the expected error number (0: none). */
#define CHECK_ERR(expected, call)                                             \
  do {                                                                        \
    int32_t check_err_ = (call);                                              \
    if (check_err_ != (expected)) {                                           \
      ++check_failures;                                                       \
      fprintf(stderr, "%s:%d: %s returned %d (%s), expected %d\n", __FILE__, __LINE__, #call, \
              (int)check_err_, ox_last_error_description(), (int)(expected)); \
    }                                                                         \
  } while (0)

/* The exit status of a test program. */
#define CHECK_DONE() (check_failures == 0 ? 0 : 1)

#endif /* ORVALISX_TESTS_CAPI_CHECK_H_ */
