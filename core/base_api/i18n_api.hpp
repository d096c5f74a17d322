#pragma once
// The interface's calls for languages and formats:
//   i18n.catalog      → lang, dir, langChosen, the current catalog, the currency and the
//                       sixteen currencies with their names in the current language
//   i18n.setLang      {lang}  → stores it; every open page reloads ("reload" event)
//   i18n.setCurrency  {code}  → stores it
//   i18n.today        → today as stored Jalali text and in the language's calendar
#include "core/api/registry.hpp"

namespace veldo::i18n {

void registerI18nApi(api::Registry& registry);

}  // namespace veldo::i18n
