#pragma once
// The end of a changing operation: the batch's commit, then ok with the reply's fields, or
// the generic failure when it did not land (Registry::call turns a full disk's failure
// into the quota message).
#include "core/store/json_text.hpp"

namespace veldo::store {
class Batch;
}

namespace veldo::api {

Json committed(store::Batch& batch, JsonObject reply);

}  // namespace veldo::api
