// Numbered messages.
#pragma once

// Set once a message was shown in this step; cleared by the input routines.
extern int msg_shown;

// Shows message `number` of section `section` with an optional text (which is
// filled into the message's one %s); returns the number. 0 shows nothing.
int msg_report(int section, int number, const char* text);
