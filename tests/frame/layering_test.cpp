// Layering: the frame's sources include no component, nor what stands above the components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// src/frame of the tree this test was compiled from.
fs::path frame_directory() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "src" / "frame";
}

/// What a frame source must not include: each component's public header and
/// private directory, the umbrella header, and the layers above (C interface).
const std::vector<std::string> kAboveTheFrame = {
    "orvalisx/fftx.hpp",
    "orvalisx/sigprocx.hpp",
    "orvalisx/kalmanftx.hpp",
    "orvalisx/leastsqx.hpp",
    "orvalisx/sortx.hpp",
    "orvalisx/rootx.hpp",
    "orvalisx/encryptx.hpp",
    "orvalisx/orvalisx.hpp",
    "\"fft/",
    "\"sigproc/",
    "\"kalman/",
    "\"leastsq/",
    "\"sort/",
    "\"root/",
    "\"cipher/",
    "\"capi/",
    "orvalisx.h>",
    "orvalisx.h\"",
};

TEST(Layering, TheFrameIncludesNoComponent) {
  const fs::path frame = frame_directory();
  if (!fs::is_directory(frame)) GTEST_SKIP() << frame << " is not here";
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(frame)) {
    std::ifstream source(entry.path());
    ASSERT_TRUE(source) << entry.path();
    ++files;
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
      if (line.rfind("#include", 0) != 0) continue;
      for (const std::string& banned : kAboveTheFrame)
        EXPECT_EQ(line.find(banned), std::string::npos)
            << entry.path().filename() << ":" << number << ": " << line;
    }
  }
  EXPECT_GT(files, 5) << "the frame's sources were not found";
}

}  // namespace
