// run_in_child: how a child's end and note come back to the test, and whom ChildUser::own runs it as.
#include "testing/child_process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using orvalisx::testing::ChildBody;
using orvalisx::testing::ChildEnd;
using orvalisx::testing::ChildLimits;
using orvalisx::testing::ChildUser;
using orvalisx::testing::run_in_child;

// Each way a body can end, as the test that ran it sees it: a failure must
// never read as a pass, and the note and the signal must reach the message.
TEST(ChildProcess, EachEndOfTheBodyComesBackAsItHappened) {
  const struct {
    const char* end;
    ChildBody body;
    bool passed, exited;
    int status, signal;
    std::string description;
  } rows[] = {
      {"returns 0", [](std::string&) { return 0; }, true, true, 0, 0, "exit 0"},
      {"returns 3 with a note",
       [](std::string& note) {
         note = "the bound was not met";
         return 3;
       },
       false, true, 3, 0, "exit 3: the bound was not met"},
      {"aborts", [](std::string&) -> int { std::abort(); }, false, false, -1, SIGABRT, "signal 6 (Aborted)"},
      {"throws", [](std::string&) -> int { throw std::runtime_error("no room"); }, false, true, 125, 0,
       "exit 125: threw: no room"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.end);
    const ChildEnd end = run_in_child(ChildLimits{}, row.body);
    EXPECT_EQ(end.passed(), row.passed);
    EXPECT_EQ(end.exited, row.exited);
    EXPECT_EQ(end.status, row.status);
    EXPECT_EQ(end.signal, row.signal);
    EXPECT_EQ(end.describe(), row.description);
  }
}

// RLIMIT_NPROC counts every process of a user: a child limited in threads
// must run as a user that runs nothing else, neither root nor "nobody".
TEST(ChildProcess, AUserOfItsOwnIsNeitherTheTestsNorNobody) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a child as another user";
  const uid_t nobody = orvalisx::testing::nobody_id();
  const ChildEnd end = run_in_child(ChildLimits{.user = ChildUser::own}, [nobody](std::string& note) {
    const uid_t user = ::geteuid();
    note = "uid " + std::to_string(user);
    return user != 0 && user != nobody ? 0 : 1;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
}

}  // namespace
