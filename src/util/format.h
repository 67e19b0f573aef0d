// printf-style formatting into a std::string, with the compiler checking
// each format against its arguments. The texts the system shows keep their
// exact printf layouts (zero-padded addresses, hex signatures).
#pragma once

#include <string>

namespace krn {

#if defined(__MINGW32__)
// MinGW's plain "printf" archetype is the Microsoft runtime's; the C++
// library formats with MinGW's own C99 printf (%zu, %lld).
#define KRN_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__) || defined(__clang__)
#define KRN_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define KRN_PRINTF_FORMAT(f, a)
#endif

std::string Format(const char* format, ...) KRN_PRINTF_FORMAT(1, 2);

}  // namespace krn
