// The texture and sprite page optimiser: one packer and preview writer.
#pragma once

struct WAD_BUILD;

// Rewrites the texture-info and texel parts with page offsets and writes the
// script's TGA preview. 1 done, 0 failed (message shown; the build fails).
int optimise_texture_page(WAD_BUILD* build);
