/*
 * Keeps one settings place for the whole process, empty until it is set.
 */
#include "forms/settings.h"

namespace forms {
namespace {
String& Place() {
  static String place;
  return place;
}
}  // namespace

void SetSettingsPlace(const String& place) { Place() = place; }

const String& SettingsPlace() { return Place(); }

}  // namespace forms
