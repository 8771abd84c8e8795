/*
 * Uses glibc's program_invocation_short_name, the start name without its directory.
 */
#include "app/program_name.h"

#include <errno.h>

const char* ProgramName() { return program_invocation_short_name; }
