// What the common screen hands the model at start-up.
#pragma once

// The model's status texts go to the status line, its redraws to the 3D view.
void hook_screen_into_model();
