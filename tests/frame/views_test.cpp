// Typed views: offsets, both layouts, 32-bit overflow and the never-pointed view.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "orvalisx/error.hpp"
#include "support/error_number.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/views.hpp"

namespace orvalisx {
namespace {

/// Sets the calling thread's layout switch through a component, as hosts do.
void set_layout(Boolean value) { SortX().is_c_code(value); }

using testing::error_number;

TEST(Views, NeverPointedViewReadsZeroAndWritesNothing) {
  cpointer_double view;
  EXPECT_EQ(view.width(), 0);
  EXPECT_EQ(view.ptr(5), 0.0);
  view.ptr(5, 3.0);
  EXPECT_EQ(view.ptr2d(1, 1), 0.0);
  EXPECT_EQ(error_number([&] { view.ptr(2147483647, 1.0); }), 0) << "width 0: no byte offset to overflow";
}

TEST(Views, OffsetsReachNeighboursAndIntegerTouchesTwoBytes) {
  std::array<Integer, 4> cells{11, 22, 33, 44};
  cpointer_integer view;
  view.setpointer(cells[1]);
  EXPECT_EQ(view.width(), 2);
  EXPECT_EQ(view.ptr(-1), 11);
  EXPECT_EQ(view.ptr(2), 44);
  view.ptr(0, -2);
  EXPECT_EQ(cells, (std::array<Integer, 4>{11, -2, 33, 44}));
}

TEST(Views, TwoDimensionalOffsetFollowsTheSwitchAtEveryAccess) {
  std::array<Double, 12> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<Double>(i);
  cpointer_double view;
  set_layout(False);
  view.setpointer_2d(table[0], 2, 3);
  EXPECT_EQ(view.ptr2d(1, 2), 7.0) << "column-major: 3 * 2 + 1";
  set_layout(True);
  EXPECT_EQ(view.ptr2d(1, 2), 5.0) << "row-major: 3 * 1 + 2, with no re-pointing";
  set_layout(1);
  EXPECT_EQ(view.ptr2d(1, 2), 7.0) << "only exactly True selects row-major";
  set_layout(False);
}

TEST(Views, ThirtyTwoBitOverflowRaisesSix) {
  Double cell = 0.0;
  cpointer_double view;
  view.setpointer(cell);
  EXPECT_EQ(error_number([&] { view.ptr(268435456); }), err::overflow) << "byte offset 2^31";
  EXPECT_EQ(error_number([&] { view.ptr(-268435457); }), err::overflow);
  EXPECT_EQ(error_number([&] { view.setpointer_2d(cell, 2147483647, 1); }), err::overflow);
  EXPECT_EQ(error_number([&] { view.setpointer_2d(cell, 1, 2147483647); }), err::overflow);
  set_layout(False);
  view.setpointer_2d(cell, 100000, 100000);
  EXPECT_EQ(error_number([&] { view.ptr2d(0, 30000); }), err::overflow) << "100001 * 30000";
  EXPECT_EQ(error_number([&] { view.range(0, 268435457); }), err::overflow);
  EXPECT_EQ(view.range(0, 1), &cell);
}

TEST(Views, TheSwitchBelongsToTheThread) {
  set_layout(True);
  Boolean seen_elsewhere = 1;
  std::thread([&] {
    std::array<Long, 6> t{0, 1, 2, 3, 4, 5};
    cpointer_long view;
    view.setpointer_2d(t[0], 1, 2);
    seen_elsewhere = view.row_major() ? True : False;
  }).join();
  EXPECT_EQ(seen_elsewhere, False);
  cpointer_long here;
  EXPECT_TRUE(here.row_major());
  set_layout(False);
}

// A view follows the switch of the thread that uses it, not of the one that
// made it: made where the switch is True, used here where it is False, and
// used here after its maker has ended.
TEST(Views, AViewReadsTheSwitchOfTheThreadUsingIt) {
  std::array<Double, 12> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<Double>(i);
  set_layout(False);

  std::optional<cpointer_double> made_elsewhere;
  std::promise<void> made, used;
  std::thread maker([&] {
    set_layout(True);
    made_elsewhere.emplace();
    made_elsewhere->setpointer_2d(table[0], 2, 3);
    made.set_value();
    used.get_future().wait();  // keeps this thread, and its switch, alive meanwhile
  });
  made.get_future().wait();
  EXPECT_FALSE(made_elsewhere->row_major());
  EXPECT_EQ(made_elsewhere->ptr2d(1, 2), 7.0) << "column-major here, though row-major where it was made";
  set_layout(True);
  EXPECT_EQ(made_elsewhere->ptr2d(1, 2), 5.0);
  set_layout(False);
  used.set_value();
  maker.join();

  EXPECT_EQ(made_elsewhere->ptr2d(1, 2), 7.0) << "its maker has ended";
}

}  // namespace
}  // namespace orvalisx
