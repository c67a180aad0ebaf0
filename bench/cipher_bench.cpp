// EncryptX throughput, beside drawing the same number of shifts alone.
#include <benchmark/benchmark.h>

#include <random>

#include "cipher/text_cipher.hpp"
#include "orvalisx/encryptx.hpp"

namespace {

using namespace orvalisx;

/// Latin text, or text from the 0x80..0x9F block whose characters lie above U+00FF.
String make_text(std::size_t n, bool high_block) {
  static constexpr char16_t kHigh[] = u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u0153\u017E\u0178";
  std::mt19937 rng(7);
  String text(n, u' ');
  for (char16_t& ch : text) ch = high_block ? kHigh[rng() % 10] : static_cast<char16_t>(u'a' + rng() % 26);
  return text;
}

void BM_EncryptX(benchmark::State& state, bool forward, bool high_block) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const String key = u"a longer pass phrase";
  EncryptX cipher;
  String source = make_text(n, high_block);
  if (!forward) cipher.encrypt(key, source, True);
  for (auto _ : state) {
    String data = source;
    benchmark::DoNotOptimize(cipher.encrypt(key, data, forward ? True : False));
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_ShiftsOnly(benchmark::State& state) {
  const auto n = state.range(0);
  detail::RepeatableRandom random;
  for (auto _ : state) {
    Long total = 0;
    for (std::int64_t i = 0; i < n; ++i) total += detail::cipher::shift_of(random.next());
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_CAPTURE(BM_EncryptX, encipher_latin, true, false)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_EncryptX, decipher_latin, false, false)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_EncryptX, encipher_high_block, true, true)->Arg(1 << 16);
BENCHMARK(BM_ShiftsOnly)->Arg(1 << 16);

}  // namespace
