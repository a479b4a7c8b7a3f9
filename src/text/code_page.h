#pragma once

#include <array>
#include <string>

namespace kelvane {

// Windows' ANSI code pages. A password's seeds are made of its bytes in the code page of the
// machine that encrypted the file, so the console lets the user name it and the window takes the
// one this machine's language would have had on Windows.
inline constexpr std::array<int, 14> AnsiCodePages = {874,  1250, 1251, 1252, 1253, 1254, 1255,
                                                      1256, 1257, 1258, 932,  936,  949,  950};
// Where the language names no other, as on the Western European and American Windows.
inline constexpr int FallbackCodePage = 1252;

bool IsAnsiCodePage(int codePage);
// Whether the code page writes some characters in two bytes (932, 936, 949, 950): there a character
// of a password may take two of its nine bytes.
bool IsDoubleByteCodePage(int codePage);
// "874, 1250, ..., 950", for messages.
std::string AnsiCodePageList();

}  // namespace kelvane
