// The remover's closing message.
#pragma once

#include <stddef.h>

// field = closing prefix + CR LF CR LF + folder. A folder too long for the
// field is cut to what fits: the message is still shown, never overrun.
void ComposeFinalMessage(const char* folder, char* field, size_t capacity);
