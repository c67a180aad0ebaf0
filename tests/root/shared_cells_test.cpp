// The evaluation cells are the thread's: a fit of LeastSqX changes what every RootX of the thread reads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orvalisx/leastsqx.hpp"
#include "orvalisx/rootx.hpp"

namespace orvalisx {
namespace {

TEST(SharedCells, AFitChangesWhatRootXReads) {
  RootX first, second;
  first.InitNew();
  second.InitNew();
  Double x = 0, y = 0;
  ASSERT_EQ(first.rootfind(0.0, 2.0, 1e-12, x, y, [&] { first.yy(first.xx() * first.xx() - 2.0); }), 0);
  ASSERT_EQ(second.xx(), x);

  // A straight-line fit through (1, 1), (2, 3), (3, 5): the model is last
  // evaluated at one of the data abscissae, which the cells then hold.
  LeastSqX fit;
  fit.InitNew();
  const std::vector<Double> xs{1, 2, 3}, ys{1, 3, 5}, sig{1, 1, 1};
  std::vector<Double> co(2), sd(2);
  Double chi = 0;
  ASSERT_EQ(fit.FitData(3, 2, std::span(xs), std::span(ys), std::span(sig), UserFunc(), std::span(co),
                        std::span(sd), chi),
            0);
  for (RootX* root : {&first, &second}) {
    EXPECT_EQ(root->xx(), fit.xx());
    EXPECT_EQ(root->yy(), fit.yy());
    EXPECT_NE(root->xx(), x) << "the cells still hold the root";
  }
  EXPECT_TRUE(fit.xx() == 1 || fit.xx() == 2 || fit.xx() == 3) << fit.xx();

  // Another thread's cells are untouched by all of this.
  Double elsewhere = -1;
  std::thread([&] { elsewhere = RootX().xx(); }).join();
  EXPECT_EQ(elsewhere, 0.0);
}

}  // namespace
}  // namespace orvalisx
