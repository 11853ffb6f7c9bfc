// The one check every loader runs on the records it parsed before they
// replace the model: counts, array sizes, the object tree, names, frame sizes.
#pragma once

#include <string>

#include "platform/platform.h"
#include "model/object_model.h"

// 1 when objects[0 .. count-1] form a sound model; otherwise 0 and problem
// says what is wrong ("object 3: child 7 is listed more than once").
int check_objects(const EDIT_OBJECT* objects, sint32 count, std::string& problem);
// 1 when anims[0 .. count-1] are sound for a model of object_count objects.
int check_animations(const EDIT_ANIM* anims, sint32 count, sint32 object_count, std::string& problem);
// Formats the problem text; always 0, so a check can return it.
int refuse_problem(std::string& problem, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// 1 when value is a finite number; otherwise 0 and problem names the field
// the format gives: "<field> is not a finite number (nan)".
int check_finite(double value, std::string& problem, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

int check_model(const EDIT_OBJECT* objects, sint32 object_count,
                const EDIT_ANIM* anims, sint32 anim_count, std::string& problem);
