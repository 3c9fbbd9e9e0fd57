// Writer 42: the message file "UTMESSAG.DAT" in QFILES (layout in lib/msg.h):
// a record file of 68-byte MessageRecords, record n message n.
//
// Source: messages.toml, [[message]] tables of
//   number  1..
//   type    the type letter ("R" when left out)
//   window  true for a window message (a text of several lines always is one)
//   text    a line, or the lines of the message: the first in record `number`,
//           the others in continuation records after the highest number,
//           chained through the record's continuation field
// Numbers that no message takes are free records (first six bytes 0xFF),
// which the system shows as a number outside the file. Every line holds 60
// characters at most. A line message shows its text as it stands, so a text
// that takes a name ("%s") must be a window message.
#include <map>
#include <string>
#include <vector>

#include "lib/msg.h"
#include "tools/kit/kit.h"
#include "tools/kit/kit_source.h"

namespace {

using Record = std::vector<std::uint8_t>;

struct Message {
  char type = 'R';
  bool window = false;
  std::vector<std::string> lines;
};

Record encode(const Message& m, std::size_t line, std::int32_t next) {
  MessageRecord rec{};
  rec.type = line == 0 ? m.type : ' ';
  rec.window = line == 0 && m.window ? 'W' : ' ';
  rec.lines = static_cast<std::uint8_t>(line == 0 ? m.lines.size() : 1);
  std::memcpy(rec.text, m.lines[line].data(), m.lines[line].size());
  rec.next = next;
  Record r(MSG_RECORD_SIZE);
  msg_encode(rec, r.data());
  return r;
}

bool read_messages(KitContext& ctx, const toml::table& src, std::map<int, Message>& out) {
  const std::string where = ctx.sources + "messages.toml";
  const toml::array* list = src["message"].as_array();
  for (std::size_t i = 0; list && i < list->size(); ++i) {
    const toml::table* t = (*list)[i].as_table();
    if (!t) continue;
    const std::int64_t n = (*t)["number"].value_or(std::int64_t{0});
    Message m;
    m.type = (*t)["type"].value_or(std::string("R")).c_str()[0];
    m.lines = kit_lines((*t)["text"]);
    m.window = (*t)["window"].value_or(false) || m.lines.size() > 1;
    std::string why;
    if (n < 1 || n > 9999)
      why = "a number of 1-9999";
    else if (out.count(static_cast<int>(n)))
      why = "a number no other message has";
    else if (m.lines.empty() || m.lines.size() > 255)
      why = "1-255 lines";
    for (const std::string& l : m.lines)
      if (l.size() > 60) why = "lines of 60 characters at most";
    if (!m.window && !m.lines.empty() && m.lines[0].find("%s") != std::string::npos)
      why = "window = true for its %s (a line message shows its text as it stands)";
    if (!why.empty()) return ctx.fail(where, "message " + std::to_string(n) + " needs " + why) == 0;
    out[static_cast<int>(n)] = m;
  }
  return true;
}

int write_messages(KitContext& ctx) {
  toml::table src;
  bool present = false;
  if (!kit_load_source(ctx, "messages.toml", src, &present)) return 1;
  if (!present) return 0;
  std::map<int, Message> messages;
  if (!read_messages(ctx, src, messages)) return 1;
  const int highest = messages.empty() ? 0 : messages.rbegin()->first;
  std::vector<Record> recs(static_cast<std::size_t>(highest) + 1, Record(MSG_RECORD_SIZE, 0xFF));
  std::vector<Record> continuations;
  std::int32_t next_free = highest + 1;
  for (const auto& [n, m] : messages) {
    // Line 0 in record n, lines 1.. in the continuation records in order.
    std::int32_t first_cont = next_free;
    next_free += static_cast<std::int32_t>(m.lines.size() - 1);
    for (std::size_t l = 0; l < m.lines.size(); ++l) {
      // Line l + 1 lies in continuation record first_cont + l.
      const std::int32_t next =
          l + 1 < m.lines.size() ? first_cont + static_cast<std::int32_t>(l) : 0;
      if (l == 0)
        recs[static_cast<std::size_t>(n)] = encode(m, l, next);
      else
        continuations.push_back(encode(m, l, next));
    }
  }
  recs.insert(recs.end(), continuations.begin(), continuations.end());
  const auto last = static_cast<std::int32_t>(recs.size() - 1);
  const auto in_use = static_cast<std::int32_t>(messages.size() + continuations.size());
  Record& head = recs[0];
  std::fill(head.begin(), head.end(), 0);
  kit_put32(head.data(), last + 1);
  kit_put32(head.data() + 4, in_use);
  kit_put32(head.data() + 8, last);
  kit_put32(head.data() + 12, last);
  return kit_write_records(ctx, ctx.files + "UTMESSAG.DAT", MSG_RECORD_SIZE, recs);
}

}  // namespace

KIT_WRITER(42, "messages", write_messages);
