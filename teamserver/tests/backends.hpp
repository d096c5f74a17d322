#pragma once
// A fresh, empty store of one backend for each test, and a way to fake a newer schema.
#include <memory>
#include <string>

#include "teamserver/storage.hpp"

namespace veldo::teamserver::testing {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<storage::Storage> open() = 0;
  virtual void setSchemaVersion(int version) = 0;
};

// nullptr when the backend cannot run here (skipReason tells why).
std::unique_ptr<Backend> makeBackend(const std::string& name);
std::string skipReason(const std::string& name);

}  // namespace veldo::teamserver::testing
