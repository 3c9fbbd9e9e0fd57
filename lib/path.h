// The path table UTPATHTB.DAT and the station work files.
#pragma once

// Directory of path-table entry n into out (52 bytes): 0 found, -1 no such
// entry (out unchanged), or an error code.
int path_get(int n, char* out);
