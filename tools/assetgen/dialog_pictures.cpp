/*
 * Paints a notice background and two push buttons and stores them as PNG files. Everything is
 * drawn on a canvas four times the final size with edges s = 4 pixels soft, which the closing
 * downsample turns into one smoothed pixel. Lengths multiplied by s are therefore pixels of the
 * finished picture.
 */
#include "dialog_pictures.h"

#include <filesystem>

namespace assetgen {
namespace {

constexpr int kScale = 4;  // drawn large, then box-filtered down

Paint vertical(Color top, Color bottom, float height) {
  return [=](float, float y) { return mix(top, bottom, std::clamp(y / height, 0.0f, 1.0f)); };
}

Canvas button(Color top, Color bottom, bool check) {
  const float w = 50 * kScale, h = 20 * kScale, s = kScale;
  Canvas c(50 * kScale, 20 * kScale);
  auto body = [=](float x, float y) { return sdf::roundBox(x, y, w / 2, h / 2, w / 2 - s, h / 2 - s, 6 * s); };
  // Dark rim, then the face with a light top half.
  c.fill(body, solid(darken(bottom, 0.35f)), s);
  // Adding s to the distance shrinks the shape by one finished pixel, which leaves the dark rim
  // showing around the face.
  c.fill([=](float x, float y) { return body(x, y) + s; }, vertical(top, bottom, h), s);
  c.fill([=](float x, float y) {
    return std::max(body(x, y) + 2 * s, y - h * 0.45f);
  }, solid(rgb(255, 255, 255, 0.22f)), s);
  const Color mark = rgb(255, 255, 255);
  const float cx = w / 2, cy = h / 2, hw = 1.4f * s;
  if (check) {
    // Both strokes share the corner at (23, 15) in finished pixels; unite makes them one shape, so
    // the joint is blended once.
    c.fill([=](float x, float y) {
      return sdf::unite(sdf::segment(x, y, cx - 7 * s, cy, cx - 2 * s, cy + 5 * s, hw),
                        sdf::segment(x, y, cx - 2 * s, cy + 5 * s, cx + 8 * s, cy - 6 * s, hw));
    }, solid(mark), s);
  } else {
    c.fill([=](float x, float y) {
      return sdf::unite(sdf::segment(x, y, cx - 6 * s, cy - 6 * s, cx + 6 * s, cy + 6 * s, hw),
                        sdf::segment(x, y, cx - 6 * s, cy + 6 * s, cx + 6 * s, cy - 6 * s, hw));
    }, solid(mark), s);
  }
  return c.downsample(kScale);
}

}  // namespace

Canvas dialogBackground() {
  const float w = 300 * kScale, h = 85 * kScale, s = kScale;
  Canvas c(300 * kScale, 85 * kScale, rgb(120, 78, 40));
  // A warm paper face inside a thin brown rim, lighter towards the top, with a fine inner line.
  auto inner = [=](float x, float y) { return sdf::roundBox(x, y, w / 2, h / 2, w / 2 - 2 * s, h / 2 - 2 * s, 3 * s); };
  c.fill(inner, vertical(rgb(255, 248, 232), rgb(252, 214, 160), h), s);
  c.fill([=](float x, float y) {
    float d = inner(x, y) + 3 * s;
    return std::fabs(d) - 0.5f * s;
  }, solid(rgb(255, 255, 255, 0.7f)), s);
  return c.downsample(kScale);
}

Canvas okButton() { return button(rgb(118, 196, 92), rgb(52, 132, 44), true); }
Canvas offButton() { return button(rgb(236, 124, 96), rgb(176, 52, 40), false); }

bool writeDialogPictures(const std::string& imageFolder) {
  std::error_code ec;
  std::filesystem::create_directories(imageFolder, ec);
  const std::filesystem::path dir = imageFolder;
  bool ok = writePng((dir / "dlg_bk.png").string(), dialogBackground());
  // Writing comes before && ok so that one failure does not skip the other files.
  ok = writePng((dir / "ok.png").string(), okButton()) && ok;
  ok = writePng((dir / "off.png").string(), offButton()) && ok;
  return ok;
}

}  // namespace assetgen
