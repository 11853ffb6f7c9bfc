// Disk form of the model records, little-endian, field by field. Reference
// fields take 4 bytes and are written as 0; readers skip them and leave the
// in-memory arrays empty for the caller to fill.
#pragma once

#include "platform/platform.h"
#include "model/object_model.h"

enum {
    EDIT_OBJECT_DISK_SIZE = 392,
    EDIT_FACE_DISK_SIZE = 20,
    EDIT_VERTEX_DISK_SIZE = 48,
    EDIT_ANIM_DISK_SIZE = 44,
    ANIM_TRIPLE_DISK_SIZE = 24
};

void write_edit_object(ByteWriter& w, const EDIT_OBJECT& obj);
void write_edit_face(ByteWriter& w, const EDIT_FACE& face);
void write_edit_vertex(ByteWriter& w, const EDIT_VERTEX& v);
void write_edit_anim(ByteWriter& w, const EDIT_ANIM& anim);

// The record's fields; its arrays (and mesh) are released, the name is
// forced to end in a zero byte. Counts are the file's, unchecked.
void read_edit_object(ByteReader& r, EDIT_OBJECT& obj);
void read_edit_face(ByteReader& r, EDIT_FACE& face);
void read_edit_vertex(ByteReader& r, EDIT_VERTEX& v);
void read_edit_anim(ByteReader& r, EDIT_ANIM& anim);

// An object's vertex records followed by its face records.
void write_object_arrays(ByteWriter& w, const EDIT_OBJECT& obj);
// Reads vertex_count vertices and face_count faces into the object's arrays.
// Refuses (false, reader failed, arrays empty) negative counts and counts
// that run past the end of the data, before allocating anything.
bool read_object_arrays(ByteReader& r, EDIT_OBJECT& obj);

// count vectors, x y z each as three f64, in one run.
void write_vectors(ByteWriter& w, const EDIT_VECTOR* v, size_t count);
void read_vectors(ByteReader& r, EDIT_VECTOR* v, size_t count);

// An animation's frame data: frame_count * (object_count + 1) triples.
void write_anim_frames(ByteWriter& w, const EDIT_ANIM& anim);
// Reads the frame data of anim's frame count for object_count objects; a
// frame count of 0 or less reads nothing. Refuses (false, reader failed, no
// frames) data that runs past the end.
bool read_anim_frames(ByteReader& r, EDIT_ANIM& anim, sint32 object_count);
