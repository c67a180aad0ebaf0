// RootX: the evaluation-cell properties, persistence, statuses, host exceptions and re-entrancy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "orvalisx/error.hpp"
#include "orvalisx/rootx.hpp"

namespace {

using namespace orvalisx;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUnwritten = -777.0;

/// A RootX in a container of its own, run mode unless told otherwise.
struct RootXFixture : testing::Test {
  StandaloneContainer container;
  RootX root{container};
  void SetUp() override { root.InitNew(); }

  /// Leaves x and f(x) = y in the thread's cells: a search whose first end is a root.
  void set_cells(double x, double y) {
    Double xf = 0.0, yf = 0.0;
    ASSERT_EQ(root.rootfind(x, x + 1.0, 1e-10, xf, yf, [&] { root.yy(root.xx() == x ? 0.0 : 1.0); }), 0);
    root.yy(y);
  }

  /// A host function computing f at xx and reporting it through yy.
  template <class F>
  UserFunc host(F f) {
    return [this, f] { root.yy(f(root.xx())); };
  }
};

TEST(RootXCells, ReadZeroOnAFreshThread) {
  Double x = -1.0, y = -1.0;
  std::thread([&] {
    StandaloneContainer container;
    RootX root(container);
    root.InitNew();
    x = root.xx();
    y = root.yy();
  }).join();
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
}

TEST_F(RootXFixture, XxSetKeepsTheCopyOnlyWhileYySetWritesTheCell) {
  set_cells(0.25, 0.0);
  container.clear_changed_properties();
  root.xx(5.0);
  EXPECT_EQ(root.xx(), 0.25);
  root.yy(5.0);
  EXPECT_EQ(root.yy(), 5.0);
  RootX other(container);
  EXPECT_EQ(other.yy(), 5.0);
  EXPECT_EQ(container.changed_properties(), (std::vector<std::string>{"xx", "yy"}));
}

TEST_F(RootXFixture, DesignModeRefusesSetsWithError382AndChangesNothing) {
  root.xx(1.5);
  root.yy(2.5);
  container.set_user_mode(false);
  for (auto set : {+[](RootX& r) { r.xx(9.0); }, +[](RootX& r) { r.yy(9.0); }}) {
    try {
      set(root);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), 382);
    }
  }
  root.WriteProperties();
  EXPECT_EQ(container.properties().read("xx", Variant()).to_double(), 1.5);
  EXPECT_EQ(container.properties().read("yy", Variant()).to_double(), 2.5);
  EXPECT_EQ(root.yy(), 2.5);  // reading works in design mode, and the cell kept its value
}

TEST_F(RootXFixture, PersistsTheCopiesAndLoadingLeavesTheCells) {
  set_cells(0.5, 0.75);
  container.properties().write("xx", Variant::from_double(1.25), Variant::from_integer(0));
  container.properties().write("yy", Variant::from_double(-3.5), Variant::from_integer(0));
  root.ReadProperties();
  RootX reader(container);
  EXPECT_EQ(reader.xx(), 0.5);
  EXPECT_EQ(reader.yy(), 0.75);

  StandaloneContainer saved;
  RootX copy(saved);
  copy.InitNew();
  copy.WriteProperties();
  EXPECT_EQ(saved.properties().read("xx", Variant()).to_double(), 0.0);
  root.WriteProperties();
  EXPECT_EQ(container.properties().read("xx", Variant()).to_double(), 1.25);
  EXPECT_EQ(container.properties().read("yy", Variant()).to_double(), -3.5);
  // A getter refreshes the copy from the cell.
  root.xx();
  root.WriteProperties();
  EXPECT_EQ(container.properties().read("xx", Variant()).to_double(), 0.5);
}

TEST_F(RootXFixture, AfterASearchXxAndYyReadXfinalAndYfinalOnEveryInstance) {
  Double x = kUnwritten, y = kUnwritten;
  EXPECT_EQ(root.rootfind(0.0, 2.0, 1e-12, x, y, host([](double t) { return t * t - 2.0; })), 0);
  EXPECT_NEAR(x, std::sqrt(2.0), 1e-12);
  EXPECT_EQ(root.xx(), x);
  EXPECT_EQ(root.yy(), y);
  RootX other(container);
  EXPECT_EQ(other.xx(), x);
  EXPECT_EQ(other.yy(), y);
  // Another component writing a cell changes what every RootX reads.
  other.yy(42.0);
  EXPECT_EQ(root.yy(), 42.0);
}

TEST_F(RootXFixture, FailureStatusesComeBackUnchangedWithTheCells) {
  struct Case {
    const char* what;
    bool minmax;
    double x1, x2, xacc;
    double (*f)(double);
    Long status;
  };
  auto square = [](double t) { return t * t + 1.0; };
  auto line = [](double t) { return t - 0.5; };
  auto nan_inside = [](double t) { return t > 0.1 && t < 0.9 ? kNaN : t - 0.5; };
  // A sign change at 0 with xacc 0 asks for adjacent doubles at 0: about
  // 1075 halvings from 1, more than the evaluation limit.
  auto sign_at_zero = [](double t) { return t < 0.0 ? -1.0 : 1.0; };
  const Case cases[] = {
      {"no sign change", false, -1.0, 1.0, 1e-10, square, -1},
      {"evaluation limit: xacc 0 at a sign change at 0", false, -1.0, 2.0, 0.0, sign_at_zero, -2},
      {"negative xacc", false, 0.0, 1.0, -1e-10, line, -3},
      {"NaN xacc", false, 0.0, 1.0, kNaN, line, -3},
      {"infinite end", false, 0.0, std::numeric_limits<double>::infinity(), 1e-10, line, -3},
      {"NaN end", true, kNaN, 1.0, 1e-10, line, -3},
      {"NaN value", false, 0.0, 1.0, 1e-10, nan_inside, -5},
      {"NaN value in minmaxfind", true, 0.0, 1.0, 1e-10, nan_inside, -5},
      {"bad minmaxfind xacc", true, 0.0, 1.0, -1.0, square, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_cells(0.125, 0.375);
    Double x = kUnwritten, y = kUnwritten;
    const Long status = c.minmax ? root.minmaxfind(c.x1, c.x2, c.xacc, x, y, host(c.f))
                                 : root.rootfind(c.x1, c.x2, c.xacc, x, y, host(c.f));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(x, root.xx());
    if (c.status == -5) EXPECT_TRUE(std::isnan(y) && std::isnan(root.yy()));
    else EXPECT_EQ(y, root.yy());
    if (c.status == -3) {  // refused before any evaluation
      EXPECT_EQ(x, 0.125);
      EXPECT_EQ(y, 0.375);
    }
  }
}

TEST_F(RootXFixture, AnEmptyUserFuncIsRefusedByTheLibrary) {
  Double x = kUnwritten, y = kUnwritten;
  EXPECT_EQ(root.rootfind(0.0, 1.0, 1e-10, x, y, UserFunc()), -3);
  EXPECT_EQ(root.minmaxfind(0.0, 1.0, 1e-10, x, y, UserFunc()), -3);
}

TEST_F(RootXFixture, WhatTheHostFunctionThrowsReachesTheCallerWithXfinalUnwritten) {
  int calls = 0;
  auto throws_on_third = [&](auto error) {
    return UserFunc([&calls, this, error] {
      if (++calls == 3) throw error;
      root.yy(root.xx() - 0.3);
    });
  };
  for (bool minmax : {false, true}) {
    calls = 0;
    Double x = kUnwritten, y = kUnwritten;
    try {
      UserFunc f = throws_on_third(RuntimeError(err::division_by_zero));
      minmax ? root.minmaxfind(0.0, 1.0, 1e-10, x, y, f) : root.rootfind(0.0, 1.0, 1e-10, x, y, f);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), 11);
    }
    EXPECT_EQ(calls, 3);  // the search stopped at once
    EXPECT_EQ(x, kUnwritten);
    EXPECT_EQ(y, kUnwritten);

    calls = 0;
    UserFunc f = throws_on_third(std::logic_error("host's own"));
    EXPECT_THROW(minmax ? root.minmaxfind(0.0, 1.0, 1e-10, x, y, f) : root.rootfind(0.0, 1.0, 1e-10, x, y, f),
                 std::logic_error);
    EXPECT_EQ(x, kUnwritten);
  }
}

TEST_F(RootXFixture, ASearchInsideTheHostFunctionSharesTheCells) {
  // The outer function is x - r, where r, the root of cos t = t, is found
  // afresh by an inner search at every outer evaluation.
  RootX inner(container);
  int inner_searches = 0;
  UserFunc cos_minus_t = [&] { inner.yy(std::cos(inner.xx()) - inner.xx()); };
  UserFunc outer = [&] {
    const double x = root.xx();  // the inner search overwrites the cells
    Double r = 0.0, fr = 0.0;
    EXPECT_EQ(inner.rootfind(0.0, 1.0, 1e-14, r, fr, cos_minus_t), 0);
    ++inner_searches;
    EXPECT_EQ(root.xx(), r);  // the outer search sees the inner one's cells
    root.yy(x - r);
  };
  Double x = kUnwritten, y = kUnwritten;
  EXPECT_EQ(root.rootfind(-2.0, 3.0, 1e-12, x, y, outer), 0);
  EXPECT_NEAR(x, 0.7390851332151607, 1e-12);
  EXPECT_GE(inner_searches, 3);
  EXPECT_EQ(root.xx(), x);

  EXPECT_EQ(root.minmaxfind(-2.0, 3.0, 1e-10, x, y,
                            [&] {
                              const double t = root.xx();
                              Double r = 0.0, fr = 0.0;
                              inner.rootfind(0.0, 1.0, 1e-14, r, fr, cos_minus_t);
                              root.yy((t - r) * (t - r));
                            }),
            1);
  EXPECT_NEAR(x, 0.7390851332151607, 1e-10);
}

TEST(RootXRoster, CreatedByProgId) {
  std::unique_ptr<Control> control = create_control("OrvalisX.RootX");
  ASSERT_NE(dynamic_cast<RootX*>(control.get()), nullptr);
  EXPECT_EQ(control->class_info().name, "RootX");
}

/// In a child process: exits with 0 when a search without the library
/// raises 53 and leaves Xfinal and Yfinal unwritten.
[[noreturn]] void search_without_the_library() {
  ::setenv("ORVALISX_KESTRUM", "/nonexistent/libkestrum.so", 1);
  RootX root;
  Double x = kUnwritten;
  Double y = kUnwritten;
  int code = 1;
  try {
    root.rootfind(0.0, 1.0, 1e-10, x, y, [] {});
  } catch (const RuntimeError& error) {
    if (error.number() == 53 && x == kUnwritten && y == kUnwritten) code = 0;
  }
  std::exit(code);
}

// Runs in a fresh child, so that no earlier test has opened the library.
TEST(RootXBindingDeathTest, UnreachableLibraryRaises53AndWritesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(search_without_the_library(), testing::ExitedWithCode(0), "");
}

}  // namespace
