#pragma once
// The pages benchmark's measures, each run in a process of its own (the benchmark starts
// itself again with an internal flag). Each prints its results on stdout as tab-separated
// lines, the kind first: `first`, `view`, `report`, `httpsale`, `during`, `core`, `peak`.
#include <string>

namespace veldo::bench {

// Starts the program on the data folder, opens a session and asks for one view over
// HTTP: `first <ms from the start to the reply> <peak MiB> <ok | the error>`.
int measureFirstReply(const std::string& dataDir, const std::string& op, const std::string& body);

// On one running program: every view unchanged and after sales, the reports, a sale
// during the heaviest of them, and `coreSales` sales through the registry.
int measureSession(const std::string& dataDir, int rounds, int coreSales);

}  // namespace veldo::bench
