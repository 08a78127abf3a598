// Reads and writes on a descriptor that carry on after a short or interrupted
// call, shared by both programs.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes all `size` bytes, again after a short write or an interrupted one.
// False when the descriptor fails (or takes nothing) before the end.
bool writeAll(int fd, const void* data, size_t size);

// read(2), again while a signal interrupts it.
ssize_t readRetrying(int fd, void* data, size_t size);
