/*
 * Checks JPEG data URLs with libjpeg and keeps them as records in a workspace's photos store.
 * checkPhoto strips the prefix, decodes the base64 and hands the bytes to checkJpeg, where the
 * error and progress handlers end the work by jumping back. Reading a stored photo checks the
 * header alone, while migratePhotos asks for the full decode. writePhoto, which deletePhoto and
 * copyPhoto end in, only stages changes in the caller's batch; migratePhotos makes and commits its
 * own.
 */
#include "stock/product_photos.hpp"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/store/base64.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::stock {

namespace {

// libjpeg reports a fatal fault through error_exit, which must not return: it jumps back
// to the check. A warning (a truncated or damaged stream, a bogus progression) refuses
// the photo and ends the decoding there too; nothing is printed. The progress monitor,
// called between the units of decoding work, ends it once the scans pass the limit.
struct JpegErrors {
  // Must stay the first member: info->err points to it, and the handlers cast that pointer back to
  // JpegErrors.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool tooComplex = false;
};

[[noreturn]] void jpegFault(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void jpegMessage(j_common_ptr info, int level) {
  // libjpeg passes -1 for a warning and 0 or more for trace messages, which are ignored.
  if (level >= 0) return;
  ++info->err->num_warnings;
  jpegFault(info);
}

void jpegProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  // The number counts the scans begun so far, so the 100th still passes and the 101st ends the
  // decoding.
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kPhotoMaxScans) return;
  reinterpret_cast<JpegErrors*>(info->err)->tooComplex = true;
  jpegFault(info);
}

void jpegSilent(j_common_ptr) {}

// The JPEG's size from its header, within the pixel limit, then (with `decode`) every
// row decoded into one reused row buffer. Memory stays bounded by the pixel limit, time
// by the scan limit.
PhotoCheck checkJpeg(const std::string& bytes, bool decode) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  progress.progress_monitor = jpegProgress;
  std::vector<unsigned char> row;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegFault;
  errors.base.emit_message = jpegMessage;
  errors.base.output_message = jpegSilent;
  // Set before the decompressor is created, since creating it can already report a fault. A jump
  // out of a libjpeg call below arrives here with a nonzero value, and this branch then releases
  // what libjpeg holds.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return errors.tooComplex ? PhotoCheck::tooComplex : PhotoCheck::invalid;
  }
  jpeg_create_decompress(&info);
  // Has to follow the creation, which clears the struct but keeps err.
  info.progress = &progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  // The limit itself is allowed: 1024 × 1024 passes, 1025 × 1024 does not.
  bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width > 0 && info.image_height > 0 &&
            static_cast<std::size_t>(info.image_width) * info.image_height <= kPhotoMaxPixels;
  if (ok && decode) {
    info.mem->max_memory_to_use = 64L * 1024 * 1024;
    // For a file with several scans this call reads them all before the first row comes out, so
    // the scan limit takes effect here.
    jpeg_start_decompress(&info);
    row.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
      // Each call moves output_scanline on, which ends the loop. The pixels are overwritten by the
      // next row, as only a fault matters here.
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
  }
  ok = ok && errors.base.num_warnings == 0;
  jpeg_destroy_decompress(&info);
  return ok ? PhotoCheck::ok : PhotoCheck::invalid;
}

std::string photosKey(std::string_view workspaceId) { return store::workspaceKey(workspaceId, "photos"); }

// The photo text of a photos record: a text id and a non-empty text photo.
std::optional<std::string> photoOf(const JsonObject& record) {
  const auto* id = record.if_contains("id");
  const auto* photo = record.if_contains("photo");
  if (!id || !id->is_string() || !photo || !photo->is_string() || photo->get_string().empty()) return std::nullopt;
  return std::string(photo->get_string());
}

}  // namespace

PhotoCheck checkPhoto(std::string_view value, bool decode) {
  if (!value.starts_with(kPhotoPrefix)) return PhotoCheck::invalid;
  auto bytes = store::decodeBase64(value.substr(kPhotoPrefix.size()), kPhotoMaxBytes);
  if (!bytes || bytes->empty()) return PhotoCheck::invalid;
  return checkJpeg(*bytes, decode);
}

bool acceptablePhoto(std::string_view value, bool decode) { return checkPhoto(value, decode) == PhotoCheck::ok; }

std::optional<std::string> readPhoto(store::Store& store, std::string_view workspaceId, std::string_view productId) {
  if (productId.empty()) return std::nullopt;
  auto record = store.getRecord(photosKey(workspaceId), productId);
  if (!record) return std::nullopt;
  auto photo = photoOf(*record);
  if (!photo || !acceptablePhoto(*photo, false)) return std::nullopt;
  return photo;
}

std::unordered_map<std::string, std::string> photoMap(store::Store& store, std::string_view workspaceId) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& v : store.readList(photosKey(workspaceId))) {
    if (!v.is_object()) continue;
    auto photo = photoOf(v.get_object());
    // A record that fails the check is left out; of several with the same id, the last one that
    // passes stays.
    if (photo && acceptablePhoto(*photo, false)) out[std::string(jsonString(v.get_object(), "id"))] = std::move(*photo);
  }
  return out;
}

void writePhoto(store::Batch& batch, store::Store& store, std::string_view workspaceId, std::string_view productId,
                std::string_view value) {
  if (productId.empty()) return;
  std::string key = photosKey(workspaceId);
  auto existing = store.getRecord(key, productId);
  if (value.empty()) {
    if (!existing) return;
    batch.remove(key, productId);
    // Staged in the same batch as the removal, so that both are committed together.
    store::addTombstone(batch, workspaceId, "photos", productId, batch.time());
    return;
  }
  // Without this, saving an unchanged photo would stamp the record anew.
  if (existing && jsonString(*existing, "photo") == value) return;
  batch.put(key, JsonObject{{"id", productId}, {"photo", value}});
}

void deletePhoto(store::Batch& batch, store::Store& store, std::string_view workspaceId, std::string_view productId) {
  // The empty value takes the removal path of writePhoto.
  writePhoto(batch, store, workspaceId, productId, {});
}

void copyPhoto(store::Batch& batch, store::Store& store, std::string_view fromWorkspace, std::string_view fromId,
               std::string_view toWorkspace, std::string_view toId) {
  // A source without an acceptable photo leaves the target's own photo in place; it does not
  // remove it.
  auto photo = readPhoto(store, fromWorkspace, fromId);
  if (photo) writePhoto(batch, store, toWorkspace, toId, *photo);
}

bool migratePhotos(store::Store& store) {
  store::Batch batch(store);
  for (const auto& workspace : store::listWorkspaces(store)) {
    std::string productsKey = store::workspaceKey(workspace.id, "products");
    std::vector<std::string> holding;
    store.forEachRecordText(productsKey, [&](std::string_view identity, std::string_view text) {
      // A quick text search picks the candidates. It also matches a product whose name is just
      // photo, so the field itself is checked below.
      if (text.find("\"photo\"") != std::string_view::npos) holding.emplace_back(identity);
      return true;
    });
    std::string key = photosKey(workspace.id);
    for (const auto& id : holding) {
      auto product = store.getRecord(productsKey, id);
      if (!product) continue;
      const auto* photo = product->if_contains("photo");
      if (!photo || !photo->is_string() || photo->get_string().empty()) continue;
      // Copied out first, because the erase below destroys the text that `photo` points to.
      std::string value(photo->get_string());
      product->stable_erase("photo");
      batch.put(productsKey, std::move(*product));
      // The product has lost the field by now in either case: a record already in the photos store
      // wins over the old photo, and one that fails the full decode is dropped.
      if (!store.getRecord(key, id) && acceptablePhoto(value)) batch.put(key, JsonObject{{"id", id}, {"photo", value}});
    }
  }
  // A run that finds nothing left to move ends here without a commit.
  if (batch.empty()) return false;
  return batch.commit();
}

}  // namespace veldo::stock
