// SPDX-License-Identifier: GPL-2.0-or-later
// The C library's memory and string functions that g++ calls, or that the C++ library's
// headers call, in the DOS programs, which link no C library.
// The copies and clearing are string instructions, so that the compiler cannot turn their own
// loops back into calls of themselves.
extern "C" {

void* memcpy(void* to, const void* from, __SIZE_TYPE__ count) {
  void* result = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, __SIZE_TYPE__ count) {
  if (to <= from || count == 0) return memcpy(to, from, count);
  void* result = to;
  unsigned char* last_to = static_cast<unsigned char*>(to) + count - 1;
  const unsigned char* last_from = static_cast<const unsigned char*>(from) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld"
               : "+D"(last_to), "+S"(last_from), "+c"(count)
               :
               : "memory");
  return result;
}

void* memset(void* to, int byte, __SIZE_TYPE__ count) {
  void* result = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(byte) : "memory");
  return result;
}

// The searches and the comparison are string instructions too: in an emulator, where most
// of a DOS program's time goes on text, one instruction a byte costs far less than a loop.
void* memchr(const void* bytes, int byte, __SIZE_TYPE__ count) {
  if (count == 0) return nullptr;
  const auto* p = static_cast<const unsigned char*>(bytes);
  bool found;
  asm("repne scasb"
      : "+D"(p), "+c"(count), "=@ccz"(found)
      : "a"(byte), "m"(*static_cast<const unsigned char(*)[]>(bytes)));
  return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}

__SIZE_TYPE__ strlen(const char* text) {
  __SIZE_TYPE__ length = 0;
  while (text[length] != 0) ++length;
  return length;
}

int memcmp(const void* a, const void* b, __SIZE_TYPE__ count) {
  if (count == 0) return 0;
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  bool equal;
  asm("repe cmpsb"
      : "+S"(x), "+D"(y), "+c"(count), "=@ccz"(equal)
      : "m"(*static_cast<const unsigned char(*)[]>(a)),
        "m"(*static_cast<const unsigned char(*)[]>(b)));
  if (equal) return 0;
  return x[-1] < y[-1] ? -1 : 1;
}

}  // extern "C"
