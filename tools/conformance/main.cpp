// conformance [--ticks N] [--tolerance R] [--families DIR] [--dump CHANNEL] [FILE.MOD...]
//
// Plays each module through our sequencer (on the virtual PC, through the sound system's entries)
// and through libxmp, tick by tick from the first row, and reports per module where the two
// differ: the rows played (comparing stops where they part), speed, tempo, and per channel the
// sounding pitch, the volume and the sample. --families DIR first writes one module per family of
// effect commands into DIR and compares those too. --dump prints one channel tick by tick.
//
// A module that one side refuses is a result like a difference: the line says which side refused
// it and why. The exit code is 1 only when a named file cannot be read at all (nothing was
// compared for it), 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "compare.h"
#include "families.h"
#include "ours.h"
#include "peer_xmp.h"

namespace {

namespace fs = std::filesystem;

// Finetunes are an eighth of a semitone, 0.7 % of the pitch; the peer computes them where we take
// the published table, so pitches within half of that count as equal.
constexpr double DEFAULT_TOLERANCE = 0.0035;
constexpr int DEFAULT_TICKS = 30000;

std::vector<std::string> write_families(const fs::path& directory) {
  fs::create_directories(directory);
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : conformance::families()) {
    const fs::path path = directory / (name + ".mod");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    paths.push_back(path.string());
  }
  return paths;
}

// Every tick of one channel side by side: order/row, then ours and the peer's step, volume, sample.
void dump(const conformance::Trace& ours, const conformance::Trace& peer, int channel, double tolerance) {
  for (size_t t = 0; t < ours.size() && t < peer.size(); ++t) {
    const auto& a = ours[t];
    const auto& b = peer[t];
    const auto& x = a.channels[static_cast<size_t>(channel)];
    const auto& y = b.channels[static_cast<size_t>(channel)];
    std::printf("%5zu %3d/%-2d %3d/%-2d | %5d %2d %2d | %5d %2d %2d%s\n", t, a.order, a.row, b.order, b.row, x.step,
                x.volume, x.sample + 1, y.step, y.volume, y.sample + 1,
                conformance::pitches_differ(x.step, y.step, tolerance) || x.volume != y.volume ? "  *" : "");
  }
}

void report(const std::string& path, const conformance::Comparison& c, size_t ours, size_t peer) {
  std::printf("%s: %zu ticks compared (ours %zu, libxmp %zu)%s\n", fs::path(path).filename().c_str(), c.ticks,
              ours, peer, c.counts.empty() ? ", no differences" : "");
  for (const auto& [kind, count] : c.counts) {
    const conformance::Difference& d = c.first.at(kind);
    std::printf("  %-8s %6zu  first at tick %zu", kind.c_str(), count, d.tick);
    if (d.channel >= 0) std::printf(" channel %d", d.channel);
    std::printf(": ours %s, libxmp %s\n", d.ours.c_str(), d.peer.c_str());
  }
}

// A name that is no readable file is the tool's failure, not the sound system's result.
bool readable_file(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && std::ifstream(path, std::ios::binary).good();
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = DEFAULT_TICKS;
  int dump_channel = -1;
  double tolerance = DEFAULT_TOLERANCE;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--ticks" || arg == "--tolerance" || arg == "--families" || arg == "--dump") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--dump") dump_channel = std::atoi(value.c_str());
      if (arg == "--ticks") ticks = std::atoi(value.c_str());
      if (arg == "--tolerance") tolerance = std::atof(value.c_str());
      if (arg == "--families") {
        for (const std::string& p : write_families(value)) files.push_back(p);
      }
    } else if (arg == "--help") {
      std::printf("usage: conformance [--ticks N] [--tolerance R] [--families DIR] [--dump CHANNEL] [FILE.MOD...]\n");
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "conformance: unknown option %s\n", arg.c_str());
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "conformance: no module named (try --families DIR)\n");
    return 2;
  }
  int unreadable = 0;
  for (const std::string& path : files) {
    if (!readable_file(path)) {
      std::fprintf(stderr, "conformance: cannot read %s\n", path.c_str());
      ++unreadable;
      continue;
    }
    conformance::Trace ours, peer;
    int channels = 4;
    std::string error;
    const bool ours_loads = conformance::trace_with_ours(path, ticks, ours, channels, error);
    const bool peer_loads = conformance::trace_with_xmp(path, channels, ours_loads ? ticks : 1, peer);
    if (!ours_loads) {
      std::printf("%s: refused by ours (%s); libxmp %s\n", path.c_str(), error.c_str(),
                  peer_loads ? "plays it" : "refuses it too");
      continue;
    }
    if (!peer_loads) {
      std::printf("%s: played by ours, refused by libxmp\n", path.c_str());
      continue;
    }
    report(path, conformance::compare(ours, peer, channels, tolerance), ours.size(), peer.size());
    if (dump_channel >= 0 && dump_channel < channels) dump(ours, peer, dump_channel, tolerance);
  }
  return unreadable == 0 ? 0 : 1;
}
