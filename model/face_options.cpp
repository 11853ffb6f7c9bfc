/*
 * Stores the face options; a reset restores their member defaults.
 */
#include "model/face_options.h"

FACE_OPTIONS face_options;

void reset_face_options() { face_options = FACE_OPTIONS{}; }
