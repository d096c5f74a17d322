#include "stock/product_photos.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <vector>

#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::stock {
namespace {

// A grey JPEG of the given size, as the page's canvas would encode it; progressive with
// libjpeg's own scans, or with the given scan script.
std::string jpegBytes(unsigned width, unsigned height, bool progressive = false,
                      const std::vector<jpeg_scan_info>& script = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 78, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  if (!script.empty()) {
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width);
  for (unsigned x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(x * 7);
  while (info.next_scanline < height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  free(out);
  return bytes;
}

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string dataUrl(std::string_view bytes, std::string_view prefix = kPhotoPrefix) {
  return std::string(prefix) + base64(bytes);
}

TEST(ProductPhotos, OnlySmallWellFormedJpegsAreAccepted) {
  std::string good = jpegBytes(512, 512);
  EXPECT_TRUE(acceptablePhoto(dataUrl(good)));
  EXPECT_TRUE(acceptablePhoto(dataUrl(good), false));

  struct Case {
    const char* what;
    std::string value;
  };
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, '\0');
  const Case refused[] = {
      {"another image type", dataUrl(good, "data:image/png;base64,")},
      {"not a JPEG inside", dataUrl(png)},
      {"not base64", std::string(kPhotoPrefix) + "@@@@"},
      {"empty", std::string(kPhotoPrefix)},
      {"too many pixels, though small in bytes", dataUrl(jpegBytes(1025, 1024))},
      {"too many bytes", dataUrl(good + std::string(kPhotoMaxBytes, '\0'))},
      {"cut short", dataUrl(good.substr(0, good.size() / 2))},
  };
  for (const auto& c : refused) EXPECT_FALSE(acceptablePhoto(c.value)) << c.what;
  // The header alone cannot tell a cut stream; the full check can.
  EXPECT_TRUE(acceptablePhoto(dataUrl(good.substr(0, good.size() / 2)), false));
  EXPECT_TRUE(acceptablePhoto(dataUrl(jpegBytes(1024, 1024))));
}

// The file with its last scan (from its SOS marker up to the end marker) repeated: the
// stream stays well formed, but every repeat is another pass over the image.
std::string repeatLastScan(const std::string& jpeg, std::size_t times) {
  std::size_t sos = jpeg.rfind("\xFF\xDA");
  std::size_t eoi = jpeg.rfind("\xFF\xD9");
  std::string scan = jpeg.substr(sos, eoi - sos);
  std::string out = jpeg.substr(0, eoi);
  for (std::size_t i = 0; i < times; ++i) out += scan;
  return out + "\xFF\xD9";
}

// A progressive script of one DC scan and one scan per AC coefficient, each coefficient
// sent first at half precision and then refined: a valid progression of 127 scans. Cut
// to `scans` scans.
std::vector<jpeg_scan_info> singleCoefficientScript(std::size_t scans) {
  std::vector<jpeg_scan_info> script{{1, {0}, 0, 0, 0, 0}};
  for (int k = 1; k < 64; ++k) script.push_back({1, {0}, k, k, 0, 1});
  for (int k = 1; k < 64; ++k) script.push_back({1, {0}, k, k, 1, 0});
  script.resize(std::min(scans, script.size()));
  return script;
}

TEST(ProductPhotos, ProgressiveJpegsWithTooManyScansAreRefusedWithoutDecodingThemAll) {
  std::string progressive = jpegBytes(64, 64, true);
  EXPECT_EQ(checkPhoto(dataUrl(progressive)), PhotoCheck::ok);

  // The last scan repeated until the file is nearly as large as a photo may be.
  std::string last = progressive.substr(progressive.rfind("\xFF\xDA"));
  std::size_t times = (kPhotoMaxBytes * 3 / 4 - progressive.size()) / last.size();
  std::string repeated = repeatLastScan(progressive, times);
  ASSERT_GT(times, 1000u);
  ASSERT_LE(repeated.size(), kPhotoMaxBytes);
  EXPECT_NE(checkPhoto(dataUrl(repeated)), PhotoCheck::ok);
  EXPECT_FALSE(acceptablePhoto(dataUrl(repeated)));
  EXPECT_TRUE(acceptablePhoto(dataUrl(repeated), false));  // the header alone is fine

  // A valid progression past the scan limit is refused as too much work; up to it, kept.
  std::string many = jpegBytes(64, 64, true, singleCoefficientScript(127));
  EXPECT_EQ(checkPhoto(dataUrl(many)), PhotoCheck::tooComplex);
  std::string allowed = jpegBytes(64, 64, true, singleCoefficientScript(kPhotoMaxScans));
  EXPECT_EQ(checkPhoto(dataUrl(allowed)), PhotoCheck::ok);
}

class PhotoStore : public store::testing::StoreTest {
 protected:
  std::string photosKey() { return store::workspaceKey("main", "photos"); }
};

TEST_F(PhotoStore, WritingRemovingAndCopyingKeepTombstones) {
  std::string photo = dataUrl(jpegBytes(16, 16));
  store::Batch batch(store());
  writePhoto(batch, store(), "main", "p_1", photo);
  writePhoto(batch, store(), "main", "", photo);  // no id: nothing
  ASSERT_TRUE(batch.commit());
  EXPECT_EQ(readPhoto(store(), "main", "p_1"), photo);
  EXPECT_EQ(photoMap(store(), "main").size(), 1u);

  // The same value again writes nothing.
  auto writes = store().writeSequence();
  store::Batch same(store());
  writePhoto(same, store(), "main", "p_1", photo);
  EXPECT_TRUE(same.empty());
  EXPECT_EQ(store().writeSequence(), writes);

  store::Batch copy(store());
  copyPhoto(copy, store(), "main", "p_1", "w2", "p_9");
  copyPhoto(copy, store(), "main", "p_none", "w2", "p_8");
  ASSERT_TRUE(copy.commit());
  EXPECT_EQ(readPhoto(store(), "w2", "p_9"), photo);
  EXPECT_FALSE(readPhoto(store(), "w2", "p_8"));

  store::Batch removal(store());
  deletePhoto(removal, store(), "main", "p_1");
  ASSERT_TRUE(removal.commit());
  EXPECT_FALSE(readPhoto(store(), "main", "p_1"));
  EXPECT_TRUE(store::readTombstones(store()).contains(store::tombstoneKey("main", "photos", "p_1")));

  // A stored photo that fails the header check is not handed out.
  ASSERT_TRUE(store().writeJson(
      photosKey(), parseJsonText(R"([{"id":"p_2","photo":")" + dataUrl(jpegBytes(2000, 1000)) + R"("}])")->as_array()));
  EXPECT_FALSE(readPhoto(store(), "main", "p_2"));
  EXPECT_TRUE(photoMap(store(), "main").empty());
}

TEST_F(PhotoStore, MigrationMovesPhotosOffTheProductRecords) {
  std::string photo = dataUrl(jpegBytes(16, 16));
  std::string older = dataUrl(jpegBytes(8, 8));
  ASSERT_TRUE(store::createWorkspace(store(), "Second"));
  std::string second = store::listWorkspaces(store()).back().id;
  auto products = [](std::string_view id, std::string_view photoValue) {
    return parseJsonText(R"([{"id":")" + std::string(id) + R"(","name":"A","photo":")" + std::string(photoValue) +
                         R"(","updatedAt":"2020-01-01T00:00:00.000Z"},{"id":"q","name":"B","photo":""}])")
        ->as_array();
  };
  ASSERT_TRUE(store().writeJson(store::workspaceKey("main", "products"), products("a", photo)));
  ASSERT_TRUE(store().writeJson(store::workspaceKey(second, "products"), products("b", photo)));
  // The second workspace already has a photo for "b": it stays.
  ASSERT_TRUE(store().writeJson(store::workspaceKey(second, "photos"),
                                parseJsonText(R"([{"id":"b","photo":")" + older + R"("}])")->as_array()));

  EXPECT_TRUE(migratePhotos(store()));
  EXPECT_EQ(readText(store::workspaceKey("main", "products")),
            R"([{"id":"a","name":"A","updatedAt":"2024-03-01T08:15:30.123Z"},{"id":"q","name":"B","photo":""}])");
  EXPECT_EQ(readPhoto(store(), "main", "a"), photo);
  EXPECT_EQ(readPhoto(store(), second, "b"), older);
  EXPECT_FALSE(migratePhotos(store()));  // nothing left to move
}

}  // namespace
}  // namespace veldo::stock
