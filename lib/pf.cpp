// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/pf.h"

int pf_format(PfPut put, void* ctx, const char* fmt, const PfArg*, int) {
  int n = 0;
  for (; *fmt; ++fmt, ++n) put(ctx, *fmt);
  return n;
}

int pf_vsnprintf(char* buf, std::size_t cap, const char* fmt, const PfArg* args, int nargs) {
  std::string s;
  pf_format([](void* c, char ch) { static_cast<std::string*>(c)->push_back(ch); }, &s, fmt, args,
            nargs);
  if (cap == 0) return static_cast<int>(s.size());
  const std::size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
  s.copy(buf, n);
  buf[n] = 0;
  return static_cast<int>(s.size());
}

int pf_vprintf(const char*, const PfArg*, int) { return 0; }
