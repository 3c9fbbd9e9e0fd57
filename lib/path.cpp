// The path table "UTPATHTB.DAT" (layout in lib/path.h) and path texts.
//
// path_get opens the table shared for every call and closes it again, so a
// table written outside the system while programs run is seen at the next
// call. Every failure is reported in section 87 and leaves the table closed.
#include "lib/path.h"

#include <cctype>
#include <cstring>
#include <string>

#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "platform/os_env.h"

namespace {

constexpr int kSection = 87;
constexpr const char* kTableName = "UTPATHTB.DAT";

std::string table_path() {
  char dir[256];
  path_env_dir("QUSER", dir);
  return std::string(dir) + kTableName;
}

void put_be32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}

}  // namespace

void path_env_dir(const char* name, char* out) {
  const char* v = os_env_get(name);
  if (v == nullptr) v = "";
  std::size_t n = std::strlen(v);
  if (n > 255) n = 255;
  std::memcpy(out, v, n);
  out[n] = 0;
}

int path_error(int code, int slot) {
  msg_report(kSection, code, kTableName);
  (void)rec_close(slot);
  return code;
}

int path_create_table(int* slot) {
  const std::string path = table_path();
  int rc = rec_create(path.c_str(), 1, slot);
  if (rc != RC_OK) return rc;
  std::uint8_t header[16];
  put_be32(header + 0, 1);
  put_be32(header + 4, 0);
  put_be32(header + 8, 0);
  put_be32(header + 12, 0);
  rc = rec_write(header, 0, sizeof header, *slot);
  return rc;
}

int path_get(int n, char* out) {
  const std::string path = table_path();
  int slot = -1;
  int rc = rec_open(path.c_str(), 0, &slot);
  if (rc == RC_NOT_FOUND) rc = path_create_table(&slot);
  if (rc != RC_OK) return path_error(rc, slot);
  RecordFileHeader h{};
  rc = rec_read_header(&h, slot);
  if (rc != RC_OK) return path_error(rc, slot);
  int answer = -1;
  if (n >= 1 && n <= h.highest) {
    char entry[PATH_ENTRY_SIZE];
    rc = rec_read(entry, n, PATH_ENTRY_SIZE, slot);
    if (rc != RC_OK) return path_error(rc, slot);
    std::memcpy(out, entry, PATH_ENTRY_SIZE);
    out[PATH_ENTRY_SIZE - 1] = 0;  // an entry without its NUL is cut, not run past
    answer = 0;
  }
  (void)rec_close(slot);
  return answer;
}

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

int path_expand(char* text, int add_separator, std::size_t cap) {
  std::string in(text);
  std::string out;
  std::size_t i = 0;
  while (i < in.size() && in[i] != ' ') {
    const char c = in[i];
    if (c == '$') {
      std::size_t j = i + 1;
      while (j < in.size() && is_name_char(in[j])) ++j;
      const std::string name = in.substr(i + 1, j - i - 1);
      const char* v = name.empty() ? nullptr : os_env_get(name.c_str());
      if (v != nullptr) out += v;
      i = j;
      continue;
    }
    if (is_sep(c)) {
      if (out.empty() || out.back() != '/') out += '/';
      ++i;
      continue;
    }
    out += c;
    ++i;
  }
  if (add_separator && out.size() == 1)
    out += ':';
  else if (add_separator && !out.empty() && !is_sep(out.back()))
    out += '/';
  // Never past the caller's buffer: without a capacity it is the old text's.
  if (cap == 0) cap = in.size() + 1;
  if (out.size() > cap - 1) out.resize(cap - 1);
  std::memcpy(text, out.c_str(), out.size() + 1);
  return 0;
}
