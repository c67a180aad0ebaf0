// Export macro for the public symbols of liborvalisx (everything else is hidden).
#ifndef ORVALISX_EXPORT_HPP_
#define ORVALISX_EXPORT_HPP_

#define ORVALISX_API __attribute__((visibility("default")))

#endif  // ORVALISX_EXPORT_HPP_
