/*
 * Validates parsed objects and animations before they replace the model, returning 1 or 0 with the
 * first problem's text formatted into problem. check_model runs the object check and only then the
 * animation check, and each check returns at its first problem, so the text names one fault.
 * Object checks cover counts, name termination, array sizes against stated counts, face corners
 * against the vertex range, finite numbers and the child lists, whose one-owner table then serves
 * the cycle test and the root rule. Animation checks compare frame data to frame count times
 * anim_frame_triples and name any value that is not finite.
 */
#include "model/model_check.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

int refuse_problem(std::string& problem, const char* fmt, ...) {
    // Longer messages are cut at 159 characters by vsnprintf, and the text is always terminated.
    char text[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    problem = text;
    return 0;
}

// The field name is formatted only when the value fails, so a passing value costs just the
// isfinite test.
int check_finite(double value, std::string& problem, const char* fmt, ...) {
    if (std::isfinite(value)) return 1;
    char field[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(field, sizeof field, fmt, args);
    va_end(args);
    return refuse_problem(problem, "%s is not a finite number (%g)", field, value);
}

// Later problems print names with %s, so each name must hold a zero inside its field before it is
// printed.
static bool terminated(const char* name, size_t size) { return std::memchr(name, 0, size) != nullptr; }

static const char* const AXES[3] = {"x", "y", "z"};

// A NaN or an infinity compiles as 0 or as a saturated word, silently: the
// field that holds one is named instead.
static int finite_vector(const EDIT_VECTOR& v, std::string& problem, const char* what, int i, const char* name,
                         const char* field) {
    // Copied into an array so that one index picks both the component and its label in AXES.
    const double c[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; a++)
        if (!check_finite(c[a], problem, "%s %d (%s): %s %s", what, i, name, field, AXES[a])) return 0;
    return 1;
}

static int finite_numbers(const EDIT_OBJECT& obj, int i, std::string& problem) {
    if (!check_finite(obj.radius_scale, problem, "object %d (%s): radius scale factor", i, obj.name) ||
        !finite_vector(obj.pivot, problem, "object", i, obj.name, "pivot") ||
        !finite_vector(obj.offset, problem, "object", i, obj.name, "offset") ||
        !finite_vector(obj.rotation, problem, "object", i, obj.name, "rotation"))
        return 0;
    for (size_t k = 0; k < obj.vertices.size(); k++) {
        const EDIT_VERTEX& v = obj.vertices[k];
        // Positions are 0 to 2 and normals 3 to 5; a % 3 reuses the axis labels, so a = 4 reports
        // "vertex k normal y".
        const double c[6] = {v.x, v.y, v.z, v.nx, v.ny, v.nz};
        for (int a = 0; a < 6; a++)
            if (!check_finite(c[a], problem, "object %d (%s): vertex %zu %s%s", i, obj.name, k,
                              a < 3 ? "" : "normal ", AXES[a % 3]))
                return 0;
    }
    return 1;
}

static int finite_frames(const EDIT_ANIM& anim, int i, sint32 object_count, std::string& problem) {
    // Frames are stored flat, per_frame triples each: triple 0 is the root position and triple k
    // the rotation of object k - 1, so with per_frame 5, t = 12 is frame 2, object 1.
    // check_animations compares sizes first, so frames is empty whenever per_frame is 0.
    const size_t per_frame = size_t(anim_frame_triples(object_count));
    for (size_t t = 0; t < anim.frames.size(); t++) {
        const EDIT_VECTOR& v = anim.frames[t];
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) continue;
        const size_t frame = t / per_frame, k = t % per_frame;
        char field[64];
        if (k == 0)
            std::snprintf(field, sizeof field, "frame %zu root position", frame);
        else
            std::snprintf(field, sizeof field, "frame %zu rotation of object %zu", frame, k - 1);
        // finite_vector checks the three axes again to name the first one that is not finite.
        return finite_vector(v, problem, "animation", i, anim.name, field);
    }
    return 1;
}

int check_objects(const EDIT_OBJECT* objects, sint32 count, std::string& problem) {
    if (count < 0 || count > MAX_OBJECTS)
        return refuse_problem(problem, "object count %d is outside 0 to %d", count, MAX_OBJECTS);

    // owner[c]: the slot whose child list holds c, -1 for a root.
    int owner[MAX_OBJECTS];
    for (int i = 0; i < MAX_OBJECTS; i++) owner[i] = -1;

    for (int i = 0; i < count; i++) {
        const EDIT_OBJECT& obj = objects[i];
        if (!terminated(obj.name, sizeof obj.name))
            return refuse_problem(problem, "object %d: name is not terminated", i);
        // The sign test comes first so that a negative count, converted to size_t, cannot match a
        // huge size.
        if (obj.vertex_count < 0 || size_t(obj.vertex_count) != obj.vertices.size())
            return refuse_problem(problem, "object %d: vertex count %d does not match its vertices", i, obj.vertex_count);
        if (obj.face_count < 0 || size_t(obj.face_count) != obj.faces.size())
            return refuse_problem(problem, "object %d: face count %d does not match its faces", i, obj.face_count);
        // Every corner a face uses names one of the object's own vertices.
        for (size_t f = 0; f < obj.faces.size(); f++) {
            const EDIT_FACE& face = obj.faces[f];
            // A corner count above 4 is capped, so no more than four vertex entries are read.
            const int corners = std::min(face_corners(face), 4);
            for (int c = 0; c < corners; c++) {
                if (face.vertex[c] < 0 || face.vertex[c] >= obj.vertex_count)
                    return refuse_problem(problem, "object %d (%s): face %zu names vertex %d of %d", i, obj.name, f,
                                          int(face.vertex[c]), obj.vertex_count);
            }
        }
        if (!finite_numbers(obj, i, problem)) return 0;
        // child_count bounds the loop below, so it must stay within the MAX_OBJECTS children the
        // record holds.
        if (obj.child_count < 0 || obj.child_count > MAX_OBJECTS)
            return refuse_problem(problem, "object %d: child count %d is outside 0 to %d", i, obj.child_count, MAX_OBJECTS);
        for (int k = 0; k < obj.child_count; k++) {
            sint32 c = obj.children[k];
            if (c < 0 || c >= count)
                return refuse_problem(problem, "object %d: child %d is not an object of the model", i, c);
            if (c == i) return refuse_problem(problem, "object %d: is its own child", i);
            // A second listing of c, by this object or another, is refused, which keeps one owner
            // per slot.
            if (owner[c] >= 0) return refuse_problem(problem, "object %d: child %d is listed more than once", i, c);
            owner[c] = i;
        }
    }

    // Every slot has at most one owner, so a cycle shows as an owner chain
    // longer than the number of objects.
    for (int i = 0; i < count; i++) {
        // With owner[1] = 2 and owner[2] = 1 and count 3, the walk from 1 visits 2, 1, 2, 1 and
        // fails at step 4.
        int steps = 0;
        for (int p = owner[i]; p >= 0; p = owner[p]) {
            if (++steps > count) return refuse_problem(problem, "object %d: the hierarchy has a cycle", i);
        }
    }
    // Slot 0 is the root the pose and the animations start from.
    if (count > 0 && owner[0] >= 0)
        return refuse_problem(problem, "object 0 (%s): the first object is a child of object %d", objects[0].name,
                              owner[0]);
    return 1;
}

int check_animations(const EDIT_ANIM* anims, sint32 count, sint32 object_count, std::string& problem) {
    if (count < 0 || count > MAX_ANIMS)
        return refuse_problem(problem, "animation count %d is outside 0 to %d", count, MAX_ANIMS);
    if (object_count < 0 || object_count > MAX_OBJECTS)
        return refuse_problem(problem, "object count %d is outside 0 to %d", object_count, MAX_OBJECTS);
    for (int i = 0; i < count; i++) {
        const EDIT_ANIM& anim = anims[i];
        if (!terminated(anim.name, sizeof anim.name))
            return refuse_problem(problem, "animation %d: name is not terminated", i);
        // A frame count of 0 or less carries no frame data.
        uint64_t want = anim.frame_count > 0
                            ? uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(object_count))
                            : 0;
        // Both sides are 64-bit, so a large frame count times the triples per frame cannot wrap
        // before the compare.
        if (uint64_t(anim.frames.size()) != want)
            return refuse_problem(problem, "animation %d: frame data does not match %d frames of %d objects", i,
                          anim.frame_count, object_count);
        if (!finite_frames(anim, i, object_count, problem)) return 0;
    }
    return 1;
}

int check_model(const EDIT_OBJECT* objects, sint32 object_count,
                const EDIT_ANIM* anims, sint32 anim_count, std::string& problem) {
    // && skips the animation check once the object check fails, so problem keeps the object fault.
    return check_objects(objects, object_count, problem) &&
           check_animations(anims, anim_count, object_count, problem);
}
