// The fixtures of this binary's window runs and the functions their tests call, named as the tests' own.
#pragma once

#include "page_keys_run.hpp"
#include "page_view_run.hpp"

using sablon::testing::body;
using sablon::testing::g_import_may_end;
using sablon::testing::g_refused;
using sablon::testing::in_body;
using sablon::testing::kLargestHeight;
using sablon::testing::kLargestWidth;
using sablon::testing::kRefusal;
using sablon::testing::launcher_fullscreen;
using sablon::testing::light_pixels;
using sablon::testing::PadAtHand;
using sablon::testing::PageKeysRun;
using sablon::testing::PageViewRun;
using sablon::testing::refuse_wad;
using sablon::testing::refuse_wad_when_let;
using sablon::testing::ring_pixels;
using sablon::testing::ScreenItem;
using sablon::testing::seen_in_body;
using sablon::testing::Step;
using sablon::testing::wad_the_key_does_not_open;
using sablon::testing::window_shot;
