/*
 * Lands a batch before its reply fields are used; on failure those fields are simply discarded.
 */
#include "core/api/commit_reply.hpp"

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/store.hpp"

namespace veldo::api {

Json committed(store::Batch& batch, JsonObject reply) {
  if (!batch.commit()) return fail(i18n::t("errors.generic"));
  return ok(std::move(reply));
}

}  // namespace veldo::api
