/*
 * Checks locale-aware text work with tables of cases: a substring search that ignores case, a sort
 * order for names, and the choice of a locale name from environment variables. The constructor
 * takes the locale for ordering first and the one for case second, so each test sets the one it
 * needs and leaves the other empty. The environment test changes variables shared by the whole
 * process, so it saves them before its cases and restores them afterwards.
 */
#include "navigation/locale_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using planet::LocaleText;

TEST(LocaleText, ContainsIgnoringCaseLowersByTheLocalesRules) {
    struct Case {
        const char* locale;
        const char* text;
        const char* needle;
        bool contained;
    };
    const Case cases[] = {
        {"", "North Pole", "POLE", true},
        {"", "North Pole", "pole", true},
        {"", "North Pole", "poles", false},
        {"", "Ürümqi", "ÜRÜMQI", true},
        {"", "Port-aux-Français", "FRANÇAIS", true},
        {"", "Copernicus", "", true},
        // Turkish has a dotted and a dotless i, each with its own capital.
        {"tr_TR.UTF-8", "İzmir", "izmir", true},
        {"C", "İzmir", "izmir", false},
        {"tr_TR.UTF-8", "ISPARTA", "isparta", false},
        {"en_US.UTF-8", "ISPARTA", "isparta", true},
    };
    for (const Case& c : cases) {
        const LocaleText locale("", c.locale);
        EXPECT_EQ(locale.ContainsIgnoringCase(c.text, c.needle), c.contained)
            << c.locale << " '" << c.text << "' '" << c.needle << "'";
    }
}

TEST(LocaleText, CollationOrderFollowsTheLocaleAndKeepsEqualNamesInOrder) {
    struct Case {
        const char* locale;
        std::vector<std::string_view> names;
        // Indices into names in sorted order: {2, 3, 1, 0} puts names[2], "apple", first and
        // names[0], "zebra", last.
        std::vector<size_t> order;
    };
    const Case cases[] = {
        // Case and accents come after the letters themselves; code point order would put "Ürümqi" last.
        {"C", {"zebra", "Ürümqi", "apple", "Apple"}, {2, 3, 1, 0}},
        // Swedish puts Ö after Z; German sorts it with O.
        {"sv_SE.UTF-8", {"Öland", "Zürich", "Oslo"}, {2, 1, 0}},
        {"de_DE.UTF-8", {"Öland", "Zürich", "Oslo"}, {0, 2, 1}},
        {"", {"b", "a", "b", "a"}, {1, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleText(c.locale, "").CollationOrder(c.names), c.order) << c.locale;
    }
}

TEST(LocaleText, EnvironmentLocaleTakesLcAllThenTheCategoryThenLang) {
    const char* variables[] = {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : variables) {
        const char* value = std::getenv(name);
        // Copied because a later setenv may invalidate the pointer from getenv. nullopt keeps an
        // unset variable apart from one set to an empty string.
        saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    struct Case {
        const char* all;
        const char* collate;
        const char* lang;
        const char* collateResult;
        const char* ctypeResult;
    };
    const Case cases[] = {
        {"cs_CZ.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8", "cs_CZ.UTF-8", "cs_CZ.UTF-8"},
        {"", "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8"},
        {"", "", "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.all, 1);
        ::setenv("LC_COLLATE", c.collate, 1);
        ::unsetenv("LC_CTYPE");
        ::setenv("LANG", c.lang, 1);
        // LC_CTYPE is unset here, so in the second case Collate stops at sv_SE while Ctype falls
        // through to LANG, de_DE. An empty LC_ALL is passed over like an unset one. EXPECT lets a
        // failed case go on to the restore loop.
        EXPECT_EQ(LocaleText::EnvironmentLocale(LocaleText::Category::Collate), c.collateResult);
        EXPECT_EQ(LocaleText::EnvironmentLocale(LocaleText::Category::Ctype), c.ctypeResult);
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i]) {
            ::setenv(variables[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(variables[i]);
        }
    }
}

}  // namespace
