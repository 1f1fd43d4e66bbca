/*
 * Turns a character of a font file into closed polylines with corner flags. FontFile keeps a
 * FreeType library and face open for its lifetime; glyph() loads the character unscaled, enlarges
 * it, thickens it if asked and lets FreeType walk the outline through four callbacks. The
 * callbacks share a Collector, whose pen carries the end of one piece to the start of the next.
 * mark_corners then drops a repeated closing point and flags the sharp turns.
 */
#include "tools/objects/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace objects {
namespace {

constexpr int CURVE_PIECES = 48;
// A turn sharper than this at one outline point is a corner of the letter, not part of a curve.
constexpr double CORNER_DEGREES = 28.0;

PointF from_ft(const FT_Vector* v) { return {static_cast<double>(v->x) / 64.0, static_cast<double>(v->y) / 64.0}; }

struct Collector {
  std::vector<OutlineContour> contours;
  PointF pen;

  // Needs a contour opened by move_to. A repeated point is dropped because an edge of no length
  // has no direction for mark_corners to measure.
  void add(PointF p) {
    auto& pts = contours.back().points;
    if (!pts.empty() && pts.back().x == p.x && pts.back().z == p.z) return;
    pts.push_back(p);
  }
};

int move_to(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->contours.emplace_back();
  c->pen = from_ft(to);
  c->add(c->pen);
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->pen = from_ft(to);
  c->add(c->pen);
  return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  const PointF p0 = c->pen, p1 = from_ft(control), p2 = from_ft(to);
  // Starts at 1 because the pen's point is already stored; the last step has u = 0 and lands
  // exactly on p2.
  for (int i = 1; i <= CURVE_PIECES; ++i) {
    const double t = static_cast<double>(i) / CURVE_PIECES, u = 1 - t;
    c->add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.z + 2 * u * t * p1.z + t * t * p2.z});
  }
  c->pen = p2;
  return 0;
}

int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  const PointF p0 = c->pen, p1 = from_ft(control1), p2 = from_ft(control2), p3 = from_ft(to);
  for (int i = 1; i <= CURVE_PIECES; ++i) {
    const double t = static_cast<double>(i) / CURVE_PIECES, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    c->add({a * p0.x + b * p1.x + d * p2.x + e * p3.x, a * p0.z + b * p1.z + d * p2.z + e * p3.z});
  }
  c->pen = p3;
  return 0;
}

void mark_corners(OutlineContour& contour) {
  auto& pts = contour.points;
  // A contour that returns to its start repeats the first point, which add() misses because it
  // compares only with the point just before.
  if (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().z == pts.back().z) pts.pop_back();
  const size_t n = pts.size();
  contour.corner.assign(n, false);
  for (size_t i = 0; i < n; ++i) {
    const PointF& a = pts[(i + n - 1) % n];
    const PointF& b = pts[i];
    const PointF& c = pts[(i + 1) % n];
    const double in = std::atan2(b.z - a.z, b.x - a.x);
    const double out = std::atan2(c.z - b.z, c.x - b.x);
    double turn = std::fabs(out - in);
    // Directions jump at 180 degrees: coming in at 170 and leaving at -170 differ by 340, folded
    // here to the true turn of 20, which is no corner.
    if (turn > std::numbers::pi) turn = 2 * std::numbers::pi - turn;
    contour.corner[i] = turn * 180.0 / std::numbers::pi > CORNER_DEGREES;
  }
}

}  // namespace

struct FontFile::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

FontFile::FontFile(const std::string& path) : handles_(std::make_unique<Handles>()) {
  if (FT_Init_FreeType(&handles_->library) != 0) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(handles_->library, path.c_str(), 0, &handles_->face) != 0) {
    // The destructor does not run when the constructor throws, so the library is released here.
    FT_Done_FreeType(handles_->library);
    throw std::runtime_error("cannot read the font " + path);
  }
}

FontFile::~FontFile() {
  // The face goes first, since closing the library also frees the faces it still owns.
  FT_Done_Face(handles_->face);
  FT_Done_FreeType(handles_->library);
}

double FontFile::units_per_em() const { return handles_->face->units_per_EM; }

GlyphOutline FontFile::glyph(char ch, double widen_x, double widen_z) const {
  FT_Face face = handles_->face;
  // The step through unsigned char keeps codes above 127 from turning into huge values where char
  // is signed. Index 0 means the font lacks the character.
  const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(static_cast<unsigned char>(ch)));
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    throw std::runtime_error(std::string("the font has no outline for '") + ch + "'");
  FT_Outline* outline = &face->glyph->outline;
  // Outline coordinates are in font units here; the decomposition reads them as 26.6 values, so
  // scale them up by 64 first to keep their fractions through the emboldening.
  FT_Matrix up{64 << 16, 0, 0, 64 << 16};
  // The matrix is 16.16 fixed point, so a coordinate of 700 becomes 44800, and from_ft's division
  // by 64 brings back 700.0.
  FT_Outline_Transform(outline, &up);
  if (widen_x != 0 || widen_z != 0)
    FT_Outline_EmboldenXY(outline, static_cast<FT_Pos>(std::lround(widen_x * 64)),
                          static_cast<FT_Pos>(std::lround(widen_z * 64)));
  FT_Outline_Funcs funcs{};
  funcs.move_to = move_to;
  funcs.line_to = line_to;
  funcs.conic_to = conic_to;
  funcs.cubic_to = cubic_to;
  Collector collector;
  if (FT_Outline_Decompose(outline, &funcs, &collector) != 0)
    throw std::runtime_error(std::string("cannot read the outline of '") + ch + "'");
  GlyphOutline glyph;
  for (auto& contour : collector.contours) {
    mark_corners(contour);
    // Tested after mark_corners, which may have taken one point away.
    if (contour.points.size() >= 3) glyph.contours.push_back(std::move(contour));
  }
  return glyph;
}

}  // namespace objects
