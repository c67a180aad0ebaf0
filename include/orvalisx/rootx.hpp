// RootX: root and extremum search over a host function, through the thread's evaluation cells.
#ifndef ORVALISX_ROOTX_HPP_
#define ORVALISX_ROOTX_HPP_

#include "orvalisx/control.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// Finds a root or an extremum of a host function. The function takes no
/// arguments: it reads its abscissa through xx and reports its value by
/// setting yy (of any RootX or LeastSqX of the thread). The searches are
/// Kestrum's c_rootfind and c_minmaxfind; their statuses come back unchanged.
class ORVALISX_API RootX : public Control {
 public:
  /// The "created" event; the control belongs to container (default: the thread's own).
  explicit RootX(Container& container = StandaloneContainer::for_thread());

  void InitNew() override;
  void ReadProperties() override;
  void WriteProperties() override;

  /// The thread's abscissa cell (also kept as this instance's xx copy).
  Double xx();
  /// Keeps value as the xx copy; the cell is not written. Raises 382 in design mode.
  void xx(Double value);
  /// The thread's value cell (also kept as this instance's yy copy).
  Double yy();
  /// Stores value in the value cell and the yy copy. Raises 382 in design mode.
  void yy(Double value);

  /// A root of userfunc between initX1 and initX2, to xacc in x. Xfinal and
  /// Yfinal receive the cells after the search. Returns c_rootfind's status:
  /// 0 found; -1 no sign change, -2 evaluation limit, -3 bad arguments (an
  /// empty userfunc among them), -4 stopped, -5 a NaN value, -6 f changes
  /// sign without a zero there (a pole or a jump); faces::status_description
  /// gives each one's words. What userfunc throws reaches the caller after the
  /// search, Xfinal and Yfinal unwritten; so does error 53 or 453 when Kestrum
  /// cannot be reached.
  Long rootfind(Double initX1, Double initX2, Double xacc, Double& Xfinal, Double& Yfinal,
                const UserFunc& userfunc);
  /// An extremum of userfunc strictly between initX1 and initX2, to xacc in
  /// x, as rootfind does it. Returns c_minmaxfind's status: 1 a minimum, 2 a
  /// maximum; -1 none inside (the cells hold the end where f is smaller),
  /// -2 to -5 as for rootfind.
  Long minmaxfind(Double initX1, Double initX2, Double xacc, Double& Xfinal, Double& Yfinal,
                  const UserFunc& userfunc);

 private:
  Double xx_copy_ = 0.0;
  Double yy_copy_ = 0.0;
};

}  // namespace orvalisx

#endif  // ORVALISX_ROOTX_HPP_
