// veldo-genworkspace: writes a large generated workspace into a data folder, for
// benchmarks and for trying the program with years of data.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/generator/workspace_generator.hpp"
#include "core/store/keys.hpp"

namespace {

const char kUsage[] =
    "usage: veldo-genworkspace --data-dir DIR [--products N] [--transactions N] [--persons N]\n"
    "                          [--accounts N] [--seed S]\n"
    "Writes a generated workspace \"main\" into DIR/veldo.db (which must not exist yet).\n"
    "Defaults: 20000 products, 1000000 transactions, 5000 persons, 5 accounts, seed 1.\n";

// from_chars skips no spaces and stops at the first character that doesn't fit, so the end check
// is what refuses "12k". A minus sign is refused for the unsigned types used here. `out` may
// already hold 12 when "12k" is refused, so callers must not use it after false.
template <class T>
bool parseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Exits with 0 on success or help, 2 for a bad command line, and 1 when generating, reopening or
// checking the file fails.
int main(int argc, char** argv) {
  std::string dataDir;
  veldo::bench::WorkspaceSize size;
  std::uint64_t seed = 1;
  // Options come in pairs of flag and value; a repeated option overwrites the earlier value. Help
  // is recognised only in a flag's place, so in "--data-dir --help" it is taken as the folder
  // name.
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Comes before the flag is looked up, so an unknown option at the very end is reported as
    // needing a value.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "veldo-genworkspace: %s needs a value\n%s", argv[i], kUsage);
      return 2;
    }
    // Steps onto the value, which is why the messages below name the flag as argv[i - 1].
    std::string_view value = argv[++i];
    bool ok = true;
    if (flag == "--data-dir")
      dataDir = value;
    else if (flag == "--products")
      ok = parseNumber(value, size.products);
    else if (flag == "--transactions")
      ok = parseNumber(value, size.transactions);
    else if (flag == "--persons")
      ok = parseNumber(value, size.persons);
    else if (flag == "--accounts")
      ok = parseNumber(value, size.accounts);
    else if (flag == "--seed")
      ok = parseNumber(value, seed);
    else {
      std::fprintf(stderr, "veldo-genworkspace: unknown option %s\n%s", argv[i - 1], kUsage);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "veldo-genworkspace: %s wants a whole number of 0 or more, not \"%s\"\n", argv[i - 1],
                   argv[i]);
      return 2;
    }
  }
  // Also catches an empty value given to --data-dir.
  if (dataDir.empty()) {
    std::fprintf(stderr, "veldo-genworkspace: --data-dir is required\n%s", kUsage);
    return 2;
  }

  auto started = std::chrono::steady_clock::now();
  auto result = veldo::bench::generateWorkspaceFile(dataDir, size, seed);
  if (!result.ok) {
    std::fprintf(stderr, "veldo-genworkspace: %s\n", result.error.c_str());
    return 1;
  }
  // Taken before the file is reopened, so the printed time covers the generation alone.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Read the counts back through a new store, as the program would open the file.
  const std::string path = veldo::bench::databasePath(dataDir);
  auto store = veldo::store::Store::open(path);
  if (!store) {
    std::fprintf(stderr, "veldo-genworkspace: the written file %s does not open\n", path.c_str());
    return 1;
  }
  auto count = [&](const char* name) {
    return store->recordCount(veldo::store::workspaceKey(veldo::bench::kGeneratedWorkspace, name));
  };
  std::size_t products = count("products"), transactions = count("transactions"), persons = count("persons"),
              accounts = count("accounts");
  std::printf("%s: %zu products, %zu transactions, %zu persons, %zu accounts in %.1f s\n", path.c_str(), products,
              transactions, persons, accounts, seconds);
  // Compares with the counts the generator reported, not with the sizes asked for. The line with
  // the stored counts is printed first, so a mismatch still shows what the file holds.
  if (products != result.products || transactions != result.transactions || persons != result.persons ||
      accounts != result.accounts) {
    std::fprintf(stderr, "veldo-genworkspace: the file holds other counts than were generated\n");
    return 1;
  }
  return 0;
}
