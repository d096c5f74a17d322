#pragma once
// The error log `veldo:errors`: newest first, at most 200 entries, each with `at`,
// `source`, `message` (at most 500 characters) and an optional `stack` (its first 3 lines
// joined by " | ", at most 800 characters). Secrets never reach it: every message and
// stack goes through redactSecrets first.
#include <optional>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {

class Store;

// Adds an entry at the head. Written straight to the database, outside any write
// listener or failure path, so that a failing store can never make it call itself.
// Never fails (a write that fails is dropped).
void logError(Store& store, std::string_view source, std::string_view message,
              std::optional<std::string_view> stack = std::nullopt);
JsonArray readErrorLog(Store& store);  // empty when missing or not an array
void clearErrorLog(Store& store);

// Whether a field of this name holds a secret: token, secret, pin, password, passcode,
// recovery, recoveryCode, pinRecovery, x-auth-token, authorization, cookie (in any case),
// and every name with token, secret, password, passcode, pin, cookie or authorization
// as a word part (`teamSecret`, `authToken`, `new_pin`, `PINCode`), but not a word that
// merely contains the letters ("spinner", "opinion", "shipping").
bool isSecretName(std::string_view name);

// The text with the value of every secret-named field replaced by "[redacted]", in the
// forms such fields take in messages: JSON (`"pin":"1234"`, also escaped inside another
// JSON text), `name=value` (query strings, command lines) and `name: value` (headers,
// printed objects). An unquoted `name: value` runs to the end of its line or to the next
// "," ";" "&" quote or closing bracket; a header (cookie, authorization) to the end of
// its line.
std::string redactSecrets(std::string_view text);

// The saved log file: one line per entry, newest first, "[" at "] " source ": " message,
// followed when the entry has a stack by a line break, two blanks, "stack: " and the
// stack; "(empty)" for an empty log.
std::string errorLogLine(const JsonObject& entry);  // the first line alone
std::string errorLogText(const JsonArray& log);

}  // namespace veldo::store
