// The shared model check the loaders run before replacing the model.
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "model/model_fixture.h"

namespace {

// A small sound model: 0 has children 1 and 2, 2 has child 3, 4 is a second root.
struct Candidate {
    // Every slot of both arrays exists, but only the first object_count objects and anim_count
    // animations are in the model; slots past the counts stay named and zeroed, and nothing past
    // the counts should be read.
    EDIT_OBJECT objects[MAX_OBJECTS] = {};
    EDIT_ANIM anims[MAX_ANIMS] = {};
    sint32 object_count = 5;
    sint32 anim_count = 2;

    // Every slot gets a terminated name and a parent of -1, and only the children lists give the
    // tree; the accepted case shows the check takes the model with the parent fields left at -1.
    Candidate() {
        for (int i = 0; i < MAX_OBJECTS; i++) {
            std::snprintf(objects[i].name, sizeof objects[i].name, "node%d", i);
            objects[i].parent = -1;
        }
        // The setters keep each count in step with its array; the refused case that writes
        // vertex_count alone to 4 shows that a count off its array is caught.
        set_vertex_count(objects[0], 3);
        set_face_count(objects[0], 1);
        // A triangle; the unused fourth corner names nothing the check reads.
        objects[0].faces[0].flags = 3;
        objects[0].faces[0].vertex[0] = 0;
        objects[0].faces[0].vertex[1] = 1;
        objects[0].faces[0].vertex[2] = 2;
        objects[0].faces[0].vertex[3] = 99;
        objects[0].child_count = 2;
        objects[0].children[0] = 1;
        objects[0].children[1] = 2;
        objects[2].child_count = 1;
        objects[2].children[0] = 3;
        for (int i = 0; i < MAX_ANIMS; i++) std::snprintf(anims[i].name, sizeof anims[i].name, "anim%d", i);
        // Frame data is frame_count times (object_count + 1) triples, each frame a root position
        // then one rotation per object, so 2 frames of 5 objects need 12; frames[6] is frame 1's
        // root and frames[5] is frame 0's rotation of object 4, as the non-finite cases name them.
        anims[0].frame_count = 2;
        anims[0].frames.assign(2 * 6, EDIT_VECTOR{0.5, -1, 2});
        // Zero frames with an empty array is accepted; adding six triples to it is one of the
        // refused cases.
        anims[1].frame_count = 0;
    }
    // Returns 1 when the model passes and 0 otherwise, leaving a description in problem that the
    // cases match against.
    int check(std::string& problem) const {
        return check_model(objects, object_count, anims, anim_count, problem);
    }
};

}  // namespace

TEST(ModelCheck, AcceptsAForestWithMatchingArraysAndFrames) {
    auto c = std::make_unique<Candidate>();
    std::string problem;
    EXPECT_EQ(c->check(problem), 1) << problem;
    // A frame count below 1 carries no frame data and is accepted as such.
    c->anims[1].frame_count = -1;
    EXPECT_EQ(c->check(problem), 1) << problem;
}

// Each case spoils one thing in a fresh sound candidate and expects a refusal whose text contains
// the given part.
TEST(ModelCheck, RefusesEachKindOfBadModel) {
    struct Case {
        const char* what;
        std::function<void(Candidate&)> spoil;
        const char* expect;  // part of the problem text
    };
    // With object_count 4 the frames need 2 × 5 = 10 triples, so the 12 present are refused;
    // resizing to 11 falls short of the 12 that five objects need.
    const Case cases[] = {
        {"too many objects", [](Candidate& c) { c.object_count = 61; }, "object count 61"},
        {"negative object count", [](Candidate& c) { c.object_count = -1; }, "object count -1"},
        {"too many animations", [](Candidate& c) { c.anim_count = 501; }, "animation count 501"},
        {"vertex count off its array", [](Candidate& c) { c.objects[0].vertex_count = 4; }, "object 0: vertex count"},
        {"negative face count", [](Candidate& c) { c.objects[1].face_count = -2; }, "object 1: face count"},
        {"child count over 60", [](Candidate& c) { c.objects[3].child_count = 61; }, "object 3: child count 61"},
        {"negative child count", [](Candidate& c) { c.objects[3].child_count = -1; }, "object 3: child count -1"},
        {"child past the count", [](Candidate& c) { c.objects[4].child_count = 1; c.objects[4].children[0] = 5; },
         "object 4: child 5"},
        {"negative child", [](Candidate& c) { c.objects[4].child_count = 1; c.objects[4].children[0] = -1; },
         "object 4: child -1"},
        {"own child", [](Candidate& c) { c.objects[4].child_count = 1; c.objects[4].children[0] = 4; },
         "own child"},
        {"shared child", [](Candidate& c) { c.objects[4].child_count = 1; c.objects[4].children[0] = 3; },
         "child 3 is listed more than once"},
        {"child listed twice", [](Candidate& c) { c.objects[2].child_count = 2; c.objects[2].children[1] = 3; },
         "child 3 is listed more than once"},
        {"cycle", [](Candidate& c) { c.objects[3].child_count = 1; c.objects[3].children[0] = 4;
                                     // Object 3 now points to 4 and 4 to 2, and object 0 keeps
                                     // only child 1, so 2 has no other parent and 2, 3 and 4 form
                                     // a loop with no child listed twice.
                                     c.objects[4].child_count = 1; c.objects[4].children[0] = 2;
                                     c.objects[0].child_count = 1; }, "cycle"},
        {"two-node cycle apart from the root", [](Candidate& c) {
             // Object 2 gives up 3, so 3 and 4 list only each other and neither is reachable from
             // root 0; the cycle must still be found.
             c.objects[2].child_count = 0;
             c.objects[3].child_count = 1; c.objects[3].children[0] = 4;
             c.objects[4].child_count = 1; c.objects[4].children[0] = 3; }, "cycle"},
        {"object name unterminated", [](Candidate& c) { std::memset(c.objects[2].name, 'x', 32); },
         "object 2: name"},
        {"animation name unterminated", [](Candidate& c) { std::memset(c.anims[1].name, 'x', 32); },
         "animation 1: name"},
        {"face corner -1", [](Candidate& c) { c.objects[0].faces[0].vertex[1] = -1; },
         "object 0 (node0): face 0 names vertex -1 of 3"},
        {"face corner at the vertex count", [](Candidate& c) { c.objects[0].faces[0].vertex[2] = 3; },
         "face 0 names vertex 3 of 3"},
        {"quad's fourth corner outside", [](Candidate& c) { c.objects[0].faces[0].flags = 4; },
         "face 0 names vertex 99 of 3"},
        {"slot 0 a child", [](Candidate& c) { c.objects[4].child_count = 1; c.objects[4].children[0] = 0; },
         "object 0 (node0): the first object is a child of object 4"},
        {"frame data too short", [](Candidate& c) { c.anims[0].frames.resize(11); }, "animation 0: frame data"},
        {"frames for another object count", [](Candidate& c) { c.object_count = 4; }, "animation 0: frame data"},
        {"frame data without frames", [](Candidate& c) { c.anims[1].frames.resize(6); }, "animation 1: frame data"},
    };
    // A fresh candidate for each case keeps one spoil from leaking into the next.
    for (const Case& tc : cases) {
        auto c = std::make_unique<Candidate>();
        tc.spoil(*c);
        std::string problem;
        EXPECT_EQ(c->check(problem), 0) << tc.what;
        EXPECT_NE(problem.find(tc.expect), std::string::npos) << tc.what << ": " << problem;
    }
}

// Slot 10 holds a child count of 999 and an unterminated name, both refused when inside the count;
// the pass shows check_objects reads only the first five slots.
TEST(ModelCheck, ObjectsBeyondTheCountAreNotLookedAt) {
    auto c = std::make_unique<Candidate>();
    c->objects[10].child_count = 999;
    std::memset(c->objects[10].name, 'x', 32);
    std::string problem;
    EXPECT_EQ(check_objects(c->objects, c->object_count, problem), 1) << problem;
}

// A NaN or an infinity in any number a record carries is refused with the
// object or animation and the field named.
TEST(ModelCheck, RefusesANumberThatIsNotFiniteNamingItsField) {
    struct Case {
        const char* what;
        std::function<void(Candidate&, double)> spoil;
        const char* expect;
    };
    const Case cases[] = {
        {"vertex x", [](Candidate& c, double v) { c.objects[0].vertices[2].x = v; }, "object 0 (node0): vertex 2 x"},
        {"vertex normal z", [](Candidate& c, double v) { c.objects[0].vertices[1].nz = v; },
         "object 0 (node0): vertex 1 normal z"},
        {"radius scale factor", [](Candidate& c, double v) { c.objects[3].radius_scale = v; },
         "object 3 (node3): radius scale factor"},
        {"pivot y", [](Candidate& c, double v) { c.objects[1].pivot.y = v; }, "object 1 (node1): pivot y"},
        {"offset z", [](Candidate& c, double v) { c.objects[4].offset.z = v; }, "object 4 (node4): offset z"},
        {"rotation x", [](Candidate& c, double v) { c.objects[2].rotation.x = v; }, "object 2 (node2): rotation x"},
        {"frame root position", [](Candidate& c, double v) { c.anims[0].frames[6].y = v; },
         "animation 0 (anim0): frame 1 root position y"},
        {"frame rotation", [](Candidate& c, double v) { c.anims[0].frames[5].z = v; },
         "animation 0 (anim0): frame 0 rotation of object 4 z"},
    };
    // Each spoiled field is tried with NaN and both infinities, 24 runs in all, and the text
    // beside each value is what the message must print for it.
    const struct {
        double value;
        const char* text;
    } values[] = {{std::numeric_limits<double>::quiet_NaN(), "nan"},
                  {std::numeric_limits<double>::infinity(), "inf"},
                  {-std::numeric_limits<double>::infinity(), "-inf"}};
    for (const Case& tc : cases)
        for (const auto& v : values) {
            auto c = std::make_unique<Candidate>();
            tc.spoil(*c, v.value);
            std::string problem;
            EXPECT_EQ(c->check(problem), 0) << tc.what << " " << v.text;
            // The whole message is matched: the field named as above, then "is not a finite
            // number", then the value's text in parentheses.
            EXPECT_EQ(problem, std::string(tc.expect) + " is not a finite number (" + v.text + ")") << tc.what;
        }
    // The largest finite numbers are numbers.
    auto c = std::make_unique<Candidate>();
    c->objects[0].vertices[0].x = std::numeric_limits<double>::max();
    c->anims[0].frames[3].z = -std::numeric_limits<double>::max();
    // denorm_min is the smallest positive subnormal double and still finite, so a tiny scale
    // factor passes too.
    c->objects[1].radius_scale = std::numeric_limits<double>::denorm_min();
    std::string problem;
    EXPECT_EQ(c->check(problem), 1) << problem;
}
