// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/rec.h"

#include "lib/rc.h"

FileSlot file_slots[REC_SLOT_COUNT];

int rec_create(const char*, int, int* slot) { *slot = -1; return RC_NOT_OPEN; }
int rec_delete_file(const char*) { return RC_NOT_OPEN; }
int rec_open(const char*, int, int* slot) { *slot = -1; return RC_NOT_OPEN; }
int rec_close(int) { return RC_OK; }
int rec_close_list(FileListEntry*) { return RC_OK; }
int rec_free_slot() { return -1; }
int rec_find_slot(const char*, const char*, int) { return -1; }
int rec_read(void*, std::int32_t, int, int) { return RC_NOT_OPEN; }
int rec_write(const void*, std::int32_t, int, int) { return RC_NOT_OPEN; }
int rec_seek(int, std::int32_t) { return RC_NOT_OPEN; }
int rec_test_free(std::int32_t, int, int) { return RC_NOT_OPEN; }
int rec_is_free(std::int32_t, int) { return RC_NOT_OPEN; }
void rec_clear_buffer(int) {}
int rec_read_header(RecordFileHeader*, int) { return RC_NOT_OPEN; }
const char* rec_file_name(int) { return ""; }
std::int32_t rec_search(std::int32_t, std::int32_t, const void*, int, void*, int, int, int, int,
                        int) { return 0; }
std::int32_t rec_search_first(std::int32_t, std::int32_t, const void*, int, void*, int, int, int,
                              int, int) { return 0; }
int rec_map_error(int, int) { return RC_NOT_OPEN; }
