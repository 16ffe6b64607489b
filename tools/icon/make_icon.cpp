// make_icon: draws the application icon and writes it as an .ico file.
//
// This program is the picture's source. The picture lives in the unit
// square (x to the right, y downwards, both 0..1) and is rendered at each
// size by supersampling: every pixel averages a fixed grid of samples, so the
// output is the same bytes on every run.
//
// The .ico holds four images, 32, 64, 128 and 256 px, each stored as a PNG
// stream: 8-bit RGB (colour type 2), not interlaced, chunks IHDR, IDAT and
// IEND only.
//
// Usage: make_icon OUTPUT.ico

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------

struct Rgb {
  double r, g, b;
};

constexpr Rgb kGround{255, 255, 255};   // white ground
constexpr Rgb kTile{74, 144, 226};      // the blue rounded square
constexpr Rgb kGlyph{244, 249, 255};    // the node graph on the square
constexpr Rgb kWordmark{46, 110, 196};  // the wordmark, a deeper blue for contrast on white

// The rounded square: left, top, side length and corner radius.
constexpr double kTileLeft = 0.15;
constexpr double kTileTop = 0.04;
constexpr double kTileSide = 0.70;
constexpr double kTileCorner = 0.15;

// The node graph, in the square's own coordinates (0..1 across the square).
struct Point {
  double x, y;
};
constexpr Point kNodes[] = {
    {0.27, 0.30},  // upper left
    {0.72, 0.24},  // upper right
    {0.38, 0.75},  // lower left
    {0.76, 0.64},  // lower right
};
constexpr std::array<int, 2> kEdges[] = {
    {0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3},
};
constexpr double kNodeRadius = 0.10;  // of the square's side
constexpr double kEdgeWidth = 0.05;   // of the square's side

// The wordmark "orvane": lowercase letters drawn as strokes of constant
// width. Each letter is defined in its own frame: y up, baseline at 0,
// x-height 1, left edge of its stroke centre line at 0.
constexpr double kWordBaseline = 0.93;  // picture y of the baseline
constexpr double kXHeight = 0.11;       // picture units per letter unit
constexpr double kStroke = 0.22;        // letter units
constexpr double kLetterGap = 0.36;     // letter units between advance boxes

// A stroke is an open polyline of centre-line points; its pen is round.
using Stroke = std::vector<Point>;

struct Letter {
  double advance;  // width of the centre-line box, letter units
  std::vector<Stroke> strokes;
};

// A circular arc from angle a0 to a1 (degrees, counter-clockwise, y up).
Stroke arc(Point c, double radius, double a0, double a1) {
  constexpr int kSteps = 48;
  Stroke s;
  for (int i = 0; i <= kSteps; ++i) {
    const double a = (a0 + (a1 - a0) * i / kSteps) * std::numbers::pi / 180.0;
    s.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return s;
}

std::vector<Letter> wordmark_letters() {
  const Point mid{0.5, 0.5};
  return {
      // o: a full circle
      {1.0, {arc(mid, 0.5, 0, 360)}},
      // r: stem and a shoulder leaving it at mid height
      {0.62, {{{0, 0}, {0, 1}}, arc({0.5, 0.5}, 0.5, 180, 75)}},
      // v: two diagonals meeting on the baseline
      {0.92, {{{0, 1}, {0.46, 0}, {0.92, 1}}}},
      // a: a bowl with a stem on its right
      {1.0, {arc(mid, 0.5, 0, 360), {{1, 1}, {1, 0}}}},
      // n: stem, arch, right leg
      {1.0, {{{0, 0}, {0, 1}}, arc(mid, 0.5, 180, 0), {{1, 0.5}, {1, 0}}}},
      // e: a bar across the middle and a bowl open at the lower right
      {1.0, {{{0, 0.5}, {1, 0.5}}, arc(mid, 0.5, 0, 318)}},
  };
}

// ---------------------------------------------------------------------------
// Geometry tests
// ---------------------------------------------------------------------------

struct Segment {
  Point a, b;
};

double distance_to_segment(Point p, const Segment& s) {
  const double dx = s.b.x - s.a.x;
  const double dy = s.b.y - s.a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0;
  if (len2 > 0) t = std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

bool in_rounded_square(Point p) {
  const double half = kTileSide / 2;
  const double cx = kTileLeft + half;
  const double cy = kTileTop + half;
  // Distance from the inner square shrunk by the corner radius.
  const double qx = std::max(std::abs(p.x - cx) - (half - kTileCorner), 0.0);
  const double qy = std::max(std::abs(p.y - cy) - (half - kTileCorner), 0.0);
  return std::abs(p.x - cx) <= half && std::abs(p.y - cy) <= half && qx * qx + qy * qy <= kTileCorner * kTileCorner;
}

// Everything the sampler needs, laid out in picture units once.
struct Scene {
  std::vector<Point> nodes;
  std::vector<Segment> edges;
  double node_radius;
  double edge_half_width;
  std::vector<Segment> word;  // centre-line segments of all letters
  double word_half_width;
  double word_top, word_bottom;  // band that holds the wordmark
};

Scene build_scene() {
  Scene sc;
  auto on_tile = [](Point q) { return Point{kTileLeft + q.x * kTileSide, kTileTop + q.y * kTileSide}; };
  for (const Point& n : kNodes) sc.nodes.push_back(on_tile(n));
  for (const auto& e : kEdges) sc.edges.push_back({sc.nodes[e[0]], sc.nodes[e[1]]});
  sc.node_radius = kNodeRadius * kTileSide;
  sc.edge_half_width = kEdgeWidth * kTileSide / 2;

  const auto letters = wordmark_letters();
  double width = 0;
  for (const Letter& l : letters) width += l.advance;
  width += kLetterGap * static_cast<double>(letters.size() - 1);
  double x = 0.5 - width * kXHeight / 2;  // centred under the square
  for (const Letter& l : letters) {
    for (const Stroke& s : l.strokes) {
      for (std::size_t i = 1; i < s.size(); ++i) {
        auto place = [&](Point q) { return Point{x + q.x * kXHeight, kWordBaseline - q.y * kXHeight}; };
        sc.word.push_back({place(s[i - 1]), place(s[i])});
      }
    }
    x += (l.advance + kLetterGap) * kXHeight;
  }
  sc.word_half_width = kStroke * kXHeight / 2;
  sc.word_top = kWordBaseline - kXHeight - sc.word_half_width;
  sc.word_bottom = kWordBaseline + sc.word_half_width;
  return sc;
}

// The colour of the picture at one point.
Rgb colour_at(const Scene& sc, Point p) {
  if (in_rounded_square(p)) {
    for (const Point& n : sc.nodes)
      if (std::hypot(p.x - n.x, p.y - n.y) <= sc.node_radius) return kGlyph;
    for (const Segment& e : sc.edges)
      if (distance_to_segment(p, e) <= sc.edge_half_width) return kGlyph;
    return kTile;
  }
  if (p.y >= sc.word_top && p.y <= sc.word_bottom) {
    for (const Segment& s : sc.word)
      if (distance_to_segment(p, s) <= sc.word_half_width) return kWordmark;
  }
  return kGround;
}

// RGB rows, top to bottom, size x size pixels.
std::vector<std::uint8_t> render(const Scene& sc, int size) {
  // About a thousand samples per pixel at 32 px, never fewer than 16.
  const int n = std::max(4, 1024 / size);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const Point p{(px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size};
          const Rgb c = colour_at(sc, p);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      }
      const double count = static_cast<double>(n) * n;
      std::uint8_t* out = &rgb[(static_cast<std::size_t>(py) * size + px) * 3];
      out[0] = static_cast<std::uint8_t>(std::lround(sum.r / count));
      out[1] = static_cast<std::uint8_t>(std::lround(sum.g / count));
      out[2] = static_cast<std::uint8_t>(std::lround(sum.b / count));
    }
  }
  return rgb;
}

// ---------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// A PNG stream of the RGB rows; libpng is told of no ancillary chunk, so it
// writes IHDR, IDAT and IEND only.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgb, int size) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_to_vector, no_flush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * size * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// ICO container: 6-byte header, one 16-byte entry per image, then the images.
std::vector<std::uint8_t> build_ico(std::span<const int> sizes, const std::vector<std::vector<std::uint8_t>>& images) {
  constexpr std::size_t kHeader = 6;
  constexpr std::size_t kEntry = 16;
  std::vector<std::uint8_t> ico;
  put_u16(ico, 0);  // reserved
  put_u16(ico, 1);  // type: icon
  put_u16(ico, static_cast<std::uint16_t>(images.size()));
  std::size_t offset = kHeader + kEntry * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto dim = static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]);
    ico.push_back(dim);  // width
    ico.push_back(dim);  // height
    ico.push_back(0);    // colour count
    ico.push_back(0);    // reserved
    put_u16(ico, 1);     // planes
    put_u16(ico, 32);    // bits per pixel
    put_u32(ico, static_cast<std::uint32_t>(images[i].size()));
    put_u32(ico, static_cast<std::uint32_t>(offset));
    offset += images[i].size();
  }
  for (const auto& img : images) ico.insert(ico.end(), img.begin(), img.end());
  return ico;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argc > 0 ? argv[0] : "make_icon");
    return 2;
  }
  constexpr int kSizes[] = {32, 64, 128, 256};
  const Scene scene = build_scene();
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : kSizes) {
    images.push_back(encode_png(render(scene, size), size));
    if (images.back().empty()) {
      std::fprintf(stderr, "make_icon: PNG encoding failed at %d px\n", size);
      return 1;
    }
  }
  const auto ico = build_ico(kSizes, images);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
