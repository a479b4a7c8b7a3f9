#include "text/code_page.h"

#include <algorithm>

namespace kelvane {

bool IsAnsiCodePage(int codePage) {
  return std::find(AnsiCodePages.begin(), AnsiCodePages.end(), codePage) != AnsiCodePages.end();
}

bool IsDoubleByteCodePage(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

std::string AnsiCodePageList() {
  std::string list;
  for (const int codePage : AnsiCodePages) {
    if (!list.empty()) list += ", ";
    list += std::to_string(codePage);
  }
  return list;
}

}  // namespace kelvane
