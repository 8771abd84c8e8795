// Rendering: the frame, the mesh pass, the text queue and the text pass.
// RenderFrame and QueueText are in <cube/engine.h>; these are the passes
// under them.
#pragma once

#include "engine/core/engine_state.h"

void RenderMeshes();
void RenderMesh(Mesh& mesh);

// Draws every queued text through its Font's sprite and removes it. 0.
int DrawTextItems();
