#pragma once
// Product photos, kept apart from the product records in the workspace's `photos` store:
// records {id, photo, updatedAt} where `id` is the product's id and `photo` a JPEG data
// URL. The page prepares a photo (centred square, at most 512 px, JPEG quality 0.78);
// the core stores only what passes acceptablePhoto, so that a crafted photo from another
// device, a backup or a hand-made request cannot make a page decode a huge image.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::stock {

inline constexpr std::string_view kPhotoPrefix = "data:image/jpeg;base64,";
inline constexpr std::size_t kPhotoMaxBytes = 256 * 1024;    // decoded JPEG bytes
inline constexpr std::size_t kPhotoMaxPixels = 1024 * 1024;  // width × height
// A progressive JPEG is decoded scan by scan and every scan costs a pass over the whole
// image; ordinary files have about ten. A file with thousands of scans would hold the
// core thread for seconds, so decoding stops past this many.
inline constexpr int kPhotoMaxScans = 100;

// What the check found: a photo to keep, one that is not a small well-formed JPEG, or
// one that is too much work to decode (more scans than kPhotoMaxScans).
enum class PhotoCheck { ok, invalid, tooComplex };

// Whether a value is a photo the program keeps: `data:image/jpeg;base64,` and standard
// base64 of at most kPhotoMaxBytes, whose JPEG header (read with libjpeg before anything
// is decoded) gives a size of at most kPhotoMaxPixels. With `decode` the whole image is
// also decoded (a row at a time) and must decode without a fault; without it only the
// header is read, which is cheap enough for every row a page shows. Decoding stops at the
// first fault or warning and past kPhotoMaxScans scans.
PhotoCheck checkPhoto(std::string_view value, bool decode = true);
bool acceptablePhoto(std::string_view value, bool decode = true);

// The photo of a product: a text id and a non-empty text photo that passes the header
// check; nothing otherwise.
std::optional<std::string> readPhoto(store::Store& store, std::string_view workspaceId, std::string_view productId);

// Every acceptable photo of a workspace by product id.
std::unordered_map<std::string, std::string> photoMap(store::Store& store, std::string_view workspaceId);

// Stages the photo of a product. An empty id does nothing; an empty value removes the
// product's record when there is one (with its tombstone); a value equal to the stored
// one does nothing; otherwise the record is replaced or appended (put stamps it). The
// caller has checked the value with acceptablePhoto.
void writePhoto(store::Batch& batch, store::Store& store, std::string_view workspaceId, std::string_view productId,
                std::string_view value);
// Removes a product's photo record with its tombstone; nothing when there is none.
void deletePhoto(store::Batch& batch, store::Store& store, std::string_view workspaceId, std::string_view productId);
// Writes the source product's photo, when it has one, under another id and workspace
// (a product moved or copied to another warehouse keeps its photo).
void copyPhoto(store::Batch& batch, store::Store& store, std::string_view fromWorkspace, std::string_view fromId,
               std::string_view toWorkspace, std::string_view toId);

// Older records kept the photo on the product itself. For every workspace whose products
// hold a "photo" field: each product with a non-empty text photo loses the field (and is
// stamped), and the photo moves into the photos store when that store has no record for
// the id yet and the photo is acceptable. One batch; true when something changed. A
// failed write is left for the next run.
bool migratePhotos(store::Store& store);

}  // namespace veldo::stock
