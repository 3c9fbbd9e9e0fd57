// Helpers of the kit's configuration writers (UTCONFIG.DAT, DS.DAT,
// UTMESSAG.DAT, the help files): their optional TOML sources and the byte
// fields they fill.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

// Reads ctx.sources + name into out. *present false (and true returned) when
// the sources have no such file: the writer then writes nothing. False after
// ctx.fail when the file does not parse.
inline bool kit_load_source(KitContext& ctx, const std::string& name, toml::table& out,
                            bool* present) {
  const std::string path = ctx.sources + name;
  *present = false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  try {
    out = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    ctx.fail(path, std::string(e.description()));
    return false;
  }
  *present = true;
  return true;
}

// Copies text into a field of `width` bytes, NUL-terminated within it. False
// when the text does not fit (width - 1 characters at most).
inline bool kit_put_text(std::uint8_t* field, int width, const std::string& text) {
  if (static_cast<int>(text.size()) > width - 1) return false;
  std::memset(field, 0, static_cast<std::size_t>(width));
  std::memcpy(field, text.data(), text.size());
  return true;
}

// Writes records (each rec_len bytes) as records 0, 1, ... of a new file
// (replacing an old one) through the record layer. 0, or 1 after ctx.fail.
inline int kit_write_records(KitContext& ctx, const std::string& path, int rec_len,
                             const std::vector<std::vector<std::uint8_t>>& records) {
  int slot = -1;
  int rc = rec_create(path.c_str(), 1, &slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be created (" + std::to_string(rc) + ")");
  for (std::size_t i = 0; rc == RC_OK && i < records.size(); ++i)
    rc = rec_write(records[i].data(), static_cast<std::int32_t>(i), rec_len, slot);
  (void)rec_close(slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be written (" + std::to_string(rc) + ")");
  return 0;
}

// The lines of a text source: a string (one line) or an array of strings.
inline std::vector<std::string> kit_lines(const toml::node_view<const toml::node>& n) {
  std::vector<std::string> out;
  if (const toml::array* a = n.as_array()) {
    for (const toml::node& e : *a) out.push_back(e.value_or(std::string()));
  } else if (n.is_string()) {
    out.push_back(n.value_or(std::string()));
  }
  return out;
}
