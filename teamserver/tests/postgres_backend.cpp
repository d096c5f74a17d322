#include <memory>

#include "teamserver/tests/backends.hpp"

namespace veldo::teamserver::testing {

std::unique_ptr<Backend> makePostgresBackend() { return nullptr; }

}  // namespace veldo::teamserver::testing
