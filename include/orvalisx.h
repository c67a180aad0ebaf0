/* The C interface of OrvalisX, for C hosts and for any language with a C FFI. */
#ifndef ORVALISX_H_
#define ORVALISX_H_

#include <stddef.h>
#include <stdint.h>

#include "orvalisx/version.h"

#if defined(__GNUC__) || defined(__clang__)
#define OX_API __attribute__((visibility("default")))
#else
#define OX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * \file
 * The C interface of OrvalisX. Conventions:
 *
 * - Every function returns the number of the run-time error that stopped it,
 *   or 0 when there was none; ox_last_error_description() then describes it.
 * - A member's own result comes back through its last argument, `result`,
 *   which may be NULL when the caller does not want it. Variant results (the
 *   vector sorts, FIR_Filter) come back as their Integer value.
 * - Long is int32_t, Integer is int16_t, Boolean is int16_t with True = -1
 *   (OX_TRUE) and False = 0, Double is double, Single is float, String is
 *   NUL-terminated UTF-8.
 * - Arrays are pointers to their first element, with the member's counts; no
 *   member checks an array's length against its counts. Two-dimensional
 *   arrays follow the thread's layout switch, set with any
 *   ox_<class>_set_is_c_code: OX_TRUE for row-major arrays whose dimensions
 *   are counts (C), anything else for column-major arrays whose dimensions
 *   are upper bounds.
 * - A NULL handle, array or written argument is error 5 ("Invalid procedure
 *   call or argument"), raised before anything is read or written.
 * - Every handle carries its type, checked at each call: a handle of another
 *   type (an ox_fftx* passed as an ox_sortx*) is error 5, and so is a handle
 *   that was destroyed, for as long as its memory has not been reused by a
 *   later create of the same type (the oldest destroyed handle is reused
 *   first). Destroying such a handle again does nothing.
 * - Handles belong to the thread that created them. A container may be
 *   destroyed while controls created in it live on: its handle is invalid
 *   from then on (error 5), but the container itself, with its property bag
 *   or its callbacks, stays alive for those controls and goes with the last
 *   of them. The callbacks' ctx must stay valid as long as that.
 */

#define OX_TRUE (-1) /**< the Boolean true value */
#define OX_FALSE 0   /**< the Boolean false value */

/**@{*/
/** Every error number a function of this interface returns, besides 0 and
 * the numbers a host function or a container callback gives to ox_raise,
 * which come back as given. ox_error_description() tells each one's text. */
#define OX_ERR_INVALID_CALL 5              /**< a NULL pointer or handle, a handle of another type */
#define OX_ERR_OVERFLOW 6                  /**< an integer overflow, an invalid or overflowing real */
#define OX_ERR_OUT_OF_MEMORY 7             /**< memory could not be had */
#define OX_ERR_SUBSCRIPT 9                 /**< a count or index outside its bounds, a buffer too small */
#define OX_ERR_DIVISION_BY_ZERO 11         /**< a real divided by zero, a singular matrix */
#define OX_ERR_TYPE_MISMATCH 13            /**< a String value read as a number it does not hold */
#define OX_ERR_INTERNAL_ERROR 51           /**< a failure the library did not foresee */
#define OX_ERR_FILE_NOT_FOUND 53           /**< a missing file (libkestrum, a property file) */
#define OX_ERR_PATH_FILE_ACCESS 75         /**< a file that cannot be read or written */
#define OX_ERR_INVALID_FILE_FORMAT 321     /**< saved properties that are malformed */
#define OX_ERR_SET_REFUSED_DESIGN_MODE 382 /**< a setter refused in design mode */
#define OX_ERR_GET_REFUSED_RUN_MODE 393    /**< a getter refused in run mode */
#define OX_ERR_ENTRY_POINT_NOT_FOUND 453   /**< a libkestrum without a function a member needs */
/**@}*/

/* --------------------------------------------------------------- version -- */

/** The version of the library that is running, as MAJOR * 10000 + MINOR * 100
 * + PATCH; compare it with ORVALISX_VERSION, the version of these headers. */
OX_API int32_t ox_version(void);

/* --------------------------------------------------------------- threads -- */

/** The most threads one call uses: a larger setting counts as this many. */
#define OX_MAX_THREADS 256

/** The most threads one call may use from now on, for the whole process
 * but threads with a limit of their own (ox_set_thread_max_threads)
 * (orvalisx::set_max_threads): 1, the default, runs every call on the
 * caller's thread alone and starts no thread; n > 1 lets the sorts and
 * transforms of large inputs use one shared worker pool of at most n threads,
 * started at the first call that needs it; 0 means the cores the process's
 * affinity mask allows; values above OX_MAX_THREADS count as that many.
 * ORVALISX_THREADS gives the starting value. Calls still return only when all
 * their work is done. Returns 5 (nothing changed) for a negative n. */
OX_API int32_t ox_set_max_threads(int32_t n);

/** Stores the process setting (1 to OX_MAX_THREADS) in `result`. */
OX_API int32_t ox_max_threads(int32_t* result);

/** The argument of ox_set_thread_max_threads that ends the calling thread's
 * own limit, and the previous limit it reports when there was none. */
#define OX_PROCESS_MAX_THREADS (-1)

/** The most threads the calling thread's calls may use from now on, for that
 * thread alone, in place of the process setting
 * (orvalisx::set_thread_max_threads): n >= 1 at most n threads (above
 * OX_MAX_THREADS counts as that many), 0 the cores the affinity mask allows,
 * OX_PROCESS_MAX_THREADS (-1) back to the process setting. Other threads are
 * not affected. Stores
 * the thread's limit before the call in `previous` (1 to OX_MAX_THREADS, or
 * OX_PROCESS_MAX_THREADS when it had none; NULL: nowhere), so that passing it
 * back restores it and limits nest. Returns 5 (nothing changed) for n < -1. */
OX_API int32_t ox_set_thread_max_threads(int32_t n, int32_t* previous);

/** Stores the most threads the calling thread's calls may use now (1 to
 * OX_MAX_THREADS) in `result`: its own limit when one is in force, the
 * process setting otherwise. */
OX_API int32_t ox_thread_max_threads(int32_t* result);

/** Frees the working memory the sorts on the worker pool keep for the next
 * ones (their largest blocks, at most five); the next large sort makes its
 * own afresh. Returns 0. */
OX_API int32_t ox_release_working_memory(void);

/* ---------------------------------------------------------------- errors -- */

/** The description of the last failure on this thread ("Overflow", "Subscript
 * out of range", with a detail for some numbers), or "" when the last call
 * succeeded. Valid until the next call into the library on this thread. */
OX_API const char* ox_last_error_description(void);

/** The standard description of an error number ("Overflow" for
 * OX_ERR_OVERFLOW), with which ox_last_error_description() begins; a number
 * of no error listed above gives "Application-defined or object-defined
 * error". A static text: never NULL, valid for the life of the process. */
OX_API const char* ox_error_description(int32_t number);

/** The members whose status results ox_status_description describes. */
typedef enum ox_status_of {
  OX_STATUS_OF_ROOTFIND = 0,   /**< ox_rootx_rootfind */
  OX_STATUS_OF_MINMAXFIND = 1, /**< ox_rootx_minmaxfind */
  OX_STATUS_OF_FITDATA = 2     /**< ox_leastsqx_FitData */
} ox_status_of;

/** What a status the member (an ox_status_of) stored in its *result means,
 * in the words the library's other faces show ("a root" for rootfind's 0,
 * "a minimum" for minmaxfind's 1, "converged" for FitData's 0 ...);
 * "unknown status" for a number the member does not return, or a member
 * not listed. A static text: never NULL, valid for the life of the process. */
OX_API const char* ox_status_description(int32_t member, int32_t status);

/** Called from inside a host function (or a container callback): when it
 * returns, the member treats the call as having failed with run-time error
 * `number`, exactly as if the library had raised it. 0 withdraws a raise. */
OX_API void ox_raise(int32_t number);

/** A host function: a model for ox_leastsqx_FitData, a function for the
 * searches of RootX. It takes no arguments besides its context: it reads its
 * abscissa through xx and reports its value by setting yy. */
typedef void (*ox_host_function)(void* ctx);

/* -------------------------------------------------------------- variants -- */

/** The type tag of an ox_variant. */
typedef enum ox_variant_type {
  OX_VARIANT_EMPTY = 0,   /**< no value */
  OX_VARIANT_INTEGER = 1, /**< a 16-bit integer, in number */
  OX_VARIANT_LONG = 2,    /**< a 32-bit integer, in number */
  OX_VARIANT_DOUBLE = 3,  /**< a real, in number */
  OX_VARIANT_STRING = 4,  /**< UTF-8 text, in text */
  OX_VARIANT_BOOLEAN = 5  /**< OX_TRUE or OX_FALSE, in number */
} ox_variant_type;

/** A tagged value, as properties are stored. */
typedef struct ox_variant {
  int32_t type;     /**< an ox_variant_type */
  double number;    /**< the value of an Integer, Long, Double or Boolean */
  const char* text; /**< the value of a String (UTF-8); NULL otherwise */
} ox_variant;

/* ------------------------------------------------------------ containers -- */

/** The services a control asks of its host. Each callback may be NULL: reads
 * then give the default, writes and change notices are dropped, the mode is
 * run mode and messages go to stderr. A callback reports a failure with
 * ox_raise. */
typedef struct ox_container_callbacks {
  /** The context every callback receives. */
  void* ctx;
  /** Stores the named property's value in *value, which arrives holding the
   * default. A text given back must stay valid until the callback's next call. */
  void (*read_property)(void* ctx, const char* name, const ox_variant* default_value,
                        ox_variant* value);
  /** Stores a property; default_value is what a later read without it would give. */
  void (*write_property)(void* ctx, const char* name, const ox_variant* value,
                         const ox_variant* default_value);
  /** Told after a persisted property's setter has stored a new value. */
  void (*property_changed)(void* ctx, const char* name);
  /** Non-zero in run mode, 0 in design mode. */
  int (*user_mode)(void* ctx);
  /** A modal message with one OK button; returns when it is closed. */
  void (*message_box)(void* ctx, const char* text);
} ox_container_callbacks;

/** A container handle: the host's services, or a standalone container with a
 * property bag. */
typedef struct ox_container ox_container;

/** A container that forwards to the host's callbacks (copied). */
OX_API int32_t ox_container_create(const ox_container_callbacks* callbacks, ox_container** out);
/** A container with the built-in property bag, in run mode, showing messages
 * on stderr. */
OX_API int32_t ox_container_create_standalone(ox_container** out);
/** The thread's own standalone container, used by controls created with a
 * NULL container. It lives as long as the thread and every control made in
 * it, so such a control may be used and destroyed after its thread ended;
 * this handle, though, is refused (5) once its thread has ended. Destroying
 * it does nothing. NULL only when memory is exhausted. */
OX_API ox_container* ox_thread_container(void);
/** Ends the host's use of a container (NULL and the thread's own are ignored);
 * controls created in it keep it alive until they are destroyed. */
OX_API void ox_container_destroy(ox_container* container);

/** Reads or writes a property through the container's services. A String
 * read back is valid until the next call into the library on this thread. */
OX_API int32_t ox_container_read_property(ox_container* container, const char* name,
                                          const ox_variant* default_value, ox_variant* value);
/** See ox_container_read_property. */
OX_API int32_t ox_container_write_property(ox_container* container, const char* name,
                                           const ox_variant* value,
                                           const ox_variant* default_value);

/* The rest serves standalone containers only (error 5 for the others). */

/** Run mode (non-zero, the default) or design mode (0). */
OX_API int32_t ox_container_set_user_mode(ox_container* container, int run_mode);
/** Where message-box texts go; NULL drops them. */
OX_API int32_t ox_container_set_message_box(ox_container* container,
                                            void (*message_box)(void* ctx, const char* text),
                                            void* ctx);
/** Empties the property bag. */
OX_API int32_t ox_container_clear_properties(ox_container* container);

/** The property bag as a file: save replaces the file whole or not at all (error
 * 75 naming the path and the system's reason when it cannot be written, the old
 * file then left as it was; a link keeps pointing at the file it replaces, which
 * keeps its permissions), load replaces the bag's contents (error 53 when there is no
 * such file; 75 with the reason when it cannot be read or is no regular file, such as a
 * directory, a pipe or a device; 321 naming the line when it is malformed; the bag then
 * unchanged). */
OX_API int32_t ox_container_save_file(ox_container* container, const char* path);
/** See ox_container_save_file. */
OX_API int32_t ox_container_load_file(ox_container* container, const char* path);
/** The property bag as text in memory. save writes the text and a NUL when
 * both fit in capacity bytes, and always sets *length to the text's length
 * without the NUL; with buffer NULL it only measures, and a buffer too small
 * is error 9 with nothing written. load reads length bytes of text. */
OX_API int32_t ox_container_save_buffer(ox_container* container, char* buffer, size_t capacity,
                                        size_t* length);
/** See ox_container_save_buffer. */
OX_API int32_t ox_container_load_buffer(ox_container* container, const char* text,
                                        size_t length);

/* -------------------------------------------------------------- controls -- */

/*
 * Every control has the same life cycle:
 *   ox_<class>_create(container, &handle)   created and new-instance events;
 *                                           container NULL is the thread's own
 *   ox_<class>_create_loaded(container, &handle)
 *                                           created and load events, with no
 *                                           new-instance event: a saved control
 *                                           recreated from the container's
 *                                           properties (a SigProcX made so
 *                                           leaves the thread's band split
 *                                           running)
 *   ox_<class>_load(handle)                 load event: reads its properties
 *   ox_<class>_save(handle)                 save event: writes its properties
 *   ox_<class>_destroy(handle)              destroyed (NULL is ignored)
 * A failed create leaves *out NULL.
 */
/* ------------------------------------------------------------------ FFTX -- */

/** Fourier transforms in place, forward exp(-2 pi i jk/n) as numpy's, with an
 * optional Welch window. Persists nothing. */
typedef struct ox_fftx ox_fftx;
/**@{*/
/** The life cycle of an ox_fftx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_fftx_create(ox_container* container, ox_fftx** out);
OX_API int32_t ox_fftx_create_loaded(ox_container* container, ox_fftx** out);
OX_API int32_t ox_fftx_load(ox_fftx* handle);
OX_API int32_t ox_fftx_save(ox_fftx* handle);
OX_API void ox_fftx_destroy(ox_fftx* handle);
/**@}*/

/** Sets the thread's layout switch: OX_TRUE for row-major (C) tables. */
OX_API int32_t ox_fftx_set_is_c_code(ox_fftx* handle, int16_t value);
/** Forward transform of number_of_data points, point i's real part at
 * Data[2i] and imaginary part at Data[2i+1]; windowed first when
 * Window_Welch is OX_TRUE. *result is the transform's status (0 done). */
OX_API int32_t ox_fftx_FFT(ox_fftx* handle, double* Data, int32_t number_of_data, int32_t* result);
/** Inverse transform, unscaled: FFT then IFFT gives number_of_data times the
 * input. No window. */
OX_API int32_t ox_fftx_IFFT(ox_fftx* handle, double* Data, int32_t number_of_data, int32_t* result);
/**@{*/
/** Whether FFT and CFFT weight their input by the Welch window (exactly OX_TRUE
 * turns it on). */
OX_API int32_t ox_fftx_get_Window_Welch(ox_fftx* handle, int16_t* result);
OX_API int32_t ox_fftx_set_Window_Welch(ox_fftx* handle, int16_t value);
/**@}*/
/**@{*/
/** The transforms over separate arrays of real and imaginary parts, each of
 * number_of_data elements; ICFFT divides by number_of_data, so CFFT then
 * ICFFT restores the input. A negative count is error 9. */
OX_API int32_t ox_fftx_CFFT(ox_fftx* handle, double* Datareal, double* Dataimaginary,
                            int32_t number_of_data, int32_t* result);
OX_API int32_t ox_fftx_ICFFT(ox_fftx* handle, double* Datareal, double* Dataimaginary,
                             int32_t number_of_data, int32_t* result);
/**@}*/

/* ----------------------------------------------------------------- SortX -- */

/** Sorts ascending, or descending when SortOrder is 1. Ascending sorts are
 * stable; NaN keys keep their places and the stretches between them are sorted
 * each by itself. A descending sort is the ascending result reversed: NaNs move
 * with the reversal (a NaN at position i of n ends at n-1-i) and equal keys,
 * -0.0 and +0.0 among them, come out in reverse input order. Persists
 * "SortOrder". */
typedef struct ox_sortx ox_sortx;
/**@{*/
/** The life cycle of an ox_sortx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_sortx_create(ox_container* container, ox_sortx** out);
OX_API int32_t ox_sortx_create_loaded(ox_container* container, ox_sortx** out);
OX_API int32_t ox_sortx_load(ox_sortx* handle);
OX_API int32_t ox_sortx_save(ox_sortx* handle);
OX_API void ox_sortx_destroy(ox_sortx* handle);
/**@}*/

/**@{*/
/** Sorts num contiguous elements in place; *result is 1, or -1 when the call
 * failed. The Single and Long forms fail with error 9 for a negative num. */
OX_API int32_t ox_sortx_VectorSort_Double(ox_sortx* handle, double* Data, int32_t num,
                                          int16_t* result);
OX_API int32_t ox_sortx_VectorSort_Single(ox_sortx* handle, float* Datad, int32_t num,
                                          int16_t* result);
OX_API int32_t ox_sortx_VectorSort_Long(ox_sortx* handle, int32_t* Data, int32_t num,
                                        int16_t* result);
OX_API int32_t ox_sortx_VectorSort_Integer(ox_sortx* handle, int16_t* Data, int32_t num,
                                           int16_t* result);
/**@}*/
/**@{*/
/** Sorts the rows of a numrows x numcol table by column SortCol (0-based), in
 * the thread's layout; *result is 1, or -1 (table untouched) when numrows is
 * negative, SortCol lies outside 0..numcol-1 or memory is exhausted. */
OX_API int32_t ox_sortx_ColumnSort_Double(ox_sortx* handle, double* Data, int32_t numrows,
                                          int32_t numcol, int32_t SortCol, int32_t* result);
OX_API int32_t ox_sortx_ColumnSort_Single(ox_sortx* handle, float* Data, int32_t numrows,
                                          int32_t numcol, int32_t SortCol, int32_t* result);
OX_API int32_t ox_sortx_ColumnSort_Long(ox_sortx* handle, int32_t* Data, int32_t numrows,
                                        int32_t numcol, int32_t SortCol, int32_t* result);
OX_API int32_t ox_sortx_ColumnSort_Integer(ox_sortx* handle, int16_t* Data, int32_t numrows,
                                           int32_t numcol, int32_t SortCol, int32_t* result);
/**@}*/
/**@{*/
/** 1 selects descending order (the ascending result reversed, NaN places and
 * the order of equal keys included), any other value ascending. */
OX_API int32_t ox_sortx_get_SortOrder(ox_sortx* handle, int32_t* result);
OX_API int32_t ox_sortx_set_SortOrder(ox_sortx* handle, int32_t value);
/**@}*/
/** Sets the thread's layout switch: OX_TRUE for row-major (C) tables. */
OX_API int32_t ox_sortx_set_is_c_code(ox_sortx* handle, int16_t value);

/* -------------------------------------------------------------- EncryptX -- */

/** A password-keyed text cipher; obfuscation for casual text, not encryption.
 * Persists nothing. */
typedef struct ox_encryptx ox_encryptx;
/**@{*/
/** The life cycle of an ox_encryptx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_encryptx_create(ox_container* container, ox_encryptx** out);
OX_API int32_t ox_encryptx_create_loaded(ox_container* container, ox_encryptx** out);
OX_API int32_t ox_encryptx_load(ox_encryptx* handle);
OX_API int32_t ox_encryptx_save(ox_encryptx* handle);
OX_API void ox_encryptx_destroy(ox_encryptx* handle);
/**@}*/

/** Room that always suffices for the text after ox_encryptx_encrypt, in bytes,
 * for a Password and a stringdata of the given lengths in bytes. */
#define OX_ENCRYPT_CAPACITY(password_length, text_length) \
  (3 * ((size_t)(password_length) + (size_t)(text_length)) + 1)

/** Enciphers the NUL-terminated text in stringdata with Password when forward
 * is non-zero, deciphers it when forward is 0, in place. *result is OX_TRUE
 * when the text was replaced, OX_FALSE (text unchanged) when the key check
 * fails, the text is shorter than the key, the key's code sum is too large,
 * or a character lies outside code page 1252 or is invalid UTF-8. Nothing
 * past capacity bytes of stringdata is read or written: error 9, text
 * unchanged, when its NUL does not lie within them, or when the new text and
 * its NUL do not fit in them. */
OX_API int32_t ox_encryptx_encrypt(ox_encryptx* handle, const char* Password, char* stringdata,
                                   size_t capacity, int16_t forward, int16_t* result);

/* -------------------------------------------------------------- LeastSqX -- */

/** Least-squares fits of a polynomial or of a host model to data with
 * standard deviations. Loads "numpoints", "numcoeff", "xx" and "yy"; saves
 * "xx" and "yy". */
typedef struct ox_leastsqx ox_leastsqx;
/**@{*/
/** The life cycle of an ox_leastsqx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_leastsqx_create(ox_container* container, ox_leastsqx** out);
OX_API int32_t ox_leastsqx_create_loaded(ox_container* container, ox_leastsqx** out);
OX_API int32_t ox_leastsqx_load(ox_leastsqx* handle);
OX_API int32_t ox_leastsqx_save(ox_leastsqx* handle);
OX_API void ox_leastsqx_destroy(ox_leastsqx* handle);
/**@}*/

/** The most coefficients ox_leastsqx_FitData fits. */
#define OX_MAX_FIT_COEFFICIENTS 100

/** Sets the thread's layout switch: OX_TRUE for row-major (C) tables. */
OX_API int32_t ox_leastsqx_set_is_c_code(ox_leastsqx* handle, int16_t value);
/** Fits numco coefficients to numpoints points (xd, yd, sigd; a sigma not
 * above 0 counts as 1). userfunc(userfunc_ctx) is the model: it reads xx
 * and getcoefficients and sets yy; NULL selects the polynomial
 * co[0] + co[1] x + ... + co[numco-1] x^(numco-1). co holds the starting
 * values and receives the fitted ones, stddev their standard deviations,
 * ChiSquare the chi-square. *result is the library's status (0 converged),
 * or -1 when a run-time error ended the fit (a number the model raised, the
 * library missing), co, stddev and ChiSquare untouched. numco above
 * OX_MAX_FIT_COEFFICIENTS gives -1 before anything is read: neither the
 * arrays nor the thread's fitted model nor numcoeff nor the iteration count
 * are touched. A negative count is error 9. ox_leastsqx_last_iterations
 * tells how many iterations it took; ox_status_description what *result means. */
OX_API int32_t ox_leastsqx_FitData(ox_leastsqx* handle, int32_t numpoints, int32_t numco,
                                   const double* xd, const double* yd, const double* sigd,
                                   ox_host_function userfunc, void* userfunc_ctx, double* co,
                                   double* stddev, double* ChiSquare, int32_t* result);
/** Coefficient i + 1 of the thread's last fit, counted from 0 (i = -1 gives
 * slot 0); error 9 for i outside -1..OX_MAX_FIT_COEFFICIENTS - 1. */
OX_API int32_t ox_leastsqx_getcoefficients(ox_leastsqx* handle, int32_t i, double* result);
/** The number of coefficients of the thread's last fit (or as loaded). */
OX_API int32_t ox_leastsqx_get_numcoeff(ox_leastsqx* handle, int32_t* result);
/** Stores in `result` the iterations of the calling thread's last
 * ox_leastsqx_FitData, by any LeastSqX of the thread, whatever its result
 * (orvalisx::last_fit_iterations): the steps the library solved for. 1 for a
 * linear model (the built-in polynomial, a model reporting its basis values
 * or linear in its coefficients), one direct solve; for a nonlinear one each
 * Levenberg-Marquardt step tried, kept or not, and each step polishing the
 * solution. 0 when the fit ended before the library fitted anything (data it
 * refused, the library missing); -1 when not known: before the thread's first
 * fit, or with a libkestrum that does not report iterations. Never fails. */
OX_API int32_t ox_leastsqx_last_iterations(int32_t* result);
/**@{*/
/** The thread's abscissa and value cells, as for RootX. */
OX_API int32_t ox_leastsqx_get_xx(ox_leastsqx* handle, double* result);
OX_API int32_t ox_leastsqx_set_xx(ox_leastsqx* handle, double value);
OX_API int32_t ox_leastsqx_get_yy(ox_leastsqx* handle, double* result);
OX_API int32_t ox_leastsqx_set_yy(ox_leastsqx* handle, double value);
/**@}*/

/* ----------------------------------------------------------------- RootX -- */

/** Root and extremum search over a host function, which reads its abscissa
 * with ox_rootx_get_xx (or ox_leastsqx_get_xx) and reports its value with
 * ox_rootx_set_yy, on any RootX or LeastSqX of the thread. Persists "xx"
 * and "yy". */
typedef struct ox_rootx ox_rootx;
/**@{*/
/** The life cycle of an ox_rootx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_rootx_create(ox_container* container, ox_rootx** out);
OX_API int32_t ox_rootx_create_loaded(ox_container* container, ox_rootx** out);
OX_API int32_t ox_rootx_load(ox_rootx* handle);
OX_API int32_t ox_rootx_save(ox_rootx* handle);
OX_API void ox_rootx_destroy(ox_rootx* handle);
/**@}*/

/**@{*/
/** The thread's abscissa and value cells. The setters fail with error 382 in
 * design mode; set_xx keeps the value in the instance only, set_yy stores it
 * in the value cell too. */
OX_API int32_t ox_rootx_get_xx(ox_rootx* handle, double* result);
OX_API int32_t ox_rootx_set_xx(ox_rootx* handle, double value);
OX_API int32_t ox_rootx_get_yy(ox_rootx* handle, double* result);
OX_API int32_t ox_rootx_set_yy(ox_rootx* handle, double value);
/**@}*/
/** A root of userfunc(userfunc_ctx) between initX1 and initX2, to xacc in x;
 * Xfinal and Yfinal receive the cells after the search. *result is the
 * search's status: 0 found; -1 no sign change, -2 evaluation limit, -3 bad
 * arguments (a NULL userfunc among them), -4 stopped, -5 a NaN value, -6
 * f changes sign without a zero there (a pole or a jump);
 * ox_status_description gives each one's words. A
 * number the host function raises comes back as the error, Xfinal and
 * Yfinal unwritten. */
OX_API int32_t ox_rootx_rootfind(ox_rootx* handle, double initX1, double initX2, double xacc,
                                 double* Xfinal, double* Yfinal, ox_host_function userfunc,
                                 void* userfunc_ctx, int32_t* result);
/** An extremum strictly between initX1 and initX2, as rootfind does it:
 * *result is 1 for a minimum, 2 for a maximum, -1 for none inside (the
 * cells hold the end where the function is smaller), -2 to -5 as above. */
OX_API int32_t ox_rootx_minmaxfind(ox_rootx* handle, double initX1, double initX2, double xacc,
                                   double* Xfinal, double* Yfinal, ox_host_function userfunc,
                                   void* userfunc_ctx, int32_t* result);

/* -------------------------------------------------------------- SigProcX -- */

/** Streaming filters one sample per call, interpolation and an alpha-beta
 * tracker. Persists "Low_pass_kernal", "High_pass_kernal", "Init_Filter",
 * "Alpha_Gain" and "Beta_Gain". */
typedef struct ox_sigprocx ox_sigprocx;
/**@{*/
/** The life cycle of an ox_sigprocx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_sigprocx_create(ox_container* container, ox_sigprocx** out);
OX_API int32_t ox_sigprocx_create_loaded(ox_container* container, ox_sigprocx** out);
OX_API int32_t ox_sigprocx_load(ox_sigprocx* handle);
OX_API int32_t ox_sigprocx_save(ox_sigprocx* handle);
OX_API void ox_sigprocx_destroy(ox_sigprocx* handle);
/**@}*/

/** Sets the thread's layout switch: OX_TRUE for row-major (C) tables. */
OX_API int32_t ox_sigprocx_set_is_c_code(ox_sigprocx* handle, int16_t value);
/**@{*/
/** Smoothing lengths of the slow and the fast band of Data. */
OX_API int32_t ox_sigprocx_get_Low_pass_kernal(ox_sigprocx* handle, int32_t* result);
OX_API int32_t ox_sigprocx_set_Low_pass_kernal(ox_sigprocx* handle, int32_t value);
OX_API int32_t ox_sigprocx_get_High_pass_kernal(ox_sigprocx* handle, int32_t* result);
OX_API int32_t ox_sigprocx_set_High_pass_kernal(ox_sigprocx* handle, int32_t value);
/**@}*/
/** Three bands of x that add up to x, from the thread's two exponential
 * smoothers; *result is 0. A float fault (a length of -1) is the error. */
OX_API int32_t ox_sigprocx_Data(ox_sigprocx* handle, double x, double* lowpass, double* midpass,
                                double* highpass, int32_t* result);
/** The line through two points or the parabola through three neighbouring
 * points at xwant; 0 for every run-time error. */
OX_API int32_t ox_sigprocx_interpolate(ox_sigprocx* handle, int32_t numpoints, const double* x,
                                       const double* y, double xwant, double* result);
/**@{*/
/** The get fails with error 393 in run mode; any set restarts the band split. */
OX_API int32_t ox_sigprocx_get_Init_Filter(ox_sigprocx* handle, int16_t* result);
OX_API int32_t ox_sigprocx_set_Init_Filter(ox_sigprocx* handle, int16_t value);
/**@}*/
/** One tracker step on the measurement x: alpha receives the estimate, beta
 * the rate; *result is 0. A float fault is the error. */
OX_API int32_t ox_sigprocx_alpha_beta(ox_sigprocx* handle, double x, double* alpha, double* beta,
                                      int32_t* result);
/**@{*/
/** The position gain of alpha_beta. */
OX_API int32_t ox_sigprocx_get_Alpha_Gain(ox_sigprocx* handle, double* result);
OX_API int32_t ox_sigprocx_set_Alpha_Gain(ox_sigprocx* handle, double value);
/**@}*/
/**@{*/
/** The rate gain of alpha_beta. */
OX_API int32_t ox_sigprocx_get_Beta_Gain(ox_sigprocx* handle, double* result);
OX_API int32_t ox_sigprocx_set_Beta_Gain(ox_sigprocx* handle, double value);
/**@}*/
/** The natural cubic spline through the points at xwant; initialize exactly
 * OX_TRUE with numpoints > 2 computes the second derivatives first. A
 * negative numpoints is error 9; every later run-time error gives 0. */
OX_API int32_t ox_sigprocx_Spline_interpolate(ox_sigprocx* handle, int16_t initialize,
                                              int32_t numpoints, const double* x, const double* y,
                                              double xwant, double* result);
/** First-order low-pass and its high-pass complement; init exactly OX_TRUE
 * designs the filter and passes x through. *result is 0, or the number of
 * the run-time error that stopped the step. */
OX_API int32_t ox_sigprocx_IIR_Filter(ox_sigprocx* handle, int16_t init, double x,
                                      double frequency_cutoff, double frequency_sample,
                                      double* lowpass, double* highpass, int32_t* result);
/** The most weights ox_sigprocx_FIR_Filter builds taps from: the largest
 * power of 2 below 512. */
#define OX_MAX_FIR_WEIGHTS 256
/** Symmetric FIR filter over a ring of 2n samples: a non-zero init builds the
 * taps from n frequency weights (n a power of 2 up to OX_MAX_FIR_WEIGHTS;
 * other lengths show a message box), otherwise x enters the ring and
 * filter_data receives the output. *result is always 0. */
OX_API int32_t ox_sigprocx_FIR_Filter(ox_sigprocx* handle, int16_t init, double x,
                                      int32_t num_filter_weights, const double* filter_weights,
                                      double* filter_data, int16_t* result);

/* ------------------------------------------------------------- KalmanFtX -- */

/** One predict-and-update step of a linear Kalman filter over the caller's
 * state x and covariance P. Persists nothing. */
typedef struct ox_kalmanftx ox_kalmanftx;
/**@{*/
/** The life cycle of an ox_kalmanftx: create runs the created and new-instance
 * events (container NULL: the thread's own), create_loaded the created and
 * load events only, load and save the load and save events, destroy the
 * destroyed event (NULL is ignored). A failed create leaves *out NULL. */
OX_API int32_t ox_kalmanftx_create(ox_container* container, ox_kalmanftx** out);
OX_API int32_t ox_kalmanftx_create_loaded(ox_container* container, ox_kalmanftx** out);
OX_API int32_t ox_kalmanftx_load(ox_kalmanftx* handle);
OX_API int32_t ox_kalmanftx_save(ox_kalmanftx* handle);
OX_API void ox_kalmanftx_destroy(ox_kalmanftx* handle);
/**@}*/

/** The most measurements one ox_kalmanftx_Kalman step takes. */
#define OX_MAX_KALMAN_MEASUREMENTS 20
/** With Ns = Num_states and Nm = Num_measurements: x := Phi.x,
 * P := Phi.P.Phi' + Q, K := P.H'.(H.P.H' + r)^-1, P := (I - K.H).P and
 * x := x + K.(Z - H.x). Z has Nm elements, x has Ns; r is Nm x Nm, H is
 * Nm x Ns, P, Q and Phi are Ns x Ns, in the thread's layout. *result is 0.
 * On failure x and P are unchanged: error 9 for a negative count or Nm above
 * OX_MAX_KALMAN_MEASUREMENTS, 6 or 11 for a float fault, 11 when H.P.H' + r
 * is singular. */
OX_API int32_t ox_kalmanftx_Kalman(ox_kalmanftx* handle, const double* Z, const double* r,
                                   double* x, double* P, const double* H, const double* Q,
                                   const double* Phi, int32_t Num_states,
                                   int32_t Num_measurements, int32_t* result);
/** Sets the thread's layout switch: OX_TRUE for row-major (C) tables. */
OX_API int32_t ox_kalmanftx_set_is_c_code(ox_kalmanftx* handle, int16_t value);

#ifdef __cplusplus
}
#endif

#endif /* ORVALISX_H_ */
