// Rendering: the frame, the mesh pass, the text queue and the text pass.
#pragma once

#include <string_view>

#include "engine/core/engine_state.h"

// Clears, draws every mesh and every queued text; nothing while the device
// is lost. Always 0.
int RenderFrame();

void RenderMeshes();
void RenderMesh(Mesh& mesh);

// Short form: the text defaults. Always 0.
int QueueText(int x, int y, std::string_view text);
// alignment 1 right, 2 centred, else left; angle in degrees. 1 when queued.
int QueueText(int x, int y, std::string_view text, ObjectHandle font, std::uint32_t color, int alignment,
              float angle);
// Draws every queued text through its Font's sprite and removes it. 0.
int DrawTextItems();
