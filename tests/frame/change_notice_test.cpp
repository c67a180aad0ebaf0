// A control destroyed by its container's change notice: the member that sent it reads nothing of it
// afterwards.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "orvalisx/fftx.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/rootx.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sortx.hpp"

namespace orvalisx {
namespace {

/// A container whose change notice runs a host action (here: destroying the
/// control that sent it), as a host's property_changed handler may.
class NoticeContainer final : public StandaloneContainer {
 public:
  void PropertyChanged(std::string_view name) override {
    notices += std::string(name) + ";";
    if (on_notice) std::exchange(on_notice, nullptr)();
  }
  std::function<void()> on_notice;
  std::string notices;
};

/// Storage for one control that reads as destroyed once the control is gone:
/// under AddressSanitizer every access to it is reported; elsewhere it holds
/// a pattern, so that a field read after the destruction is not the value set.
template <class Control>
class Doomed {
 public:
  explicit Doomed(Container& container)
      : storage_(new (std::align_val_t(alignof(Control))) unsigned char[sizeof(Control)]) {
    control_ = new (storage_.get()) Control(container);
    control_->InitNew();
  }
  ~Doomed() {
    if (control_ != nullptr) control_->~Control();
    ASAN_UNPOISON_MEMORY_REGION(storage_.get(), sizeof(Control));
  }
  Doomed(const Doomed&) = delete;
  Doomed& operator=(const Doomed&) = delete;

  Control& control() { return *control_; }
  void destroy() {
    control_->~Control();
    control_ = nullptr;
    std::memset(storage_.get(), 0xA5, sizeof(Control));
    ASAN_POISON_MEMORY_REGION(storage_.get(), sizeof(Control));
  }

 private:
  struct Release {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t(alignof(Control))); }
  };
  std::unique_ptr<unsigned char[], Release> storage_;
  Control* control_ = nullptr;
};

/// Runs change on a control of class Control whose change notice destroys it,
/// and checks that the notice came, named key, and destroyed the control.
template <class Control, class Change>
void destroyed_by_notice(std::string_view key, Change&& change) {
  NoticeContainer container;
  Doomed<Control> doomed(container);
  container.on_notice = [&] { doomed.destroy(); };
  change(doomed.control());
  EXPECT_EQ(container.notices, std::string(key) + ";");
  EXPECT_FALSE(container.on_notice);
}

TEST(ChangeNotice, EverySetterThatNotifiesSurvivesTheControlsDestruction) {
  LeastSqX cells;  // reads the thread's evaluation cell
  destroyed_by_notice<FFTX>("Window_Welch", [](FFTX& c) { c.Window_Welch(True); });
  destroyed_by_notice<SortX>("SortOrder", [](SortX& c) { c.SortOrder(1); });
  destroyed_by_notice<SigProcX>("Low_pass_kernal", [](SigProcX& c) { c.Low_pass_kernal(3); });
  destroyed_by_notice<SigProcX>("High_pass_kernal", [](SigProcX& c) { c.High_pass_kernal(3); });
  destroyed_by_notice<SigProcX>("Alpha_Gain", [](SigProcX& c) { c.Alpha_Gain(0.5); });
  destroyed_by_notice<SigProcX>("Beta_Gain", [](SigProcX& c) { c.Beta_Gain(0.25); });
  destroyed_by_notice<SigProcX>("Init_Filter", [](SigProcX& c) { c.Init_Filter(True); });
  destroyed_by_notice<LeastSqX>("xx", [](LeastSqX& c) { c.xx(1.5); });
  destroyed_by_notice<LeastSqX>("yy", [](LeastSqX& c) { c.yy(2.5); });
  EXPECT_EQ(cells.yy(), 2.5);
  destroyed_by_notice<RootX>("xx", [](RootX& c) { c.xx(1.5); });
  destroyed_by_notice<RootX>("yy", [](RootX& c) { c.yy(3.5); });
  EXPECT_EQ(cells.yy(), 3.5);
}

// FitData stores numcoeff and reports it before the fit: a host that destroys
// the control then still gets the whole fit, as if it had waited.
TEST(ChangeNotice, AFitWhoseControlIsDestroyedByItsNumcoeffNoticeCompletes) {
  const double x[] = {0, 1, 2, 3}, y[] = {1, 3, 5, 7}, sig[] = {1, 1, 1, 1};
  double co[] = {0, 0}, stddev[] = {-1, -1}, chi_square = -1;
  Long status = -99;
  destroyed_by_notice<LeastSqX>("numcoeff", [&](LeastSqX& c) {
    status = c.FitData(4, 2, x[0], y[0], sig[0], {}, co[0], stddev[0], chi_square);
  });
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(co[0], 1.0, 1e-12);
  EXPECT_NEAR(co[1], 2.0, 1e-12);
  EXPECT_GT(stddev[0], 0.0);
  EXPECT_NEAR(chi_square, 0.0, 1e-20);
}

}  // namespace
}  // namespace orvalisx
