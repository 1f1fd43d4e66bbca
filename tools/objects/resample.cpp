#include "tools/objects/resample.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace objects {
namespace {

// One stretch of outline between two kept points: the dense polyline from its first corner up to
// (not including) the next one, with the cumulative measure at each dense point.
struct Run {
  std::vector<PointF> dense;    // dense[0] is the kept corner; the run ends at the next corner
  std::vector<double> measure;  // cumulative, measure[0] = 0, measure.back() = total
  double length = 0;
  int interior = 0;             // points given to the run besides its first corner
};

double distance(PointF a, PointF b) { return std::hypot(b.x - a.x, b.z - a.z); }

double turn_at(PointF a, PointF b, PointF c) {
  const double in = std::atan2(b.z - a.z, b.x - a.x);
  const double out = std::atan2(c.z - b.z, c.x - b.x);
  double turn = std::fabs(out - in);
  if (turn > std::numbers::pi) turn = 2 * std::numbers::pi - turn;
  return turn;
}

// Splits one closed contour into runs that start at its corners (or, for a contour without
// corners, at its topmost point).
std::vector<Run> runs_of(const OutlineContour& contour, double length_weight, double min_spacing) {
  const auto& pts = contour.points;
  const size_t n = pts.size();
  // Corners closer together than the spacing (the tiny steps of a serif) would fold over each
  // other once rounded: of such a cluster only the first is kept.
  std::vector<double> along(n + 1, 0.0);
  for (size_t i = 1; i <= n; ++i) along[i] = along[i - 1] + distance(pts[i - 1], pts[i % n]);
  std::vector<size_t> starts;
  for (size_t i = 0; i < n; ++i) {
    if (!contour.corner[i]) continue;
    if (!starts.empty() && along[i] - along[starts.back()] < min_spacing) continue;
    starts.push_back(i);
  }
  while (starts.size() > 1 && along[n] - along[starts.back()] + along[starts.front()] < min_spacing) starts.pop_back();
  if (starts.empty()) {
    size_t top = 0;
    for (size_t i = 1; i < n; ++i)
      if (pts[i].z > pts[top].z) top = i;
    starts.push_back(top);
  }
  std::vector<double> turn(n);
  for (size_t i = 0; i < n; ++i)
    turn[i] = contour.corner[i] ? 0.0 : turn_at(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n]);
  std::vector<Run> runs;
  for (size_t s = 0; s < starts.size(); ++s) {
    const size_t begin = starts[s];
    const size_t end = s + 1 < starts.size() ? starts[s + 1] : starts[0] + n;
    Run run;
    run.measure.push_back(0);
    for (size_t k = begin; k <= end; ++k) {
      const PointF p = pts[k % n];
      if (k > begin) {
        const PointF q = run.dense.back();
        const double ds = distance(q, p);
        const double bend = 0.5 * (turn[(k - 1) % n] + turn[k % n]);
        run.length += ds;
        run.measure.push_back(run.measure.back() + std::sqrt(bend * ds) + length_weight * ds);
      }
      run.dense.push_back(p);
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

PointF point_at_measure(const Run& run, double m) {
  size_t k = 1;
  while (k + 1 < run.measure.size() && run.measure[k] < m) ++k;
  const double span = run.measure[k] - run.measure[k - 1];
  const double t = span > 0 ? (m - run.measure[k - 1]) / span : 0;
  const PointF a = run.dense[k - 1], b = run.dense[k];
  return {a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)};
}

double cost(const Run& run, int interior) {
  const double pieces = interior + 1;
  return run.measure.back() * run.measure.back() / (pieces * pieces);
}

}  // namespace

std::vector<std::vector<PointF>> resample(const std::vector<OutlineContour>& contours, int total,
                                          const ResampleSettings& settings) {
  std::vector<std::vector<Run>> all;
  int budget = total;
  for (const auto& contour : contours) {
    all.push_back(runs_of(contour, settings.length_weight, settings.min_spacing));
    budget -= static_cast<int>(all.back().size());
  }
  if (budget < 0) throw std::runtime_error("more corners than points");
  // Greedy: each further point goes to the run whose error it lowers most.
  for (; budget > 0; --budget) {
    Run* best = nullptr;
    double best_gain = -1;
    for (auto& runs : all)
      for (auto& run : runs) {
        if (run.length / (run.interior + 2) < settings.min_spacing) continue;
        const double gain = cost(run, run.interior) - cost(run, run.interior + 1);
        if (gain > best_gain) {
          best_gain = gain;
          best = &run;
        }
      }
    if (best == nullptr) throw std::runtime_error("the outlines are too short for the points");
    ++best->interior;
  }
  std::vector<std::vector<PointF>> rings;
  for (const auto& runs : all) {
    std::vector<PointF> ring;
    for (const auto& run : runs) {
      ring.push_back(run.dense.front());
      for (int i = 1; i <= run.interior; ++i)
        ring.push_back(point_at_measure(run, run.measure.back() * i / (run.interior + 1)));
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace objects
