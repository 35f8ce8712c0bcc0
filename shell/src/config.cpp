// The window icon, drawn when the executable is compiled.
#include "config.hpp"

namespace quillmere::shell {
namespace {

// Tests sample points against two shapes given in pixel coordinates, a rounded square and a
// two-stroke check mark, and averages the hits into RGBA bytes held in one constant that callers
// get by reference.
struct Point {
    double x, y;
};

constexpr double distance_sq_to_segment(Point p, Point a, Point b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    // Projects p onto the line through a and b, so the two ends must differ or this divides by
    // zero.
    double t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy);
    // Clamping to the segment's ends gives the strokes round caps and a round joint.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
    return dx * dx + dy * dy;
}

constexpr bool in_rounded_square(Point p) {
    constexpr double size = kIconSize, radius = 6;
    // Distance past the corner centre, zero along the straight edges: (2, 2) gives 4 and 4, and 32
    // <= 36 is inside.
    const double dx = p.x < radius ? radius - p.x : (p.x > size - radius ? p.x - (size - radius) : 0);
    const double dy = p.y < radius ? radius - p.y : (p.y > size - radius ? p.y - (size - radius) : 0);
    return dx * dx + dy * dy <= radius * radius;
}

constexpr bool in_check_mark(Point p) {
    constexpr Point a{8.5, 16.5}, b{13.5, 21.5}, c{23.5, 11.0};
    constexpr double half_width = 1.9;
    return distance_sq_to_segment(p, a, b) <= half_width * half_width ||
           distance_sq_to_segment(p, b, c) <= half_width * half_width;
}

// 4 x 4 samples per pixel: alpha from the square's coverage, colour blended from
// the check mark's share of it.
constexpr IconPixels draw_icon() {
    constexpr int samples = 4, blue[3] = {37, 84, 217};
    IconPixels px{};
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            int square = 0, check = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const Point p{x + (sx + 0.5) / samples, y + (sy + 0.5) / samples};
                    if (!in_rounded_square(p)) continue;
                    ++square;
                    if (in_check_mark(p)) ++check;
                }
            }
            auto* out = &px[static_cast<std::size_t>((y * kIconSize + x) * 4)];
            // Dividing by `square`, not 16, keeps edge colours undarkened; with 16 square and 4
            // check samples, red is (1020 + 444) / 16 = 91.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(square ? (check * 255 + (square - check) * blue[k]) / square : 0);
            out[3] = static_cast<std::uint8_t>(square * 255 / (samples * samples));
        }
    }
    return px;
}

constexpr IconPixels kIcon = draw_icon();

}  // namespace

const IconPixels& window_icon() { return kIcon; }

}  // namespace quillmere::shell
