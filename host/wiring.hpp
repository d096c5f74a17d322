#pragma once
// The program's wiring: which modules it is made of and what each adds at start-up
// (its figure keepers, its operations, its entries in the shell's and settings' lists).
// The core knows no module; the executable and the tests that need the whole program
// get the modules from here.
#include <functional>

#include "core/api/program.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::host {

// The modules' keepers of the running figures they hold in the store, started right
// after the store opens so that every write from then on keeps them. False when one could
// not start (it is logged).
bool keepModuleFigures(store::Store& store);

// Every module's operations, and the checks, palette sources, badges, home cards and
// release server each adds to the shell and settings.
void registerModules(api::Registry& registry);

// The whole start-up for Program::start, in order: the keepers, the settings' start, the
// host's operations (`hostOps`, may be empty) and the modules', then the release check.
api::ProgramWiring programWiring(std::function<void(api::Registry&, api::CoreLoop&)> hostOps);

}  // namespace veldo::host
