// The whole engine for the project's own tools and tests: the commands of
// <cube/engine.h> and, beside them, EngineState with the device, the records
// in the lists and the routines under the commands.
//
// Opt in only where the device or a record is truly needed (a tool's
// read-back of the back buffer, a test's look at a record), and link the
// static `engine` library then: none of this is exported by the shared
// library nor installed, so a program built on it is built on this tree.
// Programs use <cube/engine.h> alone.
#pragma once

#include <cube/engine.h>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/video/video.h"
