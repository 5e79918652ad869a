/*
 * Converts text between cp936, UTF-8 and UTF-16, and compares or upper-cases cp936 text without
 * touching double-byte characters. The public conversions are thin wrappers that hand one iconv
 * loop the encoding names, the width of a skip and a question mark in the output encoding. The
 * case functions work on the bytes directly and track lead bytes, since a trail byte can have the
 * value of an ASCII letter.
 */
#include "platform/base/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Converts with iconv; an invalid or unmappable sequence becomes '?' in the output encoding
// and the input moves on by `skip` bytes.
std::string Convert(const char* to, const char* from, const char* in, size_t inLen, size_t skip,
                    const char* question, size_t questionLen) {
  std::string out;
  if (inLen == 0) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  // A first guess at the size; the loop doubles it when iconv runs out of room.
  out.resize(inLen * 4 + 16);
  char* src = const_cast<char*>(in);
  size_t srcLeft = inLen;
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so the write position is kept as an offset and dst is
      // rebuilt from it.
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL (truncated input): emit '?' and skip.
    if (dstLeft < questionLen) {
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    std::memcpy(dst, question, questionLen);
    dst += questionLen;
    dstLeft -= questionLen;
    // iconv leaves src at the sequence it could not convert. For cp936 "a\xBA", 'a' is already
    // written, the lone 0xBA becomes '?', and the step of 1 ends the loop with "a?". The cap keeps
    // srcLeft from wrapping below zero.
    size_t step = skip < srcLeft ? skip : srcLeft;
    src += step;
    srcLeft -= step;
    // Puts the converter back in its initial state before it resumes after the skipped bytes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  iconv_close(cd);
  return out;
}

const char kQ8[] = "?";
const char16_t kQ16[] = u"?";

}  // namespace

std::string Cp936ToUtf8(std::string_view s) { return Convert("UTF-8", "CP936", s.data(), s.size(), 1, kQ8, 1); }
std::string Utf8ToCp936(std::string_view s) { return Convert("CP936", "UTF-8", s.data(), s.size(), 1, kQ8, 1); }

std::u16string Cp936ToUtf16(std::string_view s) {
  // Naming the byte order keeps iconv from writing a byte order mark. The replacement is one
  // UTF-16 unit, hence 2 bytes.
  std::string bytes = Convert("UTF-16LE", "CP936", s.data(), s.size(), 1, reinterpret_cast<const char*>(kQ16), 2);
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToCp936(std::u16string_view s) {
  // Lengths go to iconv in bytes, and a skip of 2 stays aligned to whole UTF-16 units.
  return Convert("CP936", "UTF-16LE", reinterpret_cast<const char*>(s.data()), s.size() * 2, 2, kQ8, 1);
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::string bytes = Convert("UTF-16LE", "UTF-8", s.data(), s.size(), 1, reinterpret_cast<const char*>(kQ16), 2);
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(s.data()), s.size() * 2, 2, kQ8, 1);
}

// Letters are folded to lower case, so '_' (0x5F) sorts before 'A' (compared as 0x61). When one
// text is a prefix of the other, the shorter sorts first.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  bool trail = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (!trail) {
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    }
    if (x != y) return x < y ? -1 : 1;
    // Both bytes are equal here, so testing x covers both texts. A trail byte may itself lie in
    // the lead range, so it must not start another pair.
    trail = !trail && IsCp936LeadByte(x);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    // Steps over the trail byte, so 0x81 0x7A keeps its 0x7A. A lead byte at the very end falls
    // through and is kept, as it is no letter.
    if (IsCp936LeadByte(c) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
  }
  return out;
}

}  // namespace platform
