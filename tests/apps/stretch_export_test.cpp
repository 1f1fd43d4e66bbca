// A stretch exported with --from/--to is the same run as a whole export, cut: its frames, its
// sound and its markers are the whole export's from one retrace before its first frame on,
// shifted to start there. Three stretches, each starting at a different kind of point.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double RETRACE_HZ = 25'175'000.0 / (800 * 449);
constexpr double TIME_SLACK = 1e-4;  // markers.tsv's microseconds against whole sample bytes

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Marker {
  uint64_t frame;
  double time;
  std::string rest;  // label, order, row
};

struct Export {
  std::vector<std::string> frames;  // the PNG files' bytes, frame 1 first
  std::string pcm;
  uint32_t rate = 0;
  std::string marker_header;
  std::vector<Marker> markers;
};

Export load(const fs::path& dir) {
  Export e;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", n);
    if (!fs::exists(dir / "frames" / name)) break;
    e.frames.push_back(read_file(dir / "frames" / name));
  }
  const std::string wav = read_file(dir / "audio.wav");
  if (wav.size() >= 44) {
    uint32_t data_bytes = 0;
    std::memcpy(&e.rate, wav.data() + 24, 4);
    std::memcpy(&data_bytes, wav.data() + 40, 4);
    e.pcm = wav.substr(44, data_bytes);
  }
  std::istringstream lines(read_file(dir / "markers.tsv"));
  std::getline(lines, e.marker_header);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Marker m;
    fields >> m.frame >> m.time;
    std::getline(fields, m.rest);
    e.markers.push_back(m);
  }
  return e;
}

class StretchExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = fs::temp_directory_path() / ("stretch_export_" + std::to_string(::getpid()));
    fs::create_directories(directory_);
    // The whole run up to a little past the last stretch.
    reference_ = new Export(render("whole", {"--to", "32"}));
  }
  static void TearDownTestSuite() {
    delete reference_;
    fs::remove_all(directory_);
  }

  static Export render(const std::string& name, const std::vector<std::string>& args) {
    std::string command = "cd '" + directory_.string() + "' && '" + KALVOR_BIN_DIR + "/intro' --render " + name;
    for (const std::string& a : args) command += " '" + a + "'";
    command += " </dev/null >/dev/null 2>" + name + ".err";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(directory_ / (name + ".err"));
    return load(directory_ / name);
  }

  // Where the stretch's frames sit among the whole run's: the one offset at which they all match.
  static uint64_t frame_offset(const Export& stretch) {
    const std::vector<std::string>& whole = reference_->frames;
    std::vector<uint64_t> found;
    for (size_t k = 0; k + stretch.frames.size() <= whole.size(); ++k) {
      bool all = true;
      for (size_t i = 0; all && i < stretch.frames.size(); ++i) all = whole[k + i] == stretch.frames[i];
      if (all) found.push_back(k);
    }
    EXPECT_EQ(found.size(), 1u) << "the stretch's frames appear " << found.size() << " times in the whole run";
    return found.empty() ? 0 : found.front();
  }

  // Checks the sound and the markers against the whole run's, with the stretch's frames at
  // `offset`; returns the machine time the stretch's audio starts at.
  static double check_sound_and_markers(const Export& stretch, uint64_t offset, bool ends_at_marker) {
    const Export& whole = *reference_;
    EXPECT_EQ(stretch.rate, whole.rate);
    EXPECT_FALSE(stretch.pcm.empty());
    const size_t at = whole.pcm.find(stretch.pcm);
    EXPECT_NE(at, std::string::npos) << "the stretch's sound is not a part of the whole run's";
    if (at == std::string::npos) return 0;
    EXPECT_EQ(whole.pcm.find(stretch.pcm, at + 1), std::string::npos) << "the stretch's sound is found twice";
    const double start = static_cast<double>(at) / whole.rate;
    // Sound from the retrace before the first frame up to the retrace after the last one.
    EXPECT_NEAR(start, static_cast<double>(offset) / RETRACE_HZ, 1.5 / RETRACE_HZ);
    EXPECT_NEAR(static_cast<double>(stretch.pcm.size()) / whole.rate,
                static_cast<double>(stretch.frames.size() + 1) / RETRACE_HZ, 0.002);

    EXPECT_EQ(stretch.marker_header, whole.marker_header);
    std::vector<Marker> expected;
    for (const Marker& m : whole.markers) {
      if (m.frame >= offset && m.frame <= offset + stretch.frames.size()) expected.push_back(m);
    }
    if (ends_at_marker && !expected.empty()) expected.pop_back();
    EXPECT_EQ(stretch.markers.size(), expected.size());
    for (size_t i = 0; i < std::min(expected.size(), stretch.markers.size()); ++i) {
      EXPECT_EQ(stretch.markers[i].frame, expected[i].frame - offset);
      EXPECT_NEAR(stretch.markers[i].time, expected[i].time - start, TIME_SLACK);
      EXPECT_EQ(stretch.markers[i].rest, expected[i].rest);
    }
    return start;
  }

  static uint64_t whole_marker_frame(const std::string& label) {
    for (const Marker& m : reference_->markers) {
      if (m.rest.rfind("\t" + label + "\t", 0) == 0) return m.frame;
    }
    ADD_FAILURE() << "no marker " << label;
    return 0;
  }

  static fs::path directory_;
  static Export* reference_;
};

fs::path StretchExport::directory_;
Export* StretchExport::reference_ = nullptr;

TEST_F(StretchExport, FromOneSceneToAnother) {
  const Export stretch = render("scenes", {"--from", "scene 4", "--to", "scene 6"});
  const uint64_t from = whole_marker_frame("scene 4");
  ASSERT_EQ(stretch.frames.size(), whole_marker_frame("scene 6") - from);
  EXPECT_EQ(frame_offset(stretch), from) << "the first frame is the one after the scene's marker";
  check_sound_and_markers(stretch, from, true);
  ASSERT_EQ(stretch.markers.size(), 2u);
  EXPECT_EQ(stretch.markers[0].frame, 0u) << "the scene starts before the stretch's first frame";
  EXPECT_EQ(stretch.markers[1].rest.substr(0, 9), "\tscene 5\t");
}

TEST_F(StretchExport, FromAMusicPositionToATime) {
  const Export stretch = render("position", {"--from", "2:0", "--to", "20"});
  const uint64_t offset = frame_offset(stretch);
  check_sound_and_markers(stretch, offset, false);
  ASSERT_FALSE(stretch.markers.empty());
  EXPECT_EQ(stretch.markers[0].rest, "\tscene 7\t2\t0") << "the scene that order 2 starts is in the stretch";
}

TEST_F(StretchExport, FromATimeToATime) {
  const Export stretch = render("time", {"--from", "30.2", "--to", "31.7"});
  const uint64_t offset = frame_offset(stretch);
  const double start = check_sound_and_markers(stretch, offset, false);
  // The first frame is the first retrace at or after 30.2 s: the one before it is earlier.
  EXPECT_LT(start, 30.2);
  EXPECT_GE(start + 1 / RETRACE_HZ + TIME_SLACK, 30.2);
  EXPECT_NEAR(static_cast<double>(stretch.frames.size()) / RETRACE_HZ, 1.5, 1.5 / RETRACE_HZ);
}

}  // namespace
