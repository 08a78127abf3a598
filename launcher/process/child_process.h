// Handle of a started child program (the game, the build script). The process
// runner that creates, polls and releases it lives beside this header.
#pragma once

struct ChildProcess;
