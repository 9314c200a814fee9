/*
 * Closes a reader through its own callback, then resets every field.
 */
#include "media/range_reader.h"

void CloseRangeReader(RangeReader* reader) {
    if (reader->close != nullptr) {
        reader->close(reader->state);
    }
    *reader = RangeReader();
}
