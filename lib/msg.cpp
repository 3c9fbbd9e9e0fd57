// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/msg.h"

#include <cstdlib>

int msg_shown = 0;
MessageOverride msg_overrides[MSG_OVERRIDE_COUNT];
int msg_overrides_loaded = 0;

void msg_decode(const std::uint8_t*, MessageRecord* out) { *out = MessageRecord{}; }
void msg_encode(const MessageRecord&, std::uint8_t*) {}
void msg_fill_text(char* out, int, const char*, const char*) { out[0] = 0; }
int msg_report(int, int number, const char*) { return number; }
int msg_show(int, int, const MessageRecord&, int, const char*) { return 0; }
void msg_show_fallback(int, int) {}
void msg_fatal() { std::abort(); }
int msg_window(int, int, const char*) { return 0; }
int msg_press_return() { return 0; }
int msg_are_you_sure() { return 1; }
void msg_load_overrides() {}
