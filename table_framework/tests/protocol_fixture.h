// Shared by the frame and message tests: a digest to check trailers against and a fixture
// that puts known protocol constants and a fresh session in place for each test.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "table_framework/protocol_settings.h"

namespace protocol_test {

using Bytes = std::vector<uint8_t>;

// Digest from OpenSSL, independent of the table's own MD5.
inline Bytes Md5Of(const Bytes& data) {
  Bytes out(16);
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_md5(), nullptr);
  return out;
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Header constant "ABCD", trailer constant 0x11223344, fixed constants 0xA1A2A3A4 and
// 0xB1B2B3B4; the defaults come back after the test.
class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TableProtocolSettings s{};
    std::memcpy(s.headerConstant, "ABCD", 4);
    s.trailerConstant = 0x11223344u;
    s.fixedConstant1 = 0xA1A2A3A4u;
    s.fixedConstant3 = 0xB1B2B3B4u;
    SetTableProtocolSettings(s);
    ResetTableSessionState();
  }
  void TearDown() override { SetTableProtocolSettings(TableProtocolSettings::Defaults()); }
};

}  // namespace protocol_test
