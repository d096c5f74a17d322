#pragma once
// The products page's operations. Every one is refused while the `products` section is
// locked for this session. Changing ones refuse team viewers, then sellers (no editing
// in seller mode), compute with the catalog's rules, push an undo entry with their
// `undoOps` label, write every changed store in one batch and answer {message}.
//
// Reads
//   products.view {q, sort, offset, limit} → {total, count, countText, offset, limit, rows,
//       seller, viewer}: the searched and sorted list, one window of it (api::readWindow:
//       100 rows unless asked, at most 500) as product_view.hpp draws them (a seller's
//       rows carry no buy prices)
//   products.lists → {units, sellers, types, currencySuffix}
//   products.photo {id} → {photo | null}
//   products.label {id} → {label};  products.labels {q, sort} → {labels} (every listed)
//   products.export {q, sort} → {fileName, text, message}   (not for sellers)
//   products.get {id} → {product: the form's values, photo}  (not for sellers)
//   products.ingredients {q, exclude} → {items}: recipe choices, no menu items
//   products.recipePreview {recipe, sellPrice} → {cost, costText, marginText}
// Changes
//   products.create {fields…, photo?} → {id, message}
//   products.update {id, fields…, photo?} → {message}; photo "" removes it, absent keeps it
//   products.delete {id} → {message}: with its transactions, tombstones and archive copies
//   products.setPhoto {id, photo} → {message}
//   products.import {data: base64 of the file} → the first part of the file checked: while
//       rows remain {finished: false, job, done, total, progressText}, then the page calls
//       products.importStep {job} with the same reply until it is {finished: true, added,
//       skipped, message}; the last call writes every new product at once. An empty file
//       fails with common.empty and {empty: true}; a job that is gone with
//       products.importGone
namespace veldo::api {
class Registry;
}

namespace veldo::stock {

void registerProductsApi(api::Registry& registry);

}  // namespace veldo::stock
