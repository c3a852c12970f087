// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// ASCII letter case, the only case either program folds: the letters a to z and A to Z, and
// no byte above 127, whatever code page the rest of a text is in. Freestanding, like
// cp852.h, and included by path by both programs and the DOS layer, for bytes and for
// Windows' wide characters alike.

template <typename Char>
constexpr Char ascii_upper(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
constexpr Char ascii_lower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// Whether the first `length` bytes of `a` and `b` are the same but for ASCII letter case.
constexpr bool same_ignoring_ascii_case(const char* a, const char* b, decltype(sizeof 0) length) {
  for (decltype(sizeof 0) i = 0; i < length; ++i) {
    if (ascii_upper(static_cast<unsigned char>(a[i])) !=
        ascii_upper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
