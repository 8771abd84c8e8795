// The engine's commands: the one header a program includes.
#pragma once

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/video/video.h"
