#include "core/store/error_log.hpp"

#include "core/store/clock.hpp"
#include "core/store/store.hpp"
#include "core/store/store_impl.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {

namespace {

constexpr std::string_view kErrorsKey = "veldo:errors";
constexpr std::size_t kMaxEntries = 200;
constexpr std::uint64_t kMaxMessage = 500;
constexpr std::uint64_t kMaxStack = 800;
constexpr int kStackLines = 3;

// The first lines of a stack joined by " | ".
std::string stackHead(std::string_view stack) {
  std::string out;
  for (int line = 0; line < kStackLines; ++line) {
    auto end = stack.find('\n');
    if (line > 0) out += " | ";
    out += stack.substr(0, end);
    if (end == std::string_view::npos) break;
    stack.remove_prefix(end + 1);
  }
  return out;
}

// The log as stored; read without readJson, whose corrupt-text report would come back here.
JsonArray storedLog(Store& store) {
  auto text = store.readText(kErrorsKey);
  if (!text) return {};
  auto parsed = parseJsonText(*text);
  if (!parsed || !parsed->is_array()) return {};
  return std::move(parsed->get_array());
}

}  // namespace

void logError(Store& store, std::string_view source, std::string_view message, std::optional<std::string_view> stack) {
  try {
    JsonObject entry;
    entry["at"] = clock::nowIso();
    entry["source"] = source;
    entry["message"] = cutUtf16(message, kMaxMessage);
    if (stack) entry["stack"] = cutUtf16(stackHead(*stack), kMaxStack);
    JsonArray log = storedLog(store);
    log.insert(log.begin(), std::move(entry));
    if (log.size() > kMaxEntries) log.resize(kMaxEntries);
    store.impl().writeDirect(kErrorsKey, toJsonText(log));
  } catch (...) {  // the log must never be the reason something fails
  }
}

JsonArray readErrorLog(Store& store) { return storedLog(store); }

void clearErrorLog(Store& store) { store.removeKey(kErrorsKey); }

}  // namespace veldo::store
