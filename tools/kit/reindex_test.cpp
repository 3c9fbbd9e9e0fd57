// kxkit reindex of a file whose key definition was rewritten in its
// dictionary (a new key and node size, as Change Process Sequence writes
// them): the key areas are laid out anew and the file passes the kit's check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kSources = std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/sequence/";
constexpr int kRecordLength = 64;
constexpr int kCapacity = 20;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::int32_t be32(const Bytes& b, std::size_t off) { return kit_get32(b.data() + off); }

// The start of each key area of a file whose areas have these node sizes,
// and (last) where the last one ends.
std::vector<std::size_t> area_bases(const Bytes& file, const std::vector<int>& nodes) {
  std::vector<std::size_t> bases{std::size_t(kCapacity + 3) * kRecordLength};
  for (int n : nodes) {
    const std::size_t base = bases.back();
    bases.push_back(base + std::size_t(be32(file, base + 8) + 3) * std::size_t(n));
  }
  return bases;
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Reindex : public ::testing::Test {
 protected:
  void SetUp() override {
    data = std::make_unique<TempDir>();
    changed = std::make_unique<TempDir>();
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, data->path(), kSources, true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    file = ctx.user + "KXTS0101.DAT";
    std::filesystem::create_directory(changed->path() + "dict");
    std::filesystem::copy_file(kSources + "demo.toml", changed->path() + "demo.toml");
  }
  void TearDown() override { rec_close_all(); }

  // Rewrites the dictionary from the sources with `from` replaced by `to`,
  // and marks the area unusable, as Change Process Sequence leaves them.
  void change_definition(const std::string& from, const std::string& to, std::size_t area_base) {
    std::string src = text_of(kSources + "dict/KXTS.toml");
    const std::size_t at = src.find(from);
    ASSERT_NE(at, std::string::npos);
    src.replace(at, from.size(), to);
    std::ofstream(changed->path() + "dict/KXTS.toml") << src;
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, data->path(), changed->path(), false), 0);
    std::vector<KitDict> dicts;
    ASSERT_TRUE(kit_load_dictionaries(ctx, dicts));
    for (const KitDict& d : dicts) ASSERT_EQ(kit_write_dictionary(ctx, d), 0);
    Bytes b = read_file(file);
    b[area_base + 28] = 'Y';
    write_file(file, b);
  }
  int faults() {
    KitContext ctx;
    EXPECT_EQ(kit_prepare(ctx, data->path(), changed->path(), false), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit_run(ctx, true), 0);
    (void)testing::internal::GetCapturedStderr();
    rec_close_all();
    return ctx.faults;
  }
  int reindex() {
    KitContext ctx;
    EXPECT_EQ(kit_prepare(ctx, data->path(), changed->path(), false), 0);
    EXPECT_NE(kit_reindex_step, nullptr);
    testing::internal::CaptureStderr();
    const int rc = kit_reindex_step(ctx, "KXTS0101.DAT");
    (void)testing::internal::GetCapturedStderr();
    rec_close_all();
    return rc;
  }
  std::unique_ptr<TempDir> data;     // the data set
  std::unique_ptr<TempDir> changed;  // the sources with the changed definition
  std::string file;
};

TEST_F(Reindex, AChangedKeyDefinitionIsLaidOutAnew) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    std::size_t area;       // the changed area (0-2)
    std::vector<int> node;  // node sizes after the change
    int key_len;            // the new key, with its record number
    std::string key;        // a key of the new definition (record 4's)
  };
  const Case cases[] = {
      {"the process sequence becomes the name (a longer key, the name area moves on)",
       "node_size = 226\nparts = [6, 124]",
       "node_size = 466\nparts = [7, 124]",
       1,
       {128, 466, 256},
       42,
       std::string("BAKER SUPPLY") + std::string(18, ' ') + "    5004"},
      {"the process sequence becomes the carrier (a shorter key, the name area moves back)",
       "node_size = 226\nparts = [6, 124]",
       "node_size = 176\nparts = [23, 124]",
       1,
       {128, 176, 256},
       13,
       std::string("\x03") + "    5004"},
      {"the last area's key becomes the customer",
       "node_size = 256\nparts = [7]",
       "node_size = 146\nparts = [6]",
       2,
       {128, 226, 146},
       10,
       "100002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(faults(), 0);
    const Bytes before = read_file(file);
    const std::vector<std::size_t> old = area_bases(before, {128, 226, 256});
    change_definition(c.from, c.to, old[c.area]);
    EXPECT_GT(faults(), 0);  // the stored area no longer fits its definition

    ASSERT_EQ(reindex(), 0);
    EXPECT_EQ(faults(), 0);
    const Bytes after = read_file(file);
    const std::vector<std::size_t> now = area_bases(after, c.node);
    EXPECT_EQ(now.back(), after.size());  // the file ends where its last area ends
    for (std::size_t a = 0; a < 3; ++a) {
      const std::size_t h = now[a];
      EXPECT_EQ(after[h + 28], 'N') << a;
      EXPECT_EQ(kit_get16(after.data() + h + 24),
                kit_max_keys(c.node[a], kit_get16(after.data() + h + 22)))
          << a;
      // An unchanged area keeps its capacity; the changed one has room for a
      // full master with the new key.
      if (a != c.area)
        EXPECT_EQ(be32(after, h + 8), be32(before, old[a] + 8)) << a;
      else
        EXPECT_GE(be32(after, h + 8), kit_key_capacity(kCapacity, c.node[a], c.key_len)) << a;
    }
    EXPECT_EQ(kit_get16(after.data() + now[c.area] + 22), c.key_len);

    int s = -1;
    FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXTS", "01", list), RC_OK);
    std::uint8_t key[64] = {};
    std::memcpy(key, c.key.data(), c.key.size());
    EXPECT_EQ(idx_search(key, static_cast<int>(c.key.size()), 0, file_slots[s].key_slot[c.area]),
              4);
    rec_close_all();
  }
}

TEST_F(Reindex, AreasThatCannotBeFoundAreLeftAsTheyAre) {
  Bytes b = read_file(file);
  const std::vector<std::size_t> bases = area_bases(b, {128, 226, 256});
  kit_put32(b.data() + bases[1] + 8, 0);  // the middle area gives no capacity
  write_file(file, b);
  EXPECT_NE(reindex(), 0);
  EXPECT_EQ(read_file(file), b);
}

}  // namespace
