#pragma once
// The parties of the books (store `persons`): customers and suppliers, one record per
// unique trimmed name. The name is the record's key everywhere, so it never changes.
// `balance` is positive when the party owes the shop.
//
// Every function works on the list it is given. A function that can fail returns the
// message text and leaves the list untouched; an empty text means it succeeded. Dates
// are taken as typed in the calendar of the current language and stored as Jalali text.
// New persons may be left without a customer number: savePersons (renumberCustomers)
// gives every person one before the list is written.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

inline constexpr std::size_t kPhoneMax = 32;
inline constexpr std::size_t kNoteMax = 300;
inline constexpr std::size_t kRegionMax = 60;
inline constexpr std::size_t kTagMax = 24;
inline constexpr std::size_t kTagsMax = 6;

// The text trimmed and cut to `max` UTF-16 units (as the page's fields count), never
// in the middle of a character.
std::string cutText(std::string_view text, std::size_t max);
// A typed phone: Persian and Arabic digits to ASCII, trimmed, cut to 32.
std::string cleanPhone(std::string_view phone);

// The records of `persons` that are objects with a text `name`.
JsonArray loadPersons(const JsonArray& stored);
// The same, taking the records instead of copying them.
JsonArray loadPersons(JsonArray&& stored);

// The person with exactly this name; nothing when absent.
JsonObject* personNamed(JsonArray& persons, std::string_view name);
const JsonObject* personNamed(const JsonArray& persons, std::string_view name);

// Adds delta to the person's balance (rounded); a new name is appended with the rounded
// delta as its balance and the next customer number.
void adjustPersonBalance(JsonArray& persons, std::string_view name, double delta);

// A typed text: ASCII digits first try the customer number, then the trimmed phone, then
// the name compared after normalizeText. Nothing for an empty text.
const JsonObject* findPerson(const JsonArray& persons, std::string_view text);
// findPerson, else the one person whose normalised name contains the text (2 characters
// at least); nothing when none or several do.
const JsonObject* findPersonLoose(const JsonArray& persons, std::string_view text);

// `errors.needPerson` for an empty name, `accounting.addPersonDup` for a known one.
// On success `customerNo` holds the number the new person got.
std::string addPerson(JsonArray& persons, std::string_view name, std::string_view phone, std::string_view note,
                      double* customerNo = nullptr);
// Phone and note (each removed when empty); an unknown name is created.
std::string setPersonContact(JsonArray& persons, std::string_view name, std::string_view phone, std::string_view note);
// The phone alone, the note kept; an unknown name is created.
std::string setPersonPhone(JsonArray& persons, std::string_view name, std::string_view phone);
// Gives a known person without a phone this one, and appends an unknown name with it.
void ensurePersonPhone(JsonArray& persons, std::string_view name, std::string_view phone);
// Empty date removes it; `errors.badDate` for an invalid one.
std::string setPersonBirthDate(JsonArray& persons, std::string_view name, std::string_view date);
// Empty due removes the reminder; otherwise settleDue and settleRemind (whole, ≥ 0).
std::string setSettleReminder(JsonArray& persons, std::string_view name, std::string_view due, double remindDays);
// On an existing person only: `errors.needPerson` otherwise.
std::string setPersonRegion(JsonArray& persons, std::string_view name, std::string_view region);
// Trimmed, cut to 24, empty ones and repeats (compared in lower case) skipped; more than 6
// left is refused with `club.tagMax` and nothing changes.
std::string setPersonTags(JsonArray& persons, std::string_view name, const std::vector<std::string>& tags);
// The form two tags are compared in: the same tag whatever its (Latin) letter case.
std::string tagKey(std::string_view tag);

// The club's member edit: every given field replaces the stored one (empty removes it);
// `customerNo` (a text, digits converted) must be a whole number ≥ 100 held by nobody else.
struct MemberFields {
  std::string phone, note, birthDate, region, customerNo;
  bool noMsg = false;
};
std::string updateClubMember(JsonArray& persons, std::string_view name, const MemberFields& fields);

}  // namespace veldo::accounting
