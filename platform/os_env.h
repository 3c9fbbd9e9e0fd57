// The environment: the variables that configure a station, and the test that
// a directory named by one of them can be written.
//
// Variables are read again at every call (a test may change them); the
// library keeps what it must keep (OSTYPE, TERMNO) itself.
#pragma once

// The value of environment variable `name`, or null when it is not set.
const char* os_env_get(const char* name);

// Sets or (value null) removes a variable of this process; for tests and the
// tools that start a station. 0, or -1 when it cannot be set.
int os_env_set(const char* name, const char* value);

// Whether a new file can be made at `path`: creates it exclusively, never
// following a link that stands there, then closes and deletes it. A file
// already at `path` (left by an earlier run) is deleted first, once; a link is
// deleted itself, never what it points at. 0 when the file could be made, -1
// when not (nothing is left behind that this call made).
int os_probe_create(const char* path);
