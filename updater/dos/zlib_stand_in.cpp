// SPDX-License-Identifier: GPL-2.0-or-later
// Until the DOS build has an inflater of its own: zlib's CRC-32, and an inflate that refuses
// every deflated member, so that the archive check links and holds on stored members.
#include <zlib.h>

extern "C" {

uLong crc32(uLong crc, const Bytef* bytes, uInt count) {
  crc = ~crc & 0xFFFFFFFFul;
  for (uInt n = 0; bytes != nullptr && n < count; ++n) {
    crc ^= bytes[n];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
  }
  return ~crc & 0xFFFFFFFFul;
}

int inflateInit2_(z_streamp, int, const char*, int) {
  return Z_OK;
}

int inflateReset(z_streamp) {
  return Z_OK;
}

int inflate(z_streamp, int) {
  return Z_DATA_ERROR;
}

}  // extern "C"
