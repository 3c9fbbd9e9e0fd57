// Keyboard input: keys and the station's key sequences.
#pragma once

// mode < 0 polls (0 when no key waits), mode >= 0 waits, mode > 0 also echoes.
int kbd_get_key(int mode);
