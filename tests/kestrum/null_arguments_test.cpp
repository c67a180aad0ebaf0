// Every Kestrum entry point given a NULL where it would read or write: its refusal status, nothing touched.
#include <gtest/gtest.h>
#include <kestrum.h>

#include <functional>
#include <string>
#include <vector>

namespace {

int32_t stop_at_once(void*) { return 1; }

struct NullCase {
  std::string what;
  std::function<int32_t()> call;
  int32_t status;
};

TEST(KestrumNullArguments, EachEntryPointRefusesANullArrayItWouldReach) {
  std::vector<double> data(8, 1.0), other(8, 2.0);
  const std::vector<double> data_before = data, other_before = other;
  double* d = data.data();
  double* o = other.data();
  const kestrum_function f{stop_at_once, nullptr}, no_call{nullptr, nullptr};
  double x = 0.0, y = 0.0, chisq = 0.0;
  std::vector<int32_t> flags(3, 1);
  int32_t* fl = flags.data();
  const std::vector<NullCase> cases = {
      {"realft", [] { return realft(nullptr, 4, 2); }, KESTRUM_REALFT_NULL_DATA},
      {"realft inverse", [] { return realft(nullptr, 2, -2); }, KESTRUM_REALFT_NULL_DATA},
      {"realft nothing to do", [] { return realft(nullptr, 0, 2); }, KESTRUM_OK},
      {"realft_threads", [] { return realft_threads(nullptr, 8, 2, 2); }, KESTRUM_REALFT_NULL_DATA},
      {"realft_threads one", [] { return realft_threads(nullptr, 8, -2, 1); }, KESTRUM_REALFT_NULL_DATA},
      {"realft_threads nothing", [] { return realft_threads(nullptr, 0, 2, 3); }, KESTRUM_OK},
      {"realft_split real", [=] { return realft_split(nullptr, o, 4, 2); }, KESTRUM_REALFT_NULL_DATA},
      {"realft_split imaginary", [=] { return realft_split(d, nullptr, 4, -2); }, KESTRUM_REALFT_NULL_DATA},
      {"realft_split both", [] { return realft_split(nullptr, nullptr, 1, 2); }, KESTRUM_REALFT_NULL_DATA},
      {"realft_split nothing", [] { return realft_split(nullptr, nullptr, 0, 2); }, KESTRUM_OK},
      {"realft_split_threads real", [=] { return realft_split_threads(nullptr, o, 4, 2, 3); },
       KESTRUM_REALFT_NULL_DATA},
      {"realft_split_threads imaginary", [=] { return realft_split_threads(d, nullptr, 4, 2, 2); },
       KESTRUM_REALFT_NULL_DATA},
      {"realft_split_threads one", [=] { return realft_split_threads(nullptr, o, 4, 2, 1); },
       KESTRUM_REALFT_NULL_DATA},
      {"matrix_invert", [] { return matrix_invert(nullptr, 2); }, KESTRUM_MATRIX_INVERT_NULL_MATRIX},
      {"matrix_invert 20", [] { return matrix_invert(nullptr, 20); }, KESTRUM_MATRIX_INVERT_NULL_MATRIX},
      {"matrix_invert nothing", [] { return matrix_invert(nullptr, 0); }, KESTRUM_OK},
      {"c_rootfind f", [&] { return c_rootfind(nullptr, 0, 1, 0, &x, &y); }, KESTRUM_ROOTFIND_BAD_ARGUMENT},
      {"c_rootfind call", [&] { return c_rootfind(&no_call, 0, 1, 0, &x, &y); },
       KESTRUM_ROOTFIND_BAD_ARGUMENT},
      {"c_rootfind x cell", [&] { return c_rootfind(&f, 0, 1, 0, nullptr, &y); },
       KESTRUM_ROOTFIND_BAD_ARGUMENT},
      {"c_rootfind y cell", [&] { return c_rootfind(&f, 0, 1, 0, &x, nullptr); },
       KESTRUM_ROOTFIND_BAD_ARGUMENT},
      {"c_minmaxfind f", [&] { return c_minmaxfind(nullptr, 0, 1, 0, &x, &y); },
       KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      {"c_minmaxfind call", [&] { return c_minmaxfind(&no_call, 0, 1, 0, &x, &y); },
       KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      {"c_minmaxfind x cell", [&] { return c_minmaxfind(&f, 0, 1, 0, nullptr, &y); },
       KESTRUM_MINMAXFIND_BAD_ARGUMENT},
      {"c_minmaxfind y cell", [&] { return c_minmaxfind(&f, 0, 1, 0, &x, nullptr); },
       KESTRUM_MINMAXFIND_BAD_ARGUMENT},
  };
  for (const NullCase& c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(data, data_before) << c.what;
    EXPECT_EQ(other, other_before) << c.what;
  }

  // LS_FUNC3 and LS_FUNC3_POLYNOMIAL: each of their eleven pointers NULL in turn.
  for (auto* fit : {&LS_FUNC3, &LS_FUNC3_POLYNOMIAL}) {
    for (int missing = 0; missing < 11; ++missing) {
      auto pick = [&](int slot, auto* pointer) { return slot == missing ? nullptr : pointer; };
      const int32_t status =
          fit(pick(0, d), pick(1, d), pick(2, o), 2, pick(3, d), pick(4, fl), 2, pick(5, &x), pick(6, &y),
              pick(7, o), pick(8, &chisq), missing == 10 ? &no_call : pick(9, &f));
      EXPECT_EQ(status, KESTRUM_LS_BAD_ARGUMENT)
          << (fit == &LS_FUNC3 ? "LS_FUNC3 " : "LS_FUNC3_POLYNOMIAL ") << "pointer " << missing;
      EXPECT_EQ(data, data_before) << missing;
      EXPECT_EQ(other, other_before) << missing;
    }
  }
}

}  // namespace
