#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace planet {

// The text rules of a locale, by ICU: the order names sort in, and lower-casing for searches.
class LocaleText {
public:
    enum class Category { Collate, Ctype };

    // The environment's locale for `category`, as POSIX picks it: LC_ALL, then LC_COLLATE or LC_CTYPE, then
    // LANG; "" when none is set.
    static std::string EnvironmentLocale(Category category);
    // The environment's rules, read now.
    static LocaleText Current();

    // Locale names as the environment writes them ("sv_SE.UTF-8", "tr_TR"); "", "C" and "POSIX" name no
    // language and get ICU's root rules.
    LocaleText(const std::string& collateLocale, const std::string& ctypeLocale);
    LocaleText(LocaleText&&) noexcept;
    LocaleText& operator=(LocaleText&&) noexcept;
    ~LocaleText();

    // Positions of `names` in collation order; equal names keep their order.
    std::vector<size_t> CollationOrder(const std::vector<std::string_view>& names) const;
    // True when `text`, lower-cased by the locale's rules, contains `needle` lower-cased the same way,
    // compared UTF-16 code unit by code unit. An empty needle is contained in everything.
    bool ContainsIgnoringCase(std::string_view text, std::string_view needle) const;
    // `text` lower-cased by the locale's rules, in UTF-16 (invalid UTF-8 becomes U+FFFD).
    std::u16string Lower(std::string_view text) const;

private:
    struct Rules;
    std::unique_ptr<Rules> rules;
};

}  // namespace planet
