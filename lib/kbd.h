// Keyboard input: keys and the station's key sequences.
//
// A key is an int: a positive value is the byte typed (1-255); the editing and
// function keys have the negative codes below, recognised from the station
// record's sixteen key sequences (lib/ses.h SES_ST_KEYS, 25 bytes each,
// NUL-terminated). The sequences are tried in a fixed order (kbd.cpp), which is
// not quite the order of the slots: slot 15 (delete left) is tried before slot
// 14 (delete under the cursor).
//
// Bytes flow: console -> held key (a byte read by a poll, kept for the next
// read) -> pending bytes (the bytes after the first of a sequence that did not
// complete, read again before the console) -> the caller. A multi-byte
// sequence whose next byte does not come within KBD_SEQUENCE_WAIT_MS is
// decided with what came: a lone Escape is the Escape key at once.
//
// Order of calls: any time; the first call sets the console up.
#pragma once

inline constexpr int KEY_F1 = -1;
inline constexpr int KEY_F2 = -2;
inline constexpr int KEY_F3 = -3;
inline constexpr int KEY_F4 = -4;
inline constexpr int KEY_F5 = -5;
inline constexpr int KEY_F6 = -6;
inline constexpr int KEY_CLEAR_END = -7;
inline constexpr int KEY_RESTORE = -8;
inline constexpr int KEY_INS_CHG = -9;
inline constexpr int KEY_UP = -11;
inline constexpr int KEY_DOWN = -12;
inline constexpr int KEY_LEFT = -13;
inline constexpr int KEY_RIGHT = -14;
inline constexpr int KEY_DEL_LEFT = -15;
inline constexpr int KEY_DEL_CHAR = -16;
inline constexpr int KEY_ESC = -17;
// No key: an escape sequence that the station does not know, dropped whole.
inline constexpr int KEY_NONE = 0;

// The longest wait for the next byte of a key sequence.
inline constexpr int KBD_SEQUENCE_WAIT_MS = 100;

// mode < 0 polls (0 when no key waits; a key found is held, so a poll only
// peeks), mode >= 0 waits, mode > 0 also echoes. Flushes pending screen output
// first. A console that is gone (end of input, hang-up) ends the run as a
// hang-up does.
int kbd_get_key(int mode);

// The key code of the sequence that begins with `first` (already read), or
// `first` itself when the bytes that follow complete no sequence; those bytes
// are read again by the next calls. A terminal's escape sequence (ESC '[' or
// ESC 'O' ...) that begins no station sequence is read to its end and
// dropped whole: KEY_NONE.
int kbd_match_sequence(int first);

// One editing key: a byte, or the code of a station key sequence; dropped
// sequences are passed over (the next key is read).
int kbd_read_key();

// Discards the held key, the pending bytes and the console's type-ahead.
void kbd_discard_typeahead();
