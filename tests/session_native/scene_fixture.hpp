// Host records for native scene tests, and the scene they are drawn with.
#pragma once

#include "renderer/session/scene/native_scene.hpp"
#include "support/native_draw_records.hpp"
