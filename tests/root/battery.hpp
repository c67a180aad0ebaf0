// The battery of root and extremum problems shared by the RootX tests and benchmark.
#ifndef ORVALISX_TESTS_ROOT_BATTERY_HPP_
#define ORVALISX_TESTS_ROOT_BATTERY_HPP_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

namespace orvalisx::test::root {

using RealFunction = double (*)(double);

/// f changes sign once inside [a, b] (or is 0 at an end).
struct RootProblem {
  const char* name;
  RealFunction f;
  double a, b;
};

/// A published case: f(x) = family(x, p, q) changes sign once inside [a, b]
/// at root (the nearest double to the exact root).
struct PublishedRootCase {
  const char* id;
  double (*family)(double x, double p, double q);
  double p, q;
  double a, b;
  double root;
};

/// f changes sign inside [a, b] without a zero: a pole or a jump.
struct SignChangeProblem {
  const char* name;
  RealFunction f;
  double a, b;
  double sign_change;
};

/// f has one extremum strictly inside [a, b], at x_star.
struct ExtremumProblem {
  const char* name;
  RealFunction f;
  double a, b;
  double x_star;
  bool maximum;
};

namespace detail {
inline double sum_of_poles(double x) {
  double s = 0.0;
  for (int i = 1; i <= 20; ++i) s += std::pow(2.0 * i - 5.0, 2) / std::pow(x - i * i, 3);
  return -2.0 * s;
}
/// The sum over k = 1..5 of k wave((k + 1) x + k), of Hansen's problems 3 and 8.
inline double weighted_waves(double x, double (*wave)(double)) {
  double s = 0.0;
  for (int k = 1; k <= 5; ++k) s += k * wave((k + 1) * x + k);
  return s;
}
inline double wilkinson10(double x) {
  double p = 1.0;
  for (int i = 1; i <= 10; ++i) p *= x - i;
  return p;
}

}  // namespace detail

// The families of the published batteries, f(x; p, q), written as the papers
// state them.
inline double aps01(double x, double, double) { return std::sin(x) - x / 2.0; }
inline double aps02(double x, double, double) { return detail::sum_of_poles(x); }
inline double aps03(double x, double a, double b) { return a * x * std::exp(b * x); }
inline double aps04(double x, double n, double a) { return std::pow(x, n) - a; }
inline double aps05(double x, double, double) { return std::sin(x) - 0.5; }
inline double aps06(double x, double n, double) {
  return 2.0 * x * std::exp(-n) - 2.0 * std::exp(-n * x) + 1.0;
}
inline double aps07(double x, double n, double) {
  return (1.0 + (1.0 - n) * (1.0 - n)) * x - (1.0 - n * x) * (1.0 - n * x);
}
inline double aps08(double x, double n, double) { return x * x - std::pow(1.0 - x, n); }
inline double aps09(double x, double n, double) {
  return (1.0 + std::pow(1.0 - n, 4)) * x - std::pow(1.0 - n * x, 4);
}
inline double aps10(double x, double n, double) { return std::exp(-n * x) * (x - 1.0) + std::pow(x, n); }
inline double aps11(double x, double n, double) { return (n * x - 1.0) / ((n - 1.0) * x); }
inline double aps12(double x, double n, double) { return std::pow(x, 1.0 / n) - std::pow(n, 1.0 / n); }
inline double aps13(double x, double, double) { return x == 0.0 ? 0.0 : x / std::exp(1.0 / (x * x)); }
inline double aps14(double x, double n, double) {
  return x >= 0.0 ? n / 20.0 * (x / 1.5 + std::sin(x) - 1.0) : -n / 20.0;
}
inline double aps15(double x, double n, double) {
  if (x < 0.0) return -0.859;
  if (x > 2e-3 / (1.0 + n)) return std::numbers::e - 1.859;
  return std::exp((n + 1.0) * x / 2.0 * 1000.0) - 1.859;
}
inline double chandrupatla1(double x, double, double) { return x * x * x - 2.0 * x - 5.0; }
inline double chandrupatla2(double x, double, double) { return 1.0 - 1.0 / (x * x); }
inline double chandrupatla3(double x, double, double) { return std::pow(x - 3.0, 3); }
inline double chandrupatla4(double x, double, double) { return 6.0 * std::pow(x - 2.0, 5); }
inline double chandrupatla5(double x, double, double) { return std::pow(x, 9); }
inline double chandrupatla6(double x, double, double) { return std::pow(x, 19); }
inline double chandrupatla7(double x, double, double) {
  return std::fabs(x) < 3.8e-4 ? 0.0 : x * std::exp(-1.0 / (x * x));
}
inline double chandrupatla8(double x, double, double) {
  constexpr double xi = 0.61489;
  const double e = std::exp(-x);
  return -(3062.0 * (1.0 - xi) * e) / (xi + (1.0 - xi) * e) - 1013.0 + 1628.0 / x;
}
inline double chandrupatla9(double x, double, double) {
  return std::exp(x) - 2.0 - 0.01 / (x * x) + 2e-6 / (x * x * x);
}

/// Every published case, Alefeld-Potra-Shi's 154 first, then Chandrupatla's 45.
inline constexpr PublishedRootCase kPublishedCases[] = {
#include "root/published_roots.inc"
};
inline constexpr std::size_t kApsCaseCount = 154;

// Roots: polynomials with close and multiple roots, exponentials, flat
// regions, roots at or next to an end, brackets spanning hundreds of orders
// of magnitude, and some of the Alefeld-Potra-Shi functions.
inline constexpr RootProblem kRootProblems[] = {
    {"x^2-2", [](double x) { return x * x - 2.0; }, 0.0, 2.0},
    {"wallis x^3-2x-5", [](double x) { return (x * x - 2.0) * x - 5.0; }, 2.0, 3.0},
    {"cos x - x", [](double x) { return std::cos(x) - x; }, 0.0, 1.0},
    {"exp x - 2", [](double x) { return std::exp(x) - 2.0; }, -4.0, 4.0},
    {"kepler", [](double x) { return x - 0.5 * std::sin(x) - 1.0; }, 0.0, 2.0},
    {"triple root (x-1)^3", [](double x) { return std::pow(x - 1.0, 3); }, 0.0, 3.0},
    {"fifth-order root (x-1)^5", [](double x) { return std::pow(x - 1.0, 5); }, -2.0, 1.5},
    {"close roots 1 and 1+1e-9", [](double x) { return (x - 1.0) * (x - (1.0 + 1e-9)) * (x + 5.0); }, 0.0,
     1.0 + 5e-10},
    {"flat x^9", [](double x) { return std::pow(x, 9); }, -1.0, 4.0},
    {"flat x^19", [](double x) { return std::pow(x, 19); }, -1.0, 1.5},
    {"flat x exp(-1/x^2)", [](double x) { return x == 0.0 ? 0.0 : x / std::exp(1.0 / (x * x)); }, -1.0, 4.0},
    {"sin x near pi", [](double x) { return std::sin(x); }, 3.0, 4.0},
    {"log x", [](double x) { return std::log(x); }, 0.5, 5.0},
    {"omega x e^x - 1", [](double x) { return x * std::exp(x) - 1.0; }, 0.0, 1.0},
    {"steep tanh 50(x-0.2)", [](double x) { return std::tanh(50.0 * (x - 0.2)); }, -1.0, 1.0},
    {"root at end a", [](double x) { return x - 1.0; }, 1.0, 3.0},
    {"root at end b", [](double x) { return std::sin(x); }, -1.0, 0.0},
    {"root next to an end", [](double x) { return x - 1.0000000001; }, 1.0, 10.0},
    {"sin x - x/2", [](double x) { return std::sin(x) - 0.5 * x; }, std::numbers::pi / 2, std::numbers::pi},
    {"sum of poles", detail::sum_of_poles, 1.0 + 1e-9, 4.0 - 1e-9},
    {"-40 x e^-x", [](double x) { return -40.0 * x * std::exp(-x); }, -9.0, 31.0},
    {"x^4 - 0.2", [](double x) { return std::pow(x, 4) - 0.2; }, 0.0, 5.0},
    {"x^12 - 1", [](double x) { return std::pow(x, 12) - 1.0; }, 0.0, 5.0},
    {"sin x - 0.5", [](double x) { return std::sin(x) - 0.5; }, 0.0, 1.5},
    {"2x e^-5 - 2e^-5x + 1",
     [](double x) { return 2.0 * x * std::exp(-5.0) - 2.0 * std::exp(-5.0 * x) + 1.0; }, 0.0, 1.0},
    {"17x - (1-5x)^2", [](double x) { return 17.0 * x - std::pow(1.0 - 5.0 * x, 2); }, 0.0, 1.0},
    {"x^2 - (1-x)^5", [](double x) { return x * x - std::pow(1.0 - x, 5); }, 0.0, 1.0},
    {"257x - (1-5x)^4", [](double x) { return 257.0 * x - std::pow(1.0 - 5.0 * x, 4); }, 0.0, 1.0},
    {"e^-5x (x-1) + x^5", [](double x) { return std::exp(-5.0 * x) * (x - 1.0) + std::pow(x, 5); }, 0.0, 1.0},
    {"(5x-1)/(4x)", [](double x) { return (5.0 * x - 1.0) / (4.0 * x); }, 0.01, 1.0},
    {"cbrt x - cbrt 3", [](double x) { return std::cbrt(x) - std::cbrt(3.0); }, 1.0, 100.0},
    {"x/1.5 + sin x - 1 wide", [](double x) { return x / 1.5 + std::sin(x) - 1.0; }, -1e4,
     std::numbers::pi / 2},
    {"exp x - 1e10", [](double x) { return std::exp(x) - 1e10; }, 0.0, 50.0},
    {"exp -x - 1e-300", [](double x) { return std::exp(-x) - 1e-300; }, 0.0, 800.0},
    {"wilkinson 10 at 6", detail::wilkinson10, 5.5, 6.5},
    {"tiny root 1e-20", [](double x) { return x - 1e-20; }, -1.0, 1.0},
    {"far root atan", [](double x) { return std::atan(x - 1234567.891); }, 0.0, 2e6},
    {"cube root wide", [](double x) { return std::cbrt(x - 1.0); }, -1e6, 1e6},
    {"tiny root over +-1e300", [](double x) { return x - 1e-20; }, -1e300, 1e300},
    {"line over the whole double range", [](double x) { return x - 0.5; }, -1.5e308, 1.5e308},
    {"multiplicity 15 (x-1)^15", [](double x) { return std::pow(x - 1.0, 15); }, -3.0, 2.0},
    {"far root 1e200 over +-1e300", [](double x) { return std::atan(x * 1e-200 - 1.0); }, -1e300, 1e300},
};

// Sign changes that are not zeros: poles and jumps, at sign_change.
inline constexpr SignChangeProblem kSignChangeProblems[] = {
    {"pole 1/x", [](double x) { return 1.0 / x; }, -1.0, 1.0, 0.0},
    {"pole tan x", [](double x) { return std::tan(x); }, 1.0, 2.0, std::numbers::pi / 2},
    {"pole 1/(x-0.7)", [](double x) { return 1.0 / (x - 0.7); }, 0.0, 1.0, 0.7},
    {"step at 0.3", [](double x) { return x < 0.3 ? -1.0 : 1.0; }, 0.0, 1.0, 0.3},
    {"jump onto a slope", [](double x) { return x < 0.3 ? -0.1 : x; }, 0.0, 1.0, 0.3},
    {"odd pole 1/(x-2)^3", [](double x) { return 1.0 / std::pow(x - 2.0, 3); }, -5.0, 3.0, 2.0},
};

/// The most evaluations c_rootfind spends beyond bisection's count.
inline constexpr int kExtraEvaluations = 6;
/// The most evaluations the zero test adds where |f| has not fallen at the
/// converged bracket: bisections to double resolution.
inline constexpr int kResolveEvaluations = 64;

// Extrema whose value is exactly 0 or a kink, so that comparisons of f
// resolve them to below 1e-14: minima, maxima, ones next to an end, flat
// ones, kinks and cusps.
inline constexpr ExtremumProblem kExtremumProblems[] = {
    {"(x-0.3)^2", [](double x) { return (x - 0.3) * (x - 0.3); }, 0.0, 1.0, 0.3, false},
    {"max -(x-1.7)^2 e^x", [](double x) { return -(x - 1.7) * (x - 1.7) * std::exp(x); }, 1.0, 2.0, 1.7,
     true},
    {"sin^2(x-2)", [](double x) { return std::pow(std::sin(x - 2.0), 2); }, 1.0, 3.0, 2.0, false},
    {"flat bottom (x-1)^4", [](double x) { return std::pow(x - 1.0, 4); }, -2.0, 3.0, 1.0, false},
    {"kink |x-0.123|", [](double x) { return std::fabs(x - 0.123); }, -1.0, 1.0, 0.123, false},
    {"minimum next to an end", [](double x) { return (x - 0.001) * (x - 0.001); }, 0.0, 10.0, 0.001, false},
    {"maximum next to an end", [](double x) { return -(x - 9.999) * (x - 9.999); }, 0.0, 10.0, 9.999, true},
    {"(x-2)^2 (x+1)", [](double x) { return (x - 2.0) * (x - 2.0) * (x + 1.0); }, 0.5, 3.0, 2.0, false},
    {"(x-pi)^2/(1+(x-pi)^2)",
     [](double x) {
       return (x - std::numbers::pi) * (x - std::numbers::pi) /
              (1.0 + (x - std::numbers::pi) * (x - std::numbers::pi));
     },
     0.0, 5.0, std::numbers::pi, false},
    {"flat top max -(x+0.4)^6", [](double x) { return -std::pow(x + 0.4, 6); }, -2.0, 1.0, -0.4, true},
    {"cusp max -sqrt|x-1.2|", [](double x) { return -std::sqrt(std::fabs(x - 1.2)); }, 0.0, 2.0, 1.2, true},
    {"log1p((x-0.5)^2)", [](double x) { return std::log1p((x - 0.5) * (x - 0.5)); }, -3.0, 2.0, 0.5, false},
    {"asymmetric kink slopes 1 and 1000", [](double x) { return x < 0.3 ? 0.3 - x : 1000.0 * (x - 0.3); },
     0.0, 1.0, 0.3, false},
    {"cusp min sqrt|x-0.02| near an end", [](double x) { return std::sqrt(std::fabs(x - 0.02)); }, 0.0, 1.0,
     0.02, false},
};

/// |x - c| with different slopes either side, on [a, b].
struct Kink {
  double c, left_slope, right_slope, a, b;
  double at(double x) const { return x < c ? left_slope * (c - x) : right_slope * (x - c); }
};

// Kinks with slopes over five decades, next to an end, off the middle.
inline constexpr Kink kKinks[] = {
    {0.3, 1.0, 1000.0, 0.0, 1.0}, {0.3, 1000.0, 1.0, 0.0, 1.0}, {-0.7, 50.0, 0.02, -1.0, 2.0},
    {0.999, 3.0, 1.0, 0.0, 1.0},  {1e-3, 1.0, 7.0, 0.0, 10.0},  {123.456, 0.5, 40.0, 100.0, 200.0},
    {2.0, 1.0, 1.618, -3.0, 4.0}, {-5e-4, 9.0, 1.0, -1.0, 1.0},
};

/// A problem of a published minimisation set: minimise f on [a, b].
struct PublishedExtremumProblem {
  const char* name;
  RealFunction f;
  double a, b;
};

/// An interior local extremum of a published problem (number from 1), at x
/// (the nearest double), and the distance from x within which f's double
/// values cannot tell points apart.
struct PublishedExtremum {
  int problem;
  double x;
  bool maximum;
  double resolution;
};

// Hansen, Jaumard and Lu's twenty univariate test problems (Math.
// Programming 55, 1992), written as the paper states them, on its intervals.
inline constexpr PublishedExtremumProblem kPublishedExtremumProblems[] = {
    {"hansen.01",
     [](double x) {
       return std::pow(x, 6) / 6.0 - 52.0 / 25.0 * std::pow(x, 5) + 39.0 / 80.0 * std::pow(x, 4) +
              71.0 / 10.0 * x * x * x - 79.0 / 20.0 * x * x - x + 0.1;
     },
     -1.5, 11.0},
    {"hansen.02", [](double x) { return std::sin(x) + std::sin(10.0 * x / 3.0); }, 2.7, 7.5},
    {"hansen.03", [](double x) { return -detail::weighted_waves(x, [](double t) { return std::sin(t); }); },
     -10.0, 10.0},
    {"hansen.04", [](double x) { return -(16.0 * x * x - 24.0 * x + 5.0) * std::exp(-x); }, 1.9, 3.9},
    {"hansen.05", [](double x) { return (3.0 * x - 1.4) * std::sin(18.0 * x); }, 0.0, 1.2},
    {"hansen.06", [](double x) { return -(x + std::sin(x)) * std::exp(-x * x); }, -10.0, 10.0},
    {"hansen.07",
     [](double x) { return std::sin(x) + std::sin(10.0 * x / 3.0) + std::log(x) - 0.84 * x + 3.0; }, 2.7,
     7.5},
    {"hansen.08", [](double x) { return -detail::weighted_waves(x, [](double t) { return std::cos(t); }); },
     -10.0, 10.0},
    {"hansen.09", [](double x) { return std::sin(x) + std::sin(2.0 * x / 3.0); }, 3.1, 20.4},
    {"hansen.10", [](double x) { return -x * std::sin(x); }, 0.0, 10.0},
    {"hansen.11", [](double x) { return 2.0 * std::cos(x) + std::cos(2.0 * x); }, -1.57, 6.28},
    {"hansen.12", [](double x) { return std::pow(std::sin(x), 3) + std::pow(std::cos(x), 3); }, 0.0, 6.28},
    {"hansen.13", [](double x) { return -std::cbrt(x * x) - std::cbrt(1.0 - x * x); }, 0.001, 0.99},
    {"hansen.14", [](double x) { return -std::exp(-x) * std::sin(2.0 * std::numbers::pi * x); }, 0.0, 4.0},
    {"hansen.15", [](double x) { return (x * x - 5.0 * x + 6.0) / (x * x + 1.0); }, -5.0, 5.0},
    {"hansen.16", [](double x) { return 2.0 * (x - 3.0) * (x - 3.0) + std::exp(x * x / 2.0); }, -3.0, 3.0},
    {"hansen.17", [](double x) { return std::pow(x, 6) - 15.0 * std::pow(x, 4) + 27.0 * x * x + 250.0; },
     -4.0, 4.0},
    {"hansen.18", [](double x) { return x <= 3.0 ? (x - 2.0) * (x - 2.0) : 2.0 * std::log(x - 2.0) + 1.0; },
     0.0, 6.0},
    {"hansen.19", [](double x) { return -x + std::sin(3.0 * x) - 1.0; }, 0.0, 6.5},
    {"hansen.20", [](double x) { return -(x - std::sin(x)) * std::exp(-x * x); }, -10.0, 10.0},
};

/// Every interior local extremum of the published problems, by problem.
inline constexpr PublishedExtremum kPublishedExtrema[] = {
#include "root/published_extrema.inc"
};

/// The accuracy a result must reach: xacc plus four ulps' worth of |x|.
inline double allowed_error(double xacc, double x) {
  return xacc + 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(x);
}

/// The extremum of the kind asked for of published problem number nearest
/// to x, or nullptr when it has none.
inline const PublishedExtremum* nearest_published_extremum(int number, double x, bool maximum) {
  const PublishedExtremum* nearest = nullptr;
  for (const PublishedExtremum& e : kPublishedExtrema)
    if (e.problem == number && e.maximum == maximum &&
        (nearest == nullptr || std::fabs(e.x - x) < std::fabs(nearest->x - x)))
      nearest = &e;
  return nearest;
}

/// Whether x locates an extremum of the kind asked for of published problem
/// number: within xacc + 4 eps |x*| of it, or, where f's values cannot tell
/// points apart at that distance, within their resolution.
inline bool locates_published_extremum(int number, double x, bool maximum, double xacc) {
  const PublishedExtremum* e = nearest_published_extremum(number, x, maximum);
  return e != nullptr && std::fabs(x - e->x) <= std::max(allowed_error(xacc, e->x), e->resolution);
}

/// The sign change of f as evaluated, by plain bisection down to two
/// adjacent doubles (or a point where f is 0, twice).
inline std::pair<double, double> reference_root(const RootProblem& problem) {
  double lo = std::min(problem.a, problem.b), hi = std::max(problem.a, problem.b);
  double flo = problem.f(lo);
  if (flo == 0.0) return {lo, lo};
  if (problem.f(hi) == 0.0) return {hi, hi};
  for (;;) {
    const double mid = 0.5 * lo + 0.5 * hi;
    if (mid <= lo || mid >= hi) return {lo, hi};
    const double fmid = problem.f(mid);
    if (fmid == 0.0) return {mid, mid};
    if ((fmid < 0.0) == (flo < 0.0)) {
      lo = mid;
      flo = fmid;
    } else {
      hi = mid;
    }
  }
}

/// Whether x solves the problem: f is exactly 0 there, or x lies within the
/// allowed error of the reference sign change.
inline bool solves(const RootProblem& problem, double x, double xacc) {
  if (problem.f(x) == 0.0) return true;
  const auto [lo, hi] = reference_root(problem);
  const double distance = x < lo ? lo - x : (x > hi ? x - hi : 0.0);
  return distance <= allowed_error(xacc, x);
}

/// Whether x solves a published case at the accuracy: x lies within
/// xacc + 4 eps |x*| of the root x*, or, near it, f as evaluated in double is
/// 0 at x or changes sign within that distance of x (rounding in f moves the
/// sign change of some cases: APS 12 by up to ~1e-13, APS 13 is 0 in double
/// for |x| < 0.037).
inline bool accepted(const PublishedRootCase& c, double x, double xacc) {
  const double allowed = allowed_error(xacc, c.root);
  if (std::fabs(x - c.root) <= allowed) return true;
  if (std::fabs(x - c.root) > 1e-9 * std::max(1.0, std::fabs(c.root)) && c.family(x, c.p, c.q) != 0.0)
    return false;
  const double below = c.family(x - allowed, c.p, c.q), at = c.family(x, c.p, c.q),
               above = c.family(x + allowed, c.p, c.q);
  return at == 0.0 || (below < 0.0) != (above < 0.0);
}

/// Evaluations bisection needs, the ends included, to narrow the problem's
/// bracket to the accuracy.
inline int bisection_evaluations(double a, double b, double xacc) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double smallest =
      (lo < 0.0 && hi > 0.0) ? xacc : allowed_error(xacc, std::min(std::fabs(lo), std::fabs(hi)));
  return 2 + static_cast<int>(std::ceil(std::log2(0.5 * hi - 0.5 * lo) + 1.0 - std::log2(smallest)));
}

}  // namespace orvalisx::test::root

#endif  // ORVALISX_TESTS_ROOT_BATTERY_HPP_
