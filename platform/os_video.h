// The emulated text-mode video adapters and their rendering on the console.
//
// The direct-video back ends of the screen routines write cells into adapter
// memory as they did on the PC: a monochrome adapter at segment 0xB000 and a
// colour adapter at 0xB800, each 80 x 25 cells. Here both are emulated buffers,
// and the BIOS video services (cursor, scroll, clear, bell) work on the buffer
// of the adapter shown. os_video_present sends what changed since the last
// call to the console as ANSI sequences: the CGA colours for the colour
// adapter, bold, underline and reverse for the monochrome one.
//
// Adapter memory, per segment (row 0-24, column 0-79):
//   OFFSET             SIZE  MEANING
//   160 x row + 2 x col   1  character (code page 437)
//   160 x row + 2 x col+1 1  attribute: colour: bits 0-3 foreground (bit 3
//                            bright), bits 4-6 background, bit 7 blink;
//                            monochrome: 0x07 normal, 0x0F bright, 0x70
//                            reverse, 0x01 underline, 0x00 hidden
//
// Invariants: the buffers exist for the whole process; the last rendered copy
// starts as blanks of attribute 0x07, so the first present sends every cell
// that is not a blank of that attribute.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int OS_VIDEO_MONO = 0xB000;
inline constexpr int OS_VIDEO_COLOUR = 0xB800;
inline constexpr int OS_VIDEO_ROWS = 25;
inline constexpr int OS_VIDEO_COLS = 80;
inline constexpr int OS_VIDEO_BYTES = OS_VIDEO_ROWS * OS_VIDEO_COLS * 2;

// The memory of the adapter at `segment` (OS_VIDEO_BYTES bytes), or null when
// no adapter answers there.
std::uint8_t* os_video_ram(int segment);

// Chooses the adapter whose buffer the BIOS services use and the console shows.
void os_video_show(int segment);

// BIOS services on the shown adapter. Rows and columns outside the screen are
// ignored.
void os_video_set_cursor(int row, int col);
void os_video_write_char(int ch, int attr);  // at the cursor, count 1
void os_video_scroll_up(int attr);           // rows 0-23 up one line; row 23 blanked
void os_video_clear(int attr);               // rows 0-24 blanked
void os_video_bell();

// The ANSI bytes that bring the console from the last rendered picture to the
// shown buffer's (and the cursor to its place); marks them rendered.
std::string os_video_render();

// os_video_render written to the console.
void os_video_present();

// Forgets what was rendered (the console was cleared by someone else): the next
// render sends the whole screen.
void os_video_invalidate();

// Forgets the console's attribute and cursor (someone else wrote to it): the
// next render sends both.
void os_video_forget_console_state();
