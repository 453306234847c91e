// Which locale the environment names, shared by the native and the browser text rules.

#include "navigation/locale_text.h"

#include <cstdlib>
#include <string>

namespace planet {

std::string LocaleText::EnvironmentLocale(Category category) {
    const char* names[] = {"LC_ALL", category == Category::Collate ? "LC_COLLATE" : "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

LocaleText LocaleText::Current() {
    return LocaleText(EnvironmentLocale(Category::Collate), EnvironmentLocale(Category::Ctype));
}

}  // namespace planet
