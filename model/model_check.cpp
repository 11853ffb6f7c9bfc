#include "model/model_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

int refuse_problem(std::string& problem, const char* fmt, ...) {
    char text[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    problem = text;
    return 0;
}

static bool terminated(const char* name, size_t size) { return std::memchr(name, 0, size) != nullptr; }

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
        if (obj.vertex_count < 0 || size_t(obj.vertex_count) != obj.vertices.size())
            return refuse_problem(problem, "object %d: vertex count %d does not match its vertices", i, obj.vertex_count);
        if (obj.face_count < 0 || size_t(obj.face_count) != obj.faces.size())
            return refuse_problem(problem, "object %d: face count %d does not match its faces", i, obj.face_count);
        // Every corner a face uses names one of the object's own vertices.
        for (size_t f = 0; f < obj.faces.size(); f++) {
            const EDIT_FACE& face = obj.faces[f];
            const int corners = std::min(face_corners(face), 4);
            for (int c = 0; c < corners; c++) {
                if (face.vertex[c] < 0 || face.vertex[c] >= obj.vertex_count)
                    return refuse_problem(problem, "object %d (%s): face %zu names vertex %d of %d", i, obj.name, f,
                                          int(face.vertex[c]), obj.vertex_count);
            }
        }
        if (obj.child_count < 0 || obj.child_count > MAX_OBJECTS)
            return refuse_problem(problem, "object %d: child count %d is outside 0 to %d", i, obj.child_count, MAX_OBJECTS);
        for (int k = 0; k < obj.child_count; k++) {
            sint32 c = obj.children[k];
            if (c < 0 || c >= count)
                return refuse_problem(problem, "object %d: child %d is not an object of the model", i, c);
            if (c == i) return refuse_problem(problem, "object %d: is its own child", i);
            if (owner[c] >= 0) return refuse_problem(problem, "object %d: child %d is listed more than once", i, c);
            owner[c] = i;
        }
    }

    // Every slot has at most one owner, so a cycle shows as an owner chain
    // longer than the number of objects.
    for (int i = 0; i < count; i++) {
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
        if (uint64_t(anim.frames.size()) != want)
            return refuse_problem(problem, "animation %d: frame data does not match %d frames of %d objects", i,
                          anim.frame_count, object_count);
    }
    return 1;
}

int check_model(const EDIT_OBJECT* objects, sint32 object_count,
                const EDIT_ANIM* anims, sint32 anim_count, std::string& problem) {
    return check_objects(objects, object_count, problem) &&
           check_animations(anims, anim_count, object_count, problem);
}
