// Textures and images.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "textures/texture_sheet.h"
#include "textures/tga_codec.h"
#include "textures/pcx_codec.h"
#include "textures/texture_page.h"
#include "textures/texture_assign.h"
#include "textures/colour_quantiser.h"

// Info panel page 2.
void show_texture_info();
// The panel's check line: the first face, in slot and face order, whose map
// is invalid, free, outside the page or of no or too large a size.
bool texture_check_line(char* line, size_t size);
// Flip and rotation clicks in the texture preview box.
void texture_preview_click();
// The texture preview box under the texture window.
void draw_texture_preview();
// The preview box drawn again, when it shows a map, after the page or the
// shade tables its samples are drawn through changed under it.
void refresh_texture_preview();

// Editor states 6 and 7.
void texture_select_mode_on();
int texture_select_mode_on(void* arg);
void texture_state_lmb();
void texture_state_click();
void rotate_face_texture();
#include "textures/texture_paint.h"

// Hands the common screen the texture page of the info panel and the view's
// clicks in the texture preview box, and the renderer the preview's redraw
// after the shade tables change.
void hook_textures_into_screen();
