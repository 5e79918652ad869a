// The picture decoders' entry point (the skin's pictures, textures and GDI+ images all come
// through it): the input is the picture file.
#include "platform/gfx/image.h"
#include "tests/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::gfx::DecodedImage img;
  std::string error;
  if (!platform::gfx::DecodeImageMemory(data, size, &img, &error)) {
    READER_CHECK(img.frames.empty() && img.width == 0 && img.height == 0);
    return 0;
  }
  READER_CHECK(img.width > 0 && img.height > 0);
  READER_CHECK(int64_t{img.width} * img.height <= (int64_t{1} << 26));
  READER_CHECK(!img.frames.empty() && img.frames.size() == img.delaysMs.size());
  for (const auto& f : img.frames)
    READER_CHECK(f.width == img.width && f.height == img.height &&
                 f.px.size() == size_t(img.width) * size_t(img.height));
  return 0;
}
