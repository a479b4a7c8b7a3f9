/*
 * Checks how the default code page is found from the locale: EffectiveLocale picks one of three
 * settings, CodePageOfLocale turns that name into a code page, and DefaultCodePage does both for
 * the variables of the running process. The first two are tested with plain values, the last by
 * changing the environment, which the whole process shares and which therefore has to be put back.
 * The final test checks the table of Windows locales itself.
 */
#include "platform/posix/locale_code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/machine_code_page.h"

namespace kelvane {
namespace {

// The encoding after the dot plays no part: "ja_JP.eucJP" and "ja_JP.UTF-8" both give 932. The
// modifier after the @ can decide, as "sr_RS" gives 1251 and "sr_RS@latin" 1250. The flag tells
// apart results that share 1252: it is false for names without a language, such as "C", and true
// even for an unknown language.
TEST(LocaleCodePage, LocaleNamesGiveTheCodePageWindowsGivesTheirLanguage) {
  const struct {
    const char* locale;
    int codePage;
    bool fromLanguage;
  } cases[] = {
      {"", 1252, false},
      {"C", 1252, false},
      {"POSIX", 1252, false},
      {"C.UTF-8", 1252, false},
      {"en_US.UTF-8", 1252, true},
      {"pt_BR", 1252, true},
      {"pt_BR.UTF-8", 1252, true},
      {"de_DE@euro", 1252, true},
      {"xx_YY.UTF-8", 1252, true},  // a language Windows does not know
      {"mt_MT.UTF-8", 1252, true},  // one it knows only in Unicode
      {"ko_KP", 1252, true},
      {"ru_RU.UTF-8", 1251, true},
      {"ru", 1251, true},
      {"uk_UA.UTF-8", 1251, true},
      {"bg_BG", 1251, true},
      {"sr_RS", 1251, true},  // glibc's Serbian is Cyrillic unless the modifier says otherwise
      {"sr_RS.UTF-8", 1251, true},
      {"sr_ME", 1251, true},
      {"sr_RS@latin", 1250, true},
      {"sr_ME.UTF-8@latin", 1250, true},
      {"pl_PL.UTF-8", 1250, true},
      {"cs_CZ", 1250, true},
      {"hu_HU", 1250, true},
      {"ro_RO", 1250, true},
      {"hr_HR", 1250, true},
      {"el_GR.UTF-8", 1253, true},
      {"tr_TR.UTF-8", 1254, true},
      {"uz_UZ", 1254, true},
      {"uz_UZ@cyrillic", 1251, true},
      {"he_IL.UTF-8", 1255, true},
      {"ar_EG.UTF-8", 1256, true},
      {"fa_IR", 1256, true},
      {"pa_PK", 1256, true},  // written in Arabic script: Windows' only Punjabi of Pakistan
      {"et_EE", 1257, true},
      {"lv_LV", 1257, true},
      {"lt_LT.UTF-8", 1257, true},
      {"vi_VN", 1258, true},
      {"th_TH.UTF-8", 874, true},
      {"ja_JP.eucJP", 932, true},
      {"ja_JP.UTF-8", 932, true},
      {"zh_CN.UTF-8", 936, true},
      {"zh_SG", 936, true},
      {"zh_TW.UTF-8", 950, true},
      {"zh_HK", 950, true},
      {"ko_KR.UTF-8", 949, true},
  };
  for (const auto& c : cases) {
    const MachineCodePage found = CodePageOfLocale(c.locale);
    EXPECT_EQ(found.codePage, c.codePage) << c.locale;
    EXPECT_EQ(found.fromLanguage, c.fromLanguage) << c.locale;
  }
}

// An empty value counts as unset, so two empty strings before "el_GR.UTF-8" are passed over. With
// nothing set the result is empty, not an error.
TEST(LocaleCodePage, TheFirstOfLcAllLcCtypeAndLangThatIsSetDecides) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    std::string_view chosen;
  } cases[] = {
      {"ru_RU.UTF-8", "pl_PL.UTF-8", "el_GR.UTF-8", "ru_RU.UTF-8"},
      {nullptr, "pl_PL.UTF-8", "el_GR.UTF-8", "pl_PL.UTF-8"},
      {"", "", "el_GR.UTF-8", "el_GR.UTF-8"},
      {nullptr, nullptr, "C", "C"},
      {nullptr, nullptr, nullptr, ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EffectiveLocale(c.lcAll, c.lcCtype, c.lang), c.chosen) << c.chosen;
  }
}

// Sets or unsets a variable for the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the pointer from getenv may no longer hold once the variable
    // is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LocaleCodePage, TheDefaultComesFromTheEnvironment) {
  // Unset first: a value inherited from the user's environment would win over the two below.
  ScopedVariable all("LC_ALL", nullptr);
  ScopedVariable ctype("LC_CTYPE", "zh_TW.UTF-8");
  ScopedVariable lang("LANG", "ru_RU.UTF-8");
  EXPECT_EQ(DefaultCodePage().codePage, 950);
  // Saves the value set above, not the original. The objects are destroyed in reverse order, so
  // the original comes back last.
  ScopedVariable noCtype("LC_CTYPE", nullptr);
  EXPECT_EQ(DefaultCodePage().codePage, 1251);
  ScopedVariable noLang("LANG", nullptr);
  EXPECT_EQ(DefaultCodePage().codePage, 1252);
  EXPECT_FALSE(DefaultCodePage().fromLanguage);
}

// The lookup relies on this order; a table written another way would lose locales quietly.
TEST(LocaleCodePage, WindowsTableIsSortedWithKnownCodePages) {
  // Stops the test here on an empty or cut table, for which the loops below could pass without
  // checking much.
  ASSERT_GT(WindowsLocales.size(), 500u);
  for (std::size_t i = 1; i < WindowsLocales.size(); ++i) {
    // Strictly less, so a name listed twice fails as well as one out of order.
    EXPECT_LT(WindowsLocales[i - 1].name, WindowsLocales[i].name);
  }
  for (const WindowsLocale& locale : WindowsLocales) {
    EXPECT_TRUE(locale.codePage == 0 || IsAnsiCodePage(locale.codePage)) << locale.name;
  }
}

}  // namespace
}  // namespace kelvane
