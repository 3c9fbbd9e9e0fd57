// Writer 20: the dictionaries "MMMMCCFR.DAT" of every module and company of
// the sources (QFILES for company "00", QUSER for any other), laid out as
// lib/dd.h describes: record 0 the header {1, n, n, n}, records 1..n the
// descriptions and field records in {file, group} order, the last the work
// files' path entry.
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

int kit_write_dictionary(KitContext& ctx, const KitDict& d) {
  const std::string path = kit_dict_dir(ctx, d.company) + d.module + d.company + "FR.DAT";
  const std::vector<std::vector<std::uint8_t>> recs = kit_dict_records(d);
  int slot = -1;
  int rc = rec_create(path.c_str(), 1, &slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be created (" + std::to_string(rc) + ")");
  std::vector<std::uint8_t> head(DD_RECORD_SIZE, 0);
  const auto n = static_cast<std::int32_t>(recs.size());
  kit_put32(&head[0], 1);
  kit_put32(&head[4], n);
  kit_put32(&head[8], n);
  kit_put32(&head[12], n);
  rc = rec_write(head.data(), 0, DD_RECORD_SIZE, slot);
  for (std::int32_t i = 0; rc == RC_OK && i < n; ++i)
    rc = rec_write(recs[i].data(), i + 1, DD_RECORD_SIZE, slot);
  (void)rec_close(slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be written (" + std::to_string(rc) + ")");
  return 0;
}

namespace {

int write_dictionaries(KitContext& ctx) {
  std::vector<KitDict> dicts;
  if (!kit_load_dictionaries(ctx, dicts)) return 1;
  for (const KitDict& d : dicts)
    if (kit_write_dictionary(ctx, d) != 0) return 1;
  return 0;
}

}  // namespace

KIT_WRITER(20, "dictionaries", write_dictionaries);
