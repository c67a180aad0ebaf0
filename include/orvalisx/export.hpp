// Export macro for the public symbols of liborvalisx (everything else is hidden).
#ifndef ORVALISX_EXPORT_HPP_
#define ORVALISX_EXPORT_HPP_

// Every C++ header includes this one, so a host built for an older standard is told first what it needs.
#if !defined(__cplusplus) || __cplusplus < 202002L
#error "OrvalisX's C++ headers need C++20: compile with -std=c++20 (a C host includes <orvalisx.h> instead)"
#endif

#define ORVALISX_API __attribute__((visibility("default")))

#endif  // ORVALISX_EXPORT_HPP_
