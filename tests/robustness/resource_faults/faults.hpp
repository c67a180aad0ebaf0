// What the resource-fault cases share: a scratch directory, file contents, and the runner that fails each
// allocation in turn.
#ifndef ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_FAULTS_HPP_
#define ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_FAULTS_HPP_

#include <gtest/gtest.h>
#include <orvalisx.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvalisx::testing {

/// A fresh directory that an ordinary user may enter and read (0755),
/// removed with everything in it at the end of the scope.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  /// The names in it, sorted.
  std::set<std::string> names() const;

 private:
  std::filesystem::path path_;
};

/// Makes directory/name hold old_text, owned by the user a child runs saves
/// as (tests/testing/child_process.hpp, ordinary_user), in a directory that
/// user may write or not (a save there then rewrites the file in place).
/// Returns the file's path.
std::string saved_file(const ScratchDirectory& directory, const std::string& name,
                       const std::string& old_text, bool directory_writable);

/// A new standalone container whose bag saves as length bytes (one String
/// property), or nullptr; the caller destroys it.
ox_container* bag_of_saved_length(std::size_t length);
/// The text the bag of container saves as.
std::string saved_text(ox_container* container);

/// The bytes of a file ("" when it cannot be read).
std::string contents(const std::filesystem::path& path);
/// Makes the file hold text.
void write_file(const std::filesystem::path& path, const std::string& text);

/// One member call under an allocation that fails.
struct AllocationCase {
  std::string name;
  /// Gives the caller's data its starting values again.
  std::function<void()> reset;
  /// The call: its result, or 1000 + the number of the RuntimeError it raised.
  std::function<long()> call;
  /// The results that report the refused memory (1007 for error 7).
  std::set<long> refusals;
  /// The caller's data as the call found it, or as the refusal given documents it.
  std::function<bool(long refusal)> unchanged;
  /// The caller's data as a call with all its memory leaves it.
  std::function<bool()> done;
};

/// Fails the k-th allocation of the case's call for k = 0, 1, ... until a
/// call makes fewer than k + 1: a call that failed must give one of the
/// refusals with the data unchanged, one that still succeeded (it did without
/// the memory) must leave the data done. Expects at least one refusal.
void fail_each_allocation_in_turn(const AllocationCase& c);

/// The threads of this process, from /proc (-1 when it cannot be read).
int process_threads();

/// Whether a and b have one length and agree to the rounding of a transform of it.
bool agree_to_rounding(const std::vector<double>& a, const std::vector<double>& b);

/// 1000 + the number of the RuntimeError call raises, or what it returns.
template <class Call>
long outcome_of(Call&& call);

}  // namespace orvalisx::testing

#include "orvalisx/error.hpp"

template <class Call>
long orvalisx::testing::outcome_of(Call&& call) {
  try {
    return static_cast<long>(call());
  } catch (const RuntimeError& error) {
    return 1000 + error.number();
  }
}

#endif  // ORVALISX_TESTS_ROBUSTNESS_RESOURCE_FAULTS_FAULTS_HPP_
