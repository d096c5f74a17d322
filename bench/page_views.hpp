#pragma once
// What the pages ask when they open, for the pages benchmark: the operations and bodies
// the interface sends first (web/src/main.tsx, the shell, each page and its cards), and the
// long reads the pages offer besides.
#include <vector>

namespace veldo::bench {

// A page's first read: the operation and the body the page sends when it opens.
struct View {
  const char* page;
  const char* op;
  const char* body;
};

// What the interface asks first: the start (main.tsx, the shell), then each page's
// main view and the cards it opens with.
inline const std::vector<View> kViews = {
    {"start", "app.boot", "{}"},
    {"start", "i18n.catalog", "{}"},
    {"start", "settings.get", "{}"},
    {"start", "locks.state", "{}"},
    {"start", "firstRun.state", "{}"},
    {"home", "home.view", "{}"},
    {"products", "products.view", R"({"q":"","sort":"name","offset":0,"limit":80})"},
    {"inventory", "inventory.view", "{}"},
    {"inventory", "inventory.stockList", R"({"q":"","lowOnly":false,"sort":"name","offset":0,"limit":100})"},
    {"accounting", "accounting.parties", R"({"q":"","tag":"","personsOffset":0,"debtorsOffset":0,"settledOffset":0})"},
    {"accounting", "accounting.accounts", "{}"},
    {"club", "club.view", R"({"appleTouch":false,"topOffset":0,"birthdaysOffset":0,"inactiveOffset":0})"},
    {"club", "crm.mergeCandidates", "{}"},
    {"club", "crm.autoProfile", R"({"hidden":[]})"},
    {"club", "crm.visitRoute", R"({"region":""})"},
    {"club", "crm.stamps", R"({"q":""})"},
    {"club", "crm.coupons", "{}"},
    {"settings", "workspaces.overview", "{}"},
    {"settings", "health.check", "{}"},
    {"settings", "errors.read", "{}"},
};

// The long reads the pages offer besides their views (documents and files); with the
// views they are the candidates for the heaviest read.
inline const std::vector<View> kReports = {
    {"accounting", "accounting.debtorsDoc", "{}"},
    {"inventory", "inventory.report", R"({"q":"","lowOnly":false,"sort":"name"})"},
    {"products", "products.export", R"({"q":"","sort":"name"})"},
    {"club", "crm.visitRouteDoc", R"({"region":""})"},
};

}  // namespace veldo::bench
