// FFTX: in-place fast Fourier transforms of caller arrays, with an optional Welch window.
#ifndef ORVALISX_FFTX_HPP_
#define ORVALISX_FFTX_HPP_

#include <span>
#include <string_view>

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// Complex transforms of number_of_data points, forward exp(-2 pi i jk / n)
/// and inverse, computed by Kestrum's realft. Errors reach the caller: 6 for
/// an overflow (of 2 * number_of_data, of a status that does not fit an
/// Integer, or in the window), 53 and 453 when Kestrum or its realft cannot
/// be found.
class ORVALISX_API FFTX : public Control {
 public:
  /// The help text of Window_Welch.
  static constexpr std::string_view Window_Welch_description = "Window Data with Welch Window";

  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit FFTX(Container& container = StandaloneContainer::for_thread());

  /// New instance: Window_Welch is False. FFTX saves and loads nothing.
  void InitNew() override;

  /// Sets the thread's layout switch: True for row-major (C) tables.
  void is_c_code(Boolean value);

  /// Forward transform, in place, of the number_of_data points of Data
  /// (point i: real part at Data[2i], imaginary part at Data[2i+1]). When
  /// Window_Welch is True the points are first weighted by the Welch window;
  /// a fault there (error 6, e.g. for one point, or for an infinite value at
  /// an end) leaves the elements before it windowed and calls no transform.
  /// Returns realft's status; one outside -32768..32767 raises 6 after the
  /// transform. A count 0 or below reaches realft, which reports it.
  Long FFT(Double& Data, Long number_of_data);
  /// Inverse transform, in place, unscaled: FFT then IFFT gives
  /// number_of_data times the (windowed) input. No window. Status as FFT.
  Long IFFT(Double& Data, Long number_of_data);

  ///@{
  /// Whether FFT and CFFT weight their input by the Welch window
  /// 1 - ((i - h) / h)^2, h = (number_of_data - 1) / 2. Only exactly True turns
  /// it on; not persisted.
  Boolean Window_Welch() const { return window_welch_; }
  void Window_Welch(Boolean value);
  ///@}

  /// Forward transform of number_of_data points held as separate real and
  /// imaginary arrays, each replaced by its part of the result. Windowed when
  /// Window_Welch is True (a fault there raises 6 with the arrays untouched).
  /// Returns realft's status unchanged. A negative count raises 9.
  Long CFFT(Double& Datareal, Double& Dataimaginary, Long number_of_data);
  /// Inverse transform of separate arrays, divided by number_of_data, so that
  /// CFFT then ICFFT restores the (windowed) input. No window. Returns
  /// realft's status; one outside -32768..32767 raises 6 after the arrays
  /// hold the result. A negative count raises 9.
  Long ICFFT(Double& Datareal, Double& Dataimaginary, Long number_of_data);

  ///@{
  /// The same members over spans: a span shorter than the elements the
  /// member reaches (2 * number_of_data for FFT and IFFT, number_of_data for
  /// each array of CFFT and ICFFT) raises 9 before anything is touched.
  Long FFT(std::span<Double> Data, Long number_of_data);
  Long IFFT(std::span<Double> Data, Long number_of_data);
  Long CFFT(std::span<Double> Datareal, std::span<Double> Dataimaginary, Long number_of_data);
  Long ICFFT(std::span<Double> Datareal, std::span<Double> Dataimaginary, Long number_of_data);
  ///@}

 private:
  bool windowed() const { return window_welch_ == True; }

  Boolean window_welch_ = False;
};

/// What became of the FFTW wisdom file named by ORVALISX_FFTW_WISDOM, which
/// the first transform of the process imports. A file that was not imported
/// fails nothing: every length runs as without it, and the library tells no
/// one; a host may tell its user.
enum class WisdomFile : Long {
  not_read = 0,     ///< no transform yet, no file named, or ORVALISX_FFT_PLANNER=estimate
  imported = 1,     ///< FFTW took its wisdom
  unreadable = -1,  ///< missing, not a regular file, no permission, or over 64 MiB
  refused = -2,     ///< FFTW refused it: not wisdom, or made by another FFTW build
};
/// The fate of ORVALISX_FFTW_WISDOM's file so far; raises 53 when libkestrum
/// cannot be opened.
ORVALISX_API WisdomFile fft_wisdom_file();

}  // namespace orvalisx

#endif  // ORVALISX_FFTX_HPP_
