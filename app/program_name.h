// The name the program calls itself in its messages ("cube_demo",
// "cube_capture"): the file it was started from, without directory (and,
// on Windows, without ".exe").
#pragma once

const char* ProgramName();
