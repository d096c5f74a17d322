#pragma once
// Duplicate customers: finding likely pairs, and merging two person records into one
// while their whole history (every store of kPersonStores) moves to the final name.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::crm {

struct MergePair {
  std::string a, b;    // the earlier person in store order, then the later one
  std::string reason;  // "phone" | "name"
};

// Phone digits first: in store order, a person whose phone digits (Persian and Arabic
// digits count; everything else removed, when any digit remains) equal an earlier
// person's pairs with the first person holding them. Then names: normalizeText in lower
// case, paired the same way. An ordered pair is listed once.
std::vector<MergePair> mergeCandidates(const JsonArray& persons);

// The phone's digits in ASCII, every other character dropped.
std::string phoneDigits(std::string_view phone);

struct MergeForm {
  std::string source, target, finalName;
  std::string phone, customerNo, note;  // as typed; empty removes
  std::string birthDate;                // stored (Jalali) form; empty removes
};

// What a merge reads: the persons and stamp cards as stored, and for each store of
// kPersonStores the records that may name either person (a whole list will do).
struct MergeStores {
  JsonArray persons;
  JsonArray stamps;
  std::map<std::string, JsonArray, std::less<>> named;
};

struct MergeResult {
  // Empty on success, else one of need, same, missing, dupName, badNo, dupNo.
  std::string error;
  JsonArray persons;  // the whole list after the merge, renumbered
  JsonArray stamps;   // the whole list after the merge
  // Per store of kPersonStores: only the records that were renamed.
  std::map<std::string, JsonArray, std::less<>> renamed;
  std::vector<JsonObject> removedPersons;  // old records whose name is not the final one
  std::vector<std::string> removedStamps;  // ids of the cards that went
};

// The checks in order (need/same, missing, dupName, badNo/dupNo); then the merged record
// is the target with the final name, the balances added, the tags of both (source first,
// repeats ignoring case dropped, no cap), noMsg from either, pointsRedeemed added, phone,
// note and birth date from the form, the given customer number or a fresh one, and
// updatedAt = now; it replaces both records at the end of the list. Every record of the
// named stores whose person is either name gets the final name and updatedAt = now. The
// two stamp cards become one under the final name with the larger count, when above 0.
MergeResult mergePersons(const MergeStores& stores, const MergeForm& form, std::string_view now);

// The message of an error code (merge.errNeed, …).
std::string mergeErrorText(std::string_view code);

}  // namespace veldo::crm
