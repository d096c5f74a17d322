#include "teamserver/storage.hpp"

namespace veldo::teamserver::storage {

std::unique_ptr<Storage> openPostgres(const std::string&) {
  throw StorageError("this build has no PostgreSQL backend");
}

}  // namespace veldo::teamserver::storage
