/*
 * Draws five small portraits from simple shapes and stores them, with a short ini file, below the
 * game folder. Each drawing function paints one frame on a Pen, whose canvas is four times the
 * final size, and returns it reduced to 90 x 160. Shapes are painted back to front, so the
 * backdrop has to come first and the order of the calls decides what covers what. avatarFrames
 * turns a name into its list of frames, and writeAvatarPictures passes these lists to the GIF or
 * PNG writer.
 */
#include "avatar_pictures.h"

#include "gif.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace assetgen {
namespace {

constexpr int kW = 90, kH = 160, kScale = 4;
constexpr float kPi = 3.14159265f;

Paint vertical(Color top, Color bottom) {
  return [=](float, float y) { return mix(top, bottom, std::clamp(y / (kH * kScale), 0.0f, 1.0f)); };
}

// Shapes in avatar units (90 x 160), drawn at kScale.
struct Pen {
  Canvas c{kW * kScale, kH * kScale};
  // The canvas hands over enlarged pixels; dividing by s gives avatar units for the distance
  // function, and multiplying its answer by s turns it back into pixels. The softness of s pixels
  // makes the smoothed edge one pixel wide in the finished picture.
  void shape(const std::function<float(float, float)>& d, Color col) {
    const float s = kScale;
    c.fill([=](float x, float y) { return d(x / s, y / s) * s; }, solid(col), s);
  }
  void circle(float cx, float cy, float r, Color col) {
    shape([=](float x, float y) { return sdf::circle(x, y, cx, cy, r); }, col);
  }
  void box(float cx, float cy, float hw, float hh, float r, Color col) {
    shape([=](float x, float y) { return sdf::roundBox(x, y, cx, cy, hw, hh, r); }, col);
  }
  void line(float ax, float ay, float bx, float by, float w, Color col) {
    shape([=](float x, float y) { return sdf::segment(x, y, ax, ay, bx, by, w); }, col);
  }
  void poly(std::vector<std::pair<float, float>> pts, Color col) {
    shape([=](float x, float y) { return sdf::polygon(x, y, pts); }, col);
  }
  void backdrop(Color top, Color bottom) {
    // The whole picture is covered (a GIF has no partial transparency), framed by a thin edge.
    c.fill([](float, float) { return -1e6f; }, vertical(top, bottom), kScale);
    // The outline lies 2 enlarged pixels inside the border and the band reaches 3.2 to either side
    // of it, so the edge takes in the outer 5.2 enlarged pixels, about 1.3 in the finished
    // picture.
    c.fill([](float x, float y) {
             return std::fabs(sdf::roundBox(x, y, kW * kScale / 2.0f, kH * kScale / 2.0f, kW * kScale / 2.0f - 2,
                                            kH * kScale / 2.0f - 2, 0)) - kScale * 0.8f;
           },
           solid(darken(bottom, 0.35f)), kScale);
    // Soft light behind the head.
    c.fill([](float x, float y) { return sdf::circle(x, y, 45 * kScale, 70 * kScale, 40 * kScale); },
           [](float x, float y) {
             // d runs from 0 at the centre to 1 at the circle's rim, so the white fades from alpha
             // 0.35 to nothing and leaves no visible border.
             const float d = std::hypot(x - 45 * kScale, y - 70 * kScale) / (40 * kScale);
             return Color{1, 1, 1, 0.35f * std::clamp(1 - d, 0.0f, 1.0f)};
           },
           kScale);
  }
  // A smile: the lower part of a ring.
  void smile(float cx, float cy, float r, Color col) {
    // max() intersects the ring with the half-plane below cy + 0.35 r. With cy = 80 and r = 8,
    // only points with y greater than 82.8 remain.
    shape([=](float x, float y) { return std::max(std::fabs(sdf::circle(x, y, cx, cy, r)) - 1.1f, cy + r * 0.35f - y); },
          col);
  }
  void eyes(float y, float gap, bool open, Color col) {
    for (float x : {45 - gap, 45 + gap}) {
      if (open) {
        circle(x, y, 3.3f, col);
        circle(x + 1.0f, y - 1.1f, 1.0f, rgb(255, 255, 255));
      } else {
        line(x - 3.5f, y + 0.5f, x + 3.5f, y + 0.5f, 0.9f, col);
      }
    }
  }
  Canvas done() const { return c.downsample(kScale); }
};

const Color kSkin = rgb(250, 214, 182), kDark = rgb(48, 34, 30);

Canvas person(bool male, bool open) {
  Pen p;
  if (male)
    p.backdrop(rgb(200, 228, 250), rgb(92, 150, 206));
  else
    p.backdrop(rgb(252, 226, 236), rgb(214, 118, 158));
  const Color hair = male ? rgb(60, 42, 32) : rgb(96, 52, 34);
  if (!male) p.box(45, 92, 31, 40, 22, hair);  // long hair behind
  // Shoulders and shirt.
  const Color shirt = male ? rgb(46, 98, 170) : rgb(236, 96, 140);
  p.box(45, 142, 36, 30, 16, shirt);
  p.box(45, 104, 7, 9, 3, darken(kSkin, 0.08f));
  if (male) {
    p.poly({{35, 113}, {45, 126}, {55, 113}}, rgb(250, 250, 250));
    p.poly({{43, 118}, {47, 118}, {48, 140}, {45, 144}, {42, 140}}, rgb(200, 40, 50));
  } else {
    p.shape([](float x, float y) { return std::max(std::fabs(sdf::circle(x, y, 45, 112, 10)) - 1.3f, 112 - y); },
            rgb(255, 240, 200));
  }
  // Head, hair cap, face.
  p.circle(45, 72, 24, kSkin);
  p.circle(21.5f, 74, 4, kSkin);
  p.circle(68.5f, 74, 4, kSkin);
  // The cap is a circle cut off by a hairline that is lowest in the middle: y = 60 at x = 45, but
  // 55 at x = 65. It comes after the head so that it covers the top of it.
  p.shape([](float x, float y) { return std::max(sdf::circle(x, y, 45, 68, 26), y - 60 + 0.25f * std::fabs(x - 45)); },
          hair);
  if (!male) p.circle(62, 52, 5, rgb(255, 120, 160));  // a flower in her hair
  p.eyes(74, 9, open, kDark);
  p.smile(45, 80, 8, rgb(180, 70, 70));
  p.circle(32, 84, 4, rgb(255, 150, 150, 0.45f));
  p.circle(58, 84, 4, rgb(255, 150, 150, 0.45f));
  return p.done();
}

Canvas cat(int frame) {
  Pen p;
  p.backdrop(rgb(255, 240, 206), rgb(236, 170, 90));
  const Color fur = rgb(240, 150, 60), light = rgb(255, 226, 190);
  p.box(45, 138, 30, 30, 18, fur);
  p.box(45, 144, 16, 22, 12, light);
  // The waving paw: up, middle, down.
  const float angle = (-40.0f + 30.0f * frame) * kPi / 180;
  const float px = 72 + 14 * std::cos(angle), py = 112 + 14 * std::sin(angle);
  p.line(66, 124, px, py, 6, fur);
  p.circle(px, py, 7, light);
  p.poly({{22, 66}, {26, 36}, {44, 52}}, fur);
  p.poly({{68, 66}, {64, 36}, {46, 52}}, fur);
  p.poly({{27, 60}, {29, 44}, {38, 53}}, rgb(250, 180, 180));
  p.poly({{63, 60}, {61, 44}, {52, 53}}, rgb(250, 180, 180));
  p.circle(45, 78, 27, fur);
  p.box(45, 90, 14, 9, 8, light);
  p.eyes(74, 10, frame != 1, kDark);
  p.poly({{41, 85}, {49, 85}, {45, 89}}, rgb(210, 90, 100));
  for (float dy : {-2.0f, 2.0f}) {
    p.line(14, 86 + dy * 2, 32, 88 + dy, 0.6f, kDark);
    p.line(58, 88 + dy, 76, 86 + dy * 2, 0.6f, kDark);
  }
  return p.done();
}

Canvas robot(int frame) {
  Pen p;
  p.backdrop(rgb(222, 236, 242), rgb(98, 122, 140));
  const Color metal = rgb(176, 190, 204), edge = rgb(100, 116, 132);
  const Color lights[] = {rgb(255, 70, 70), rgb(255, 214, 60), rgb(80, 220, 110), rgb(70, 150, 255)};
  p.box(45, 140, 32, 28, 8, edge);
  p.box(45, 140, 29, 25, 6, metal);
  // The colours move one lamp to the left per frame, and the ball on top of the head shows the
  // first lamp's colour. Four colours match the four frames, so the loop closes without a jump.
  for (int i = 0; i < 3; ++i) p.circle(33 + 12 * i, 136, 3.5f, lights[(frame + i) % 4]);
  p.box(45, 106, 6, 6, 2, edge);
  p.line(45, 46, 45, 34, 1.4f, edge);
  p.circle(45, 31, 5, lights[frame % 4]);
  p.box(45, 74, 27, 26, 9, edge);
  p.box(45, 74, 24, 23, 7, metal);
  p.box(20, 74, 4, 8, 2, edge);
  p.box(70, 74, 4, 8, 2, edge);
  const Color eye = frame % 2 ? rgb(120, 255, 255) : rgb(40, 210, 230);
  p.box(35, 68, 6, 5, 2, eye);
  p.box(55, 68, 6, 5, 2, eye);
  p.box(45, 86, 13, 4, 2, rgb(60, 72, 84));
  for (int i = 0; i < 4; ++i) p.line(38 + 4.7f * i, 83, 38 + 4.7f * i, 89, 0.5f, metal);
  return p.done();
}

Canvas panda() {
  Pen p;
  p.backdrop(rgb(220, 246, 214), rgb(108, 176, 98));
  const Color black = rgb(36, 36, 40), white = rgb(252, 252, 250);
  p.box(45, 140, 34, 30, 18, black);
  p.box(45, 146, 20, 24, 14, white);
  p.circle(24, 52, 9, black);
  p.circle(66, 52, 9, black);
  p.circle(45, 76, 27, white);
  p.shape([](float x, float y) { return sdf::roundBox(x, y, 34, 76, 6, 8, 5); }, black);
  p.shape([](float x, float y) { return sdf::roundBox(x, y, 56, 76, 6, 8, 5); }, black);
  p.circle(34, 75, 2.3f, white);
  p.circle(56, 75, 2.3f, white);
  p.box(45, 88, 4, 3, 2.5f, black);
  p.smile(45, 90, 5, black);
  p.line(70, 140, 74, 120, 3, rgb(90, 170, 80));  // a bamboo stick
  return p.done();
}

}  // namespace

std::vector<Canvas> avatarFrames(const std::string& name) {
  if (name == "male" || name == "female") return {person(name == "male", true), person(name == "male", false)};
  // The cat's middle frame is used twice, so the paw swings back instead of jumping from down to
  // up; its eyes are shut in that frame, so it blinks twice per loop.
  if (name == "cat") return {cat(0), cat(1), cat(2), cat(1)};
  if (name == "robot") return {robot(0), robot(1), robot(2), robot(3)};
  if (name == "panda") return {panda()};
  return {};
}

bool writeAvatarPictures(const std::string& gameFolder) {
  namespace fs = std::filesystem;
  const fs::path show = fs::path(gameFolder) / "qvshow", config = fs::path(gameFolder) / "config";
  std::error_code ec;
  // A folder that cannot be created is not reported here; it shows when the files in it cannot be
  // opened.
  fs::create_directories(show, ec);
  fs::create_directories(config, ec);
  bool ok = true;
  // Blinking: the eyes stay open for 3 s, closed for 0.15 s.
  ok = writeGif((show / "male.gif").string(), avatarFrames("male"), {300, 15}, GifColours::kFrequent) && ok;
  ok = writeGif((show / "female.gif").string(), avatarFrames("female"), {260, 15}, GifColours::kFrequent) && ok;
  ok = writeGif((show / "cat.gif").string(), avatarFrames("cat"), {30, 30, 30, 30}, GifColours::kFrequent) && ok;
  ok = writeGif((show / "robot.gif").string(), avatarFrames("robot"), {40, 40, 40, 40}, GifColours::kFrequent) && ok;
  ok = writePng((show / "panda.png").string(), avatarFrames("panda")[0]) && ok;
  std::FILE* f = std::fopen((config / "avatarconfig.ini").string().c_str(), "wb");
  if (!f) return false;
  // Every avatar is drawn whole into its box: the core rectangle is empty.
  std::fputs("[PUBLIC]\r\nAvactOrigionSize=90,160\r\nAvactCoreRect=0,0,0,0\r\n"
             "defaultavatarmale=male.gif\r\ndefaultavatarfemale=female.gif\r\n",
             f);
  // Closing flushes the buffered text, so a failed write may show up only here; fclose stands
  // first so that the file is closed even when ok is already false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace assetgen
