// The shared pieces of the resource-fault cases.
#include "resource_faults/faults.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "testing/child_process.hpp"
#include "testing/failing_allocation.hpp"

namespace orvalisx::testing {

namespace fs = std::filesystem;

// Sets up the files and containers the fault cases work on, and judges what a failed call left
// behind. A case makes a scratch directory, puts an old file in it with saved_file, saves a bag of
// known length over it, and compares contents and names afterwards. Allocation faults take another
// path: one loop repeats a call, refusing a later allocation each time, until the call no longer
// reaches the refused one.
ScratchDirectory::ScratchDirectory() {
  std::string pattern = ::testing::TempDir() + "resource_faults_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
  path_ = pattern;
  ::chmod(path_.c_str(), 0755);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // saved_file may have left the directory at 0555, where an ordinary user cannot delete entries,
  // so the owner's bits come back first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchDirectory::names() const {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_))
    names.insert(entry.path().filename());
  return names;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

ox_container* bag_of_saved_length(std::size_t length) {
  const std::string prefix = "note\tString\t";
  if (length <= prefix.size()) return nullptr;
  ox_container* bag = nullptr;
  if (ox_container_create_standalone(&bag) != 0) return nullptr;
  // The prefix takes 12 bytes and the line end 1, so a length of 9000 leaves 8987 for the value.
  const std::string text(length - prefix.size() - 1, 'n');
  const ox_variant none = {OX_VARIANT_EMPTY, 0.0, nullptr}, note = {OX_VARIANT_STRING, 0.0, text.c_str()};
  if (ox_container_write_property(bag, "note", &note, &none) != 0) ADD_FAILURE() << "no note";
  return bag;
}

std::string saved_text(ox_container* container) {
  size_t length = 0;
  if (ox_container_save_buffer(container, nullptr, 0, &length) != 0) return {};
  // The first call only measured; the buffer gets one byte beyond that length, which the resize
  // drops.
  std::string text(length + 1, '\0');
  if (ox_container_save_buffer(container, text.data(), text.size(), &length) != 0) return {};
  text.resize(length);
  return text;
}

std::string saved_file(const ScratchDirectory& directory, const std::string& name,
                       const std::string& old_text, bool directory_writable) {
  const std::string path = directory / name;
  write_file(path, old_text);
  bool ready = true;
  // Permission bits do not stop root, so ownership decides here: a directory left to root at 0755
  // cannot be written by the nobody user.
  if (::geteuid() == 0) {
    ready = ::chown(path.c_str(), nobody_id(), nobody_id()) == 0 &&
            (!directory_writable || ::chown(directory.path().c_str(), nobody_id(), nobody_id()) == 0);
  } else if (!directory_writable) {
    ready = ::chmod(directory.path().c_str(), 0555) == 0;
  }
  if (!ready) ADD_FAILURE() << "cannot give " << path << " to the saving user";
  return path;
}

void fail_each_allocation_in_turn(const AllocationCase& c) {
  SCOPED_TRACE(c.name);
  long refused = 0;
  for (long k = 0;; ++k) {
    SCOPED_TRACE(::testing::Message() << "allocation " << k);
    c.reset();
    set_allocations_before_failure(k);
    const long outcome = c.call();
    // The counter goes below zero once the refusal has happened. A call making 3 allocations is
    // refused at k = 0, 1 and 2; at k = 3 it runs untouched and the loop ends.
    const bool reached_k = allocations_before_failure() < 0;
    // Disarmed before the checks, whose own allocations would otherwise be refused.
    set_allocations_before_failure(-1);
    if (c.refusals.count(outcome) != 0 && reached_k) {
      ++refused;
      ASSERT_TRUE(c.unchanged(outcome))
          << "the caller's data changed before the call failed (" << outcome << ")";
      continue;
    }
    ASSERT_TRUE(c.done()) << "outcome " << outcome;
    if (!reached_k) break;
  }
  EXPECT_GT(refused, 0) << "no allocation of the call was refused";
}

int process_threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

bool agree_to_rounding(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  double scale = 0, difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    scale = std::max(scale, std::abs(b[i])), difference = std::max(difference, std::abs(a[i] - b[i]));
  // The tolerance scales with the largest magnitude in b: a peak of 1000 allows 1e-9, and an
  // all-zero b allows no difference.
  return difference <= 1e-12 * scale;
}

}  // namespace orvalisx::testing
