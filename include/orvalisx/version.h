/* The version of OrvalisX these headers belong to (C and C++). */
#ifndef ORVALISX_VERSION_H_
#define ORVALISX_VERSION_H_

/* The build reads the project's version from these three lines. */
#define ORVALISX_VERSION_MAJOR 0
#define ORVALISX_VERSION_MINOR 4
#define ORVALISX_VERSION_PATCH 0

/* MAJOR * 10000 + MINOR * 100 + PATCH, the form ox_version() returns, so that
 * a host can compare the headers it was compiled with and the library it runs
 * with. */
#define ORVALISX_VERSION \
  (ORVALISX_VERSION_MAJOR * 10000 + ORVALISX_VERSION_MINOR * 100 + ORVALISX_VERSION_PATCH)

#endif /* ORVALISX_VERSION_H_ */
