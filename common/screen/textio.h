// Text conventions shared by all five programs, one header for all of them:
// numbers as text (numbers.h), masks (masks.h), printing with join and zone
// joiners on the screen, the printer and files (print_zones.h), keyboard
// line and item input (line_input.h) and the item reader of sequential
// files (item_reader.h).
#pragma once

#include "screen/line_input.h"
#include "screen/screen_out.h"
#include "text/item_reader.h"
#include "text/masks.h"
#include "text/numbers.h"
#include "text/print_zones.h"
