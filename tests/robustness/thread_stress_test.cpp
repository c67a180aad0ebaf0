// Every component on 8 threads at once, each result compared bit for bit with the same work on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fft/pooled_transform.hpp"
#include "orvalisx/orvalisx.hpp"
#include "sort/parallel_sample_sort.hpp"

namespace {

using namespace orvalisx;

constexpr int kThreads = 8;

/// The bits of every result a work item produced, in order, as a running
/// 64-bit hash and a byte count: the pooled items' results run to tens of
/// megabytes each, which kept whole (and shadowed by ThreadSanitizer) came
/// to more memory than a small machine has.
class Record {
 public:
  template <class T>
  void add(const T& value) {
    static_assert(sizeof(T) <= sizeof(std::uint64_t));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    hash_ = (hash_ ^ bits) * 0x100000001b3u;
    hash_ ^= hash_ >> 29;
    size_ += sizeof(T);
  }
  template <class T>
  void add_all(const std::vector<T>& values) {
    for (const T& v : values) add(v);
  }
  void add_text(const std::u16string& text) {
    for (char16_t c : text) add(c);
  }
  bool operator==(const Record&) const = default;
  std::size_t size() const { return size_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
  std::size_t size_ = 0;
};

std::vector<Double> random_values(std::mt19937_64& random, std::size_t n) {
  std::uniform_real_distribution<Double> value(-100.0, 100.0);
  std::vector<Double> out(n);
  for (Double& v : out) v = value(random);
  return out;
}

/// Doubles at a 64-byte boundary: every FFT buffer has the same alignment,
/// so every transform of a length runs the same FFTW plan.
struct AlignedDoubles {
  explicit AlignedDoubles(std::size_t n)
      : size(n), data(static_cast<Double*>(::operator new[](n * sizeof(Double) + 64, std::align_val_t{64}))) {}
  ~AlignedDoubles() { ::operator delete[](data, std::align_val_t{64}); }
  AlignedDoubles(const AlignedDoubles&) = delete;
  AlignedDoubles& operator=(const AlignedDoubles&) = delete;
  std::span<Double> span() const { return {data, size}; }
  std::size_t size;
  Double* data;
};

/// Lengths that differ between work items (powers of two, primes,
/// composites), so that the threads plan and use many lengths at once.
std::vector<Long> fft_lengths(int item) { return {24 + 4 * item, 128 << (item % 3), 97 + 2 * item}; }

void fft_work(int item, std::mt19937_64& random, Record& record) {
  FFTX fft;
  fft.InitNew();
  for (int pass = 0; pass < 2; ++pass) {
    for (Long n : fft_lengths(item)) {
      fft.Window_Welch(pass == 1 ? True : False);
      const auto points = static_cast<std::size_t>(n);
      AlignedDoubles data(2 * points), re(points), im(points);
      for (std::size_t i = 0; i < 2 * points; ++i) data.data[i] = random_values(random, 1)[0];
      for (std::size_t i = 0; i < points; ++i) re.data[i] = im.data[i] = data.data[i];
      record.add(fft.FFT(data.span(), n));
      record.add(fft.IFFT(data.span(), n));
      record.add(fft.CFFT(re.span(), im.span(), n));
      record.add(fft.ICFFT(re.span(), im.span(), n));
      for (std::size_t i = 0; i < 2 * points; ++i) record.add(data.data[i]);
      for (std::size_t i = 0; i < points; ++i) record.add(re.data[i]), record.add(im.data[i]);
    }
  }
}

/// Kestrum serves a length by an estimated plan for its first 16 uses and
/// by a measured one from then on; the two may round differently. Each
/// length is used past that switch first, so that the one-thread results and
/// the eight-thread ones come from the same plans.
void settle_fft_plans() {
  FFTX fft;
  fft.InitNew();
  for (int item = 0; item < kThreads; ++item)
    for (Long n : fft_lengths(item)) {
      AlignedDoubles data(2 * static_cast<std::size_t>(n));
      std::fill(data.data, data.data + data.size, 1.0);
      for (int use = 0; use < 20; ++use) {
        fft.FFT(data.span(), n);
        fft.IFFT(data.span(), n);
      }
    }
}

void sigproc_work(int item, std::mt19937_64& random, Record& record) {
  SigProcX sig;
  sig.InitNew();
  sig.Low_pass_kernal(4 + item);
  sig.High_pass_kernal(1 + item % 3);
  sig.Alpha_Gain(0.3 + 0.05 * item);
  sig.Beta_Gain(0.1);
  std::vector<Double> weights(static_cast<std::size_t>(8 << (item % 3)), 1.0);
  for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 1.0 / static_cast<Double>(i + 1);
  Double out = 0.0, low = 0, high = 0, mid = 0, a = 0, b = 0;
  sig.FIR_Filter(True, 0.0, static_cast<Long>(weights.size()), weights[0], out);
  sig.IIR_Filter(True, 0.0, 10.0 + item, 1000.0, low, high);
  std::vector<Double> x(64), y = random_values(random, 64);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<Double>(i) * (1.0 + 0.01 * item);
  for (int k = 0; k < 400; ++k) {
    const Double sample = std::sin(0.05 * k * (item + 1));
    sig.FIR_Filter(False, sample, static_cast<Long>(weights.size()), weights[0], out);
    record.add(out);
    record.add(sig.IIR_Filter(False, sample, 10.0 + item, 1000.0, low, high));
    record.add(low);
    record.add(high);
    sig.Data(sample, low, mid, high);
    record.add(low);
    record.add(mid);
    record.add(high);
    sig.alpha_beta(sample, a, b);
    record.add(a);
    record.add(b);
    const Double xwant = 0.37 * k * (1.0 + 0.01 * item) / 6.0;
    record.add(sig.interpolate(64, x[0], y[0], xwant));
    record.add(sig.Spline_interpolate(k == 0 ? True : False, 64, x[0], y[0], xwant));
  }
}

/// Kalman steps in the layout of the item: row-major on odd items.
void kalman_work(int item, std::mt19937_64& random, Record& record) {
  KalmanFtX kalman;
  kalman.is_c_code(item % 2 == 1 ? True : False);
  const Long ns = 2 + item % 4, nm = 1 + item % 3;
  // Column-major tables are one element longer per column than used.
  const std::size_t big = static_cast<std::size_t>((ns + 1) * (ns + 1));
  std::vector<Double> phi(big, 0.0), q(big, 0.0), p(big, 0.0), h(big, 0.0), r(big, 0.0), x(static_cast<std::size_t>(ns), 0.0);
  const bool row_major = item % 2 == 1;
  auto at = [&](std::vector<Double>& m, Long rows, Long cols, Long i, Long j) -> Double& {
    return m[static_cast<std::size_t>(row_major ? i * cols + j : j * (rows + 1) + i)];
  };
  for (Long i = 0; i < ns; ++i) {
    at(phi, ns, ns, i, i) = 1.0;
    if (i + 1 < ns) at(phi, ns, ns, i, i + 1) = 0.1;
    at(q, ns, ns, i, i) = 0.01;
    at(p, ns, ns, i, i) = 1.0;
  }
  for (Long i = 0; i < nm; ++i) {
    at(h, nm, ns, i, i % ns) = 1.0;
    at(r, nm, nm, i, i) = 0.5;
  }
  for (int k = 0; k < 200; ++k) {
    std::vector<Double> z = random_values(random, static_cast<std::size_t>(nm));
    record.add(kalman.Kalman(z[0], r[0], x[0], p[0], h[0], q[0], phi[0], ns, nm));
    record.add_all(x);
    record.add_all(p);
  }
}

void leastsq_work(int item, std::mt19937_64& random, Record& record) {
  LeastSqX fit;
  fit.InitNew();
  const Long n = 50 + 10 * item, numco = 2 + item % 4;
  std::vector<Double> x(static_cast<std::size_t>(n)), y(x.size()), sig(x.size(), 1.0);
  std::vector<Double> noise = random_values(random, x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = 0.1 * static_cast<Double>(i);
    y[i] = 1.0 + 2.0 * x[i] - 0.5 * x[i] * x[i] + 0.001 * noise[i];
  }
  std::vector<Double> co(static_cast<std::size_t>(numco), 0.0), sd(co.size(), 0.0);
  Double chi = 0.0;
  record.add(fit.FitData(n, numco, x[0], y[0], sig[0], UserFunc{}, co[0], sd[0], chi));
  record.add_all(co);
  record.add_all(sd);
  record.add(chi);
  // A host model, reading xx and the thread's coefficients, writing yy.
  UserFunc exponential = [&fit] {
    const Double t = fit.xx();
    fit.yy(fit.getcoefficients(0) * std::exp(-fit.getcoefficients(1) * t));
  };
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = 3.0 * std::exp(-0.7 * x[i]) + 0.0001 * noise[i];
  std::vector<Double> co2{1.0, 0.1}, sd2(2, 0.0);
  record.add(fit.FitData(n, 2, x[0], y[0], sig[0], exponential, co2[0], sd2[0], chi));
  record.add_all(co2);
  record.add_all(sd2);
  record.add(chi);
  for (Long i = -1; i < numco; ++i) record.add(fit.getcoefficients(i));
}

void sort_work(int item, std::mt19937_64& random, Record& record) {
  SortX sort;
  sort.InitNew();
  sort.SortOrder(item % 2);
  sort.is_c_code(item % 3 == 0 ? True : False);
  std::vector<Double> d = random_values(random, 3000 + 100 * static_cast<std::size_t>(item));
  d[7] = std::nan("");
  record.add(sort.VectorSort_Double(std::span<Double>(d), static_cast<Long>(d.size())).to_integer());
  record.add_all(d);
  std::vector<Long> l(2000);
  for (Long& v : l) v = static_cast<Long>(random());
  record.add(sort.VectorSort_Long(std::span<Long>(l), 2000).to_integer());
  record.add_all(l);
  const Long rows = 500 + item, cols = 3 + item % 2;
  std::vector<Single> table(static_cast<std::size_t>((rows + 1) * cols));
  for (Single& v : table) v = static_cast<Single>(random() % 100);
  record.add(sort.ColumnSort_Single(std::span<Single>(table), rows, cols, item % cols));
  record.add_all(table);
}

void root_work(int item, std::mt19937_64&, Record& record) {
  RootX root;
  root.InitNew();
  const Double shift = 0.1 * item;
  UserFunc f = [&root, shift] {
    const Double x = root.xx();
    root.yy(std::cos(x) - x * shift);
  };
  for (int k = 0; k < 20; ++k) {
    Double xf = 0.0, yf = 0.0;
    record.add(root.rootfind(0.0, 3.0, 1e-12, xf, yf, f));
    record.add(xf);
    record.add(yf);
    record.add(root.minmaxfind(1.0 + 0.01 * k, 6.0, 1e-10, xf, yf, f));
    record.add(xf);
    record.add(yf);
  }
}

void cipher_work(int item, std::mt19937_64& random, Record& record) {
  EncryptX cipher;
  const std::u16string key = u"key" + std::u16string(static_cast<std::size_t>(item + 1), u'k');
  for (int k = 0; k < 50; ++k) {
    std::u16string text(static_cast<std::size_t>(20 + k), u'a');
    for (char16_t& c : text) c = static_cast<char16_t>(u' ' + random() % 90);
    const std::u16string plain = text;
    record.add(cipher.encrypt(key, text, True));
    record.add_text(text);
    record.add(cipher.encrypt(key, text, False));
    record.add(text == plain);
    std::string utf8 = "caf\xC3\xA9 " + std::to_string(k);
    record.add(cipher.encrypt(std::string("p\xC3\xA4ss"), utf8, True));
    record.add_text(std::u16string(utf8.begin(), utf8.end()));
  }
}

using WorkPart = void (*)(int, std::mt19937_64&, Record&);
struct Component {
  const char* name;
  WorkPart part;
};
constexpr Component kComponents[] = {{"FFTX", fft_work},          {"SigProcX", sigproc_work}, {"KalmanFtX", kalman_work},
                                     {"LeastSqX", leastsq_work}, {"SortX", sort_work},       {"RootX", root_work},
                                     {"EncryptX", cipher_work}};

/// One item's work over every component, each from a seed of its own.
std::vector<Record> work(int item) {
  std::vector<Record> records;
  for (const Component& component : kComponents) {
    std::mt19937_64 random(0x5EED0000u + static_cast<unsigned>(item));
    component.part(item, random, records.emplace_back());
  }
  return records;
}

TEST(ThreadStress, EveryComponentOnEightThreadsMatchesOneThread) {
  settle_fft_plans();
  std::vector<std::vector<Record>> expected(kThreads);
  std::thread([&] {
    for (int item = 0; item < kThreads; ++item) expected[static_cast<std::size_t>(item)] = work(item);
  }).join();
  for (int round = 0; round < 3; ++round) {
    std::vector<std::vector<Record>> got(kThreads);
    std::vector<std::thread> threads;
    for (int item = 0; item < kThreads; ++item)
      threads.emplace_back([&got, item] { got[static_cast<std::size_t>(item)] = work(item); });
    for (std::thread& t : threads) t.join();
    for (int item = 0; item < kThreads; ++item) {
      const auto i = static_cast<std::size_t>(item);
      for (std::size_t c = 0; c < std::size(kComponents); ++c) {
        ASSERT_GT(expected[i][c].size(), 0u);
        EXPECT_TRUE(got[i][c] == expected[i][c]) << kComponents[c].name << ", round " << round << ", item " << item;
      }
    }
  }
}

/// Large inputs on the worker pool: a vector sort and a column sort above
/// the sorts' threshold, an FFT above the FFT's and a CFFT and an ICFFT above
/// the split transforms', each item's own.
struct PooledRecords {
  Record sorts, transform;
};
PooledRecords pooled_work(int item) {
  std::mt19937_64 random(1000 + static_cast<unsigned>(item));
  PooledRecords records;
  SortX sort;
  sort.InitNew();
  sort.SortOrder(item % 2);
  std::vector<Double> values = random_values(random, detail::sort::kParallelSortFrom + 1000 * std::size_t(item));
  for (std::size_t i = 0; i < values.size(); i += 997) values[i] = (i % 3 == 0) ? NAN : (i % 3 == 1) ? -0.0 : 0.0;
  records.sorts.add(sort.VectorSort_Double(std::span(values), static_cast<Long>(values.size())).to_integer());
  records.sorts.add_all(values);
  const Long rows = static_cast<Long>(detail::sort::kParallelSortFrom) + 10 * item;
  std::vector<Long> table(static_cast<std::size_t>(rows + 1) * 3);
  for (Long& x : table) x = static_cast<Long>(random() % 1000);
  records.sorts.add(sort.ColumnSort_Long(std::span(table), rows, 2, item % 2));
  records.sorts.add_all(table);
  FFTX fft;
  fft.InitNew();
  const Long points = detail::fft::kParallelFftFrom;
  AlignedDoubles data(2 * static_cast<std::size_t>(points));
  for (std::size_t i = 0; i < data.size; ++i) data.data[i] = std::sin(0.001 * double(i) * (item + 1));
  records.transform.add(fft.FFT(data.span(), points));
  for (std::size_t i = 0; i < data.size; ++i) records.transform.add(data.data[i]);
  // The split transforms, on the caller's two arrays, above their own threshold.
  const Long split_points = detail::fft::kParallelCfftFrom + item;
  AlignedDoubles re(static_cast<std::size_t>(split_points)), im(re.size);
  for (std::size_t i = 0; i < re.size; ++i) re.data[i] = std::cos(0.002 * double(i) * (item + 1)), im.data[i] = data.data[i];
  records.transform.add(fft.CFFT(re.span(), im.span(), split_points));
  for (std::size_t i = 0; i < re.size; ++i) records.transform.add(re.data[i]), records.transform.add(im.data[i]);
  records.transform.add(fft.ICFFT(re.span(), im.span(), split_points));
  for (std::size_t i = 0; i < re.size; ++i) records.transform.add(re.data[i]), records.transform.add(im.data[i]);
  return records;
}

/// Sorts give one thread's bits on any number; a threaded transform gives
/// the bits of its plan, so its reference is the same setting on one host thread.
TEST(ThreadStress, LargeInputsOnThePoolFromEightThreadsMatchOneThreadEach) {
  std::vector<PooledRecords> one(kThreads), expected(kThreads), got(kThreads);
  for (int item = 0; item < kThreads; ++item) one[static_cast<std::size_t>(item)] = pooled_work(item);
  set_max_threads(4);
  for (int item = 0; item < kThreads; ++item) expected[static_cast<std::size_t>(item)] = pooled_work(item);
  for (std::size_t i = 0; i < kThreads; ++i) EXPECT_TRUE(expected[i].sorts == one[i].sorts) << "item " << i;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> threads;
    for (int item = 0; item < kThreads; ++item)
      threads.emplace_back([&got, item] { got[static_cast<std::size_t>(item)] = pooled_work(item); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < kThreads; ++i) {
      EXPECT_TRUE(got[i].sorts == one[i].sorts) << "round " << round << ", item " << i;
      EXPECT_TRUE(got[i].transform == expected[i].transform) << "round " << round << ", item " << i;
    }
  }
  set_max_threads(1);
}

/// Host threads with limits of their own at once (1 to 4 threads, the
/// process setting one): each gets its own count, so the sorts give one
/// thread's bits and each transform those of its count's plan.
TEST(ThreadStress, OwnThreadLimitsOnEightThreadsAtOnceEachGetTheirOwn) {
  auto limit_of = [](int item) { return Long{item % 4 + 1}; };
  auto limited_work = [&](int item) {
    ScopedThreadMaxThreads limit(limit_of(item));
    return pooled_work(item);
  };
  std::vector<PooledRecords> expected(kThreads), got(kThreads);
  std::vector<Long> seen(kThreads);
  for (int item = 0; item < kThreads; ++item) expected[static_cast<std::size_t>(item)] = limited_work(item);
  std::vector<std::thread> threads;
  for (int item = 0; item < kThreads; ++item)
    threads.emplace_back([&, item] {
      got[static_cast<std::size_t>(item)] = limited_work(item);
      seen[static_cast<std::size_t>(item)] = thread_max_threads();
    });
  for (std::thread& t : threads) t.join();
  for (int item = 0; item < kThreads; ++item) {
    const auto i = static_cast<std::size_t>(item);
    EXPECT_TRUE(got[i].sorts == expected[i].sorts) << "item " << i;
    EXPECT_TRUE(got[i].transform == expected[i].transform) << "item " << i << ", " << limit_of(item) << " threads";
    EXPECT_EQ(seen[i], 1) << "item " << i;  // the limit ended with its scope
  }
  // The sorts' bits are one thread's whatever the count.
  set_thread_max_threads(1);
  for (std::size_t i = 0; i < kThreads; ++i) EXPECT_TRUE(pooled_work(int(i)).sorts == expected[i].sorts) << i;
  set_thread_max_threads(process_max_threads);
}

}  // namespace
